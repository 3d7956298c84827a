#include "npc/way_out.h"

#include <algorithm>
#include <cmath>

#include "entities/building.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/nav_world.h"
#include "platform/scene.h"
#include "platform/terrain.h"

namespace rts {

WayOutGrid::WayOutGrid(Vec3 centre, float reach, float cell, float agentRadius)
    : cell_(cell), radius_(agentRadius) {
  side_ = std::max(1, static_cast<int>(std::ceil(2 * reach / cell)));
  const float half = 0.5f * static_cast<float>(side_) * cell;
  min_ = Vec3(centre.x - half, centre.y, centre.z - half);
  blocked_.assign(static_cast<std::size_t>(side_) * side_, 0);
}

Vec3 WayOutGrid::CellCentre(int x, int z) const {
  return Vec3(min_.x + (static_cast<float>(x) + 0.5f) * cell_, min_.y,
              min_.z + (static_cast<float>(z) + 0.5f) * cell_);
}

void WayOutGrid::BlockOffGround(const Terrain& terrain) {
  // The mesh keeps the radius from the map's edge and the water's too: a cell is off the ground
  // when its centre or a point the radius from it in one of eight directions is.
  const float r = radius_, d = radius_ * 0.70710678f;
  const Vec3 around[] = {{0, 0, 0}, {r, 0, 0}, {-r, 0, 0}, {0, 0, r},  {0, 0, -r},
                         {d, 0, d}, {d, 0, -d}, {-d, 0, d}, {-d, 0, -d}};
  for (int z = 0; z < side_; ++z)
    for (int x = 0; x < side_; ++x) {
      const Vec3 c = CellCentre(x, z);
      for (const Vec3& o : around)
        if (const Vec3 p = c + o; !terrain.Contains(p) || terrain.IsWater(p)) {
          blocked_[Index(x, z)] = 1;
          break;
        }
    }
}

void WayOutGrid::BlockObstacle(Vec3 centre, Quat rotation, Vec3 size, bool round) {
  const Vec3 half = glm::abs(size) * 0.5f;
  const float reach = (round ? half.x : std::sqrt(half.x * half.x + half.z * half.z)) + radius_;
  const int x0 = std::max(0, static_cast<int>(std::floor((centre.x - reach - min_.x) / cell_)));
  const int z0 = std::max(0, static_cast<int>(std::floor((centre.z - reach - min_.z) / cell_)));
  const int x1 = std::min(side_ - 1, static_cast<int>(std::floor((centre.x + reach - min_.x) / cell_)));
  const int z1 = std::min(side_ - 1, static_cast<int>(std::floor((centre.z + reach - min_.z) / cell_)));
  const Quat undo = glm::inverse(rotation);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      Vec3 d = CellCentre(x, z) - centre;
      d.y = 0;
      bool inside;
      if (round) {
        inside = glm::length(d) <= half.x + radius_;
      } else {
        const Vec3 l = undo * d;
        inside = std::abs(l.x) <= half.x + radius_ && std::abs(l.z) <= half.z + radius_;
      }
      if (inside) blocked_[Index(x, z)] = 1;
    }
}

void WayOutGrid::Block(const NavMeshObstacle& obstacle, const Transform& t) {
  BlockObstacle(t.TransformPoint(obstacle.center), t.rotation(), obstacle.size * t.lossyScale(),
                obstacle.shape == NavObstacleShape::Cylinder);
}

int WayOutGrid::Enclosed() const {
  std::vector<std::uint8_t> reached(blocked_.size(), 0);
  std::vector<std::size_t> open;
  auto visit = [&](int x, int z) {
    const std::size_t i = Index(x, z);
    if (blocked_[i] || reached[i]) return;
    reached[i] = 1;
    open.push_back(i);
  };
  for (int k = 0; k < side_; ++k) {
    visit(k, 0);
    visit(k, side_ - 1);
    visit(0, k);
    visit(side_ - 1, k);
  }
  while (!open.empty()) {
    const std::size_t i = open.back();
    open.pop_back();
    const int x = static_cast<int>(i % side_), z = static_cast<int>(i / side_);
    if (x > 0) visit(x - 1, z);
    if (x + 1 < side_) visit(x + 1, z);
    if (z > 0) visit(x, z - 1);
    if (z + 1 < side_) visit(x, z + 1);
  }
  int enclosed = 0;
  for (std::size_t i = 0; i < blocked_.size(); ++i)
    if (!blocked_[i] && !reached[i]) ++enclosed;
  return enclosed;
}

bool LeavesWayOut(const Scene& scene, const NavMeshObstacle* obstacle, const GameObject& site,
                  Vec3 centre, float reach) {
  if (!obstacle) return true;
  const NavWorld* nav = scene.GetSystem<NavWorld>();
  const NavBuildSettings settings = nav ? nav->settings() : NavBuildSettings{};
  // What the mesh keeps clear round an obstacle: the agents' radius in whole voxels, and half a
  // voxel more since an obstacle blocks every voxel it touches.
  const float voxel = std::max(settings.cellSize, 0.05f);
  const float radius = std::ceil(settings.agentRadius / voxel) * voxel + 0.5f * voxel;
  WayOutGrid grid(centre, reach, voxel * 0.5f, radius);
  if (const Terrain* terrain = scene.FindObjectOfType<Terrain>()) grid.BlockOffGround(*terrain);
  const GameObject& mine = site.root();
  for (const NavMeshObstacle* other : scene.FindObjectsOfType<NavMeshObstacle>()) {
    if (!other->enabled() || !other->carving || &other->gameObject().root() == &mine) continue;
    // Other placement copies (other factions looking for a site) stand nowhere yet.
    if (const Building* b = other->gameObject().root().GetComponent<Building>(); b && !b->Placed)
      continue;
    grid.Block(*other, other->transform());
  }
  const int before = grid.Enclosed();
  grid.Block(*obstacle, site.transform());
  return grid.Enclosed() <= before;
}

}  // namespace rts
