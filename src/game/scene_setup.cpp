#include "game/scene_setup.h"

#include <memory>

#include "platform/log.h"
#include "platform/nav/nav_world.h"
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
      const bool wet =
          x < nx && terrain.IsWater({o.x + x + 0.5f, 0, o.z + z + 0.5f});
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
  return nav->Build(in);
}

}  // namespace rts
