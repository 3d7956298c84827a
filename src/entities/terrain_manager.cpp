/*
 * Answers ground-height queries by casting a ray down through the ground layers and choosing among
 * all the hits.
 */
#include "entities/terrain_manager.h"

#include "platform/physics/physics.h"
#include "platform/scene.h"

namespace rts {
namespace {

constexpr float kRayStartAbove = 20;
constexpr float kRayLength = 50;

}  // namespace

void TerrainManager::Awake() {
  if (!Instance.Claim(*this)) return;
}

float TerrainManager::SampleHeight(Vec3 p) const {
  // With p.y = 10 the ray runs from 30 down to -20.
  const Vec3 origin = p + Vec3(0, kRayStartAbove, 0);
  const std::vector<RaycastHit> hits =
      Physics::RaycastAll(origin, Vec3(0, -1, 0), kRayLength, GroundTerrainMask);
  const RaycastHit* best = nullptr;
  float bestDistance = 0;
  for (const RaycastHit& hit : hits) {
    // Hits at heights 12 and 3 for p.y = 5 are 7 and 2 away, so 3 wins although 12 is struck from
    // above first.
    const float d = Distance(hit.point, p);
    if (!best || d < bestDistance) {
      best = &hit;
      bestDistance = d;
    }
  }
  return best ? best->point.y : 0.f;
}

void TerrainManager::VisitFields(FieldVisitor& v) {
  v("GroundTerrainMask", GroundTerrainMask.value);
  v("FlatTerrain", FlatTerrain);
  v("mapSize", mapSize, Above(0));
}

}  // namespace rts
