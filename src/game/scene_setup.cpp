#include "game/scene_setup.h"

#include <cmath>
#include <memory>

#include "platform/log.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/scene.h"
#include "platform/terrain.h"

namespace rts {
namespace {

/// Water as unwalkable boxes, one per run of water cells along x on a 1 m grid: a river becomes
/// a few hundred boxes rather than thousands of cells.
void AddWater(const Terrain& terrain, NavWorld& nav, NavBuildInput& in) {
  if (!terrain.hasWater) return;
  const Vec3 o = terrain.origin();
  const int nx = static_cast<int>(terrain.size.x);
  const int nz = static_cast<int>(terrain.size.y);
  const int water = nav.AreaIndex("Water");
  const float top = o.y + terrain.waterLevel + 1.f;
  const float bottom = o.y - 100.f;
  for (int z = 0; z < nz; ++z) {
    int runStart = -1;
    for (int x = 0; x <= nx; ++x) {
      const bool wet = x < nx && terrain.IsWater({o.x + x + 0.5f, 0, o.z + z + 0.5f});
      if (wet && runStart < 0) runStart = x;
      if (!wet && runStart >= 0) {
        const Vec3 centre(o.x + (runStart + x) * 0.5f, (top + bottom) * 0.5f, o.z + z + 0.5f);
        const Vec3 half((x - runStart) * 0.5f, (top - bottom) * 0.5f, 0.5f);
        in.areas.push_back(NavAreaVolume::Box(NavBox{centre, half, 0}, water));
        runStart = -1;
      }
    }
  }
}

/// Static map obstacles (rocks, trees, walls): solid colliders with no rigid body on the
/// "Obstacle" layer, cut out of the mesh as their boxes turned about y (round shapes by the box
/// around them).
void AddStaticObstacles(const Scene& scene, NavBuildInput& in) {
  for (const Collider* c : scene.FindObjectsOfType<Collider>()) {
    if (!c->isActiveAndEnabled() || c->isTrigger() || c->attachedRigidbody() ||
        c->gameObject().layer() != Layers::kObstacle)
      continue;
    const Transform& t = c->transform();
    NavBox box;
    if (const auto* b = dynamic_cast<const BoxCollider*>(c)) {
      box.center = t.TransformPoint(b->center());
      box.halfExtents = glm::abs(b->size() * t.lossyScale()) * 0.5f;
      Vec3 f = t.rotation() * kForward;
      box.yawDegrees = glm::degrees(std::atan2(f.x, f.z));
    } else {
      Bounds bounds = c->bounds();
      box.center = bounds.center;
      box.halfExtents = bounds.extents;
    }
    in.staticObstacles.push_back(box);
  }
}

}  // namespace

bool BuildSceneNavigation(Scene& scene) {
  const Terrain* terrain = scene.FindObjectOfType<Terrain>();
  if (!terrain) {
    Log::Errorf("Scene '{}' has no Terrain: its units have no navigation mesh", scene.name());
    return false;
  }
  NavWorld* nav = scene.GetSystem<NavWorld>();
  if (!nav) nav = &scene.AddSystem(std::make_unique<NavWorld>(scene));
  NavBuildInput in;
  const Vec3 o = terrain->origin();
  in.minXZ = {o.x, o.z};
  in.maxXZ = Vec2(o.x, o.z) + terrain->size;
  in.height = [terrain](float x, float z) { return terrain->SampleHeight({x, 0, z}); };
  AddWater(*terrain, *nav, in);
  AddStaticObstacles(scene, in);
  return nav->Build(in);
}

}  // namespace rts
