// The way-out grid and its check.
//
// Before and after a site is blocked, the free cells with a way to the grid's edge are R0 and
// R1, and the enclosed ones E0 and E1. Blocking the site's free cells S can only take ways out
// away, so R1 is R0 less S and less the cells L it cuts off, and E1 is no larger than E0 exactly
// when L is no larger than the part of S that was enclosed already. Each piece of L is a piece
// of free ground next to S that no longer reaches the edge: a search from S's free neighbours
// finds them, and ends a search as soon as it reaches the edge, or ground another search reached
// it from. The steps to the edge found beforehand (FindWaysOut) lead each search straight out,
// so a site that closes nothing off costs a walk round it and one path to the edge, not a flood
// of the grid.
//
// WayOutCheck keeps the grid between checks. The obstacles are compared as the grid would block
// them, not by identity, so whatever changed (an obstacle placed, moved, switched off, destroyed,
// its building placed or not) the kept grid is used only when a fresh one would be the same;
// new obstacles after the kept ones (buildings placed since) are blocked onto the kept grid.
#include "npc/way_out.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  steps_.clear();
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

template <class F>
void WayOutGrid::ForEachCellOf(Vec3 centre, Quat rotation, Vec3 size, bool round, F&& f) const {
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
      if (inside) f(Index(x, z));
    }
}

void WayOutGrid::BlockObstacle(Vec3 centre, Quat rotation, Vec3 size, bool round) {
  bool changed = false;
  ForEachCellOf(centre, rotation, size, round, [&](std::size_t i) {
    changed = changed || !blocked_[i];
    blocked_[i] = 1;
  });
  if (changed) steps_.clear();
}

namespace {

WayOutCheck::Shape ShapeOf(const NavMeshObstacle& obstacle, const Transform& t) {
  return {t.TransformPoint(obstacle.center), t.rotation(), obstacle.size * t.lossyScale(),
          obstacle.shape == NavObstacleShape::Cylinder};
}

/// The scene's obstacles that stand in the way, in creation order: carving, switched on, not
/// `mine`'s and not a building's that is not placed yet.
void CollectStanding(const Scene& scene, const GameObject& mine,
                     std::vector<WayOutCheck::Shape>& out) {
  for (const NavMeshObstacle* other : scene.FindObjectsOfType<NavMeshObstacle>()) {
    if (!other->enabled() || !other->carving || &other->gameObject().root() == &mine) continue;
    // Other placement copies (other factions looking for a site) stand nowhere yet.
    if (const Building* b = other->gameObject().root().GetComponent<Building>(); b && !b->Placed)
      continue;
    out.push_back(ShapeOf(*other, other->transform()));
  }
}

/// The cell size and the radius the mesh keeps clear round an obstacle: the agents' radius in
/// whole voxels, and half a voxel more since an obstacle blocks every voxel it touches.
std::pair<float, float> CellAndRadius(const Scene& scene) {
  const NavWorld* nav = scene.GetSystem<NavWorld>();
  const NavBuildSettings settings = nav ? nav->settings() : NavBuildSettings{};
  const float voxel = std::max(settings.cellSize, 0.05f);
  const float radius = std::ceil(settings.agentRadius / voxel) * voxel + 0.5f * voxel;
  return {voxel * 0.5f, radius};
}

}  // namespace

void WayOutGrid::Block(const NavMeshObstacle& obstacle, const Transform& t) {
  const WayOutCheck::Shape s = ShapeOf(obstacle, t);
  BlockObstacle(s.centre, s.rotation, s.size, s.round);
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

void WayOutGrid::FindWaysOut() {
  steps_.assign(blocked_.size(), -1);
  std::vector<std::size_t> queue;
  queue.reserve(blocked_.size());
  auto visit = [&](std::size_t i, std::int32_t steps) {
    if (blocked_[i] || steps_[i] >= 0) return;
    steps_[i] = steps;
    queue.push_back(i);
  };
  for (int k = 0; k < side_; ++k) {
    visit(Index(k, 0), 0);
    visit(Index(k, side_ - 1), 0);
    visit(Index(0, k), 0);
    visit(Index(side_ - 1, k), 0);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::size_t i = queue[head];
    const std::int32_t next = steps_[i] + 1;
    const int x = static_cast<int>(i % side_), z = static_cast<int>(i / side_);
    if (x > 0) visit(i - 1, next);
    if (x + 1 < side_) visit(i + 1, next);
    if (z > 0) visit(i - side_, next);
    if (z + 1 < side_) visit(i + side_, next);
  }
}

bool WayOutGrid::Escapes(std::size_t seed, std::uint32_t site, int& lost) {
  const std::uint32_t me = nextMark_++;
  escaped_.push_back(0);
  // Nearest the edge first, ties by cell: the free cells that reached the edge before mostly
  // still do, by the way they did.
  auto later = [](const std::pair<std::int32_t, std::size_t>& a,
                  const std::pair<std::int32_t, std::size_t>& b) { return a > b; };
  open_.clear();
  mark_[seed] = me;
  int found = 1;
  bool out = steps_[seed] == 0;
  if (!out) open_.push_back({steps_[seed], seed});
  while (!out && !open_.empty()) {
    std::pop_heap(open_.begin(), open_.end(), later);
    const std::size_t i = open_.back().second;
    open_.pop_back();
    const int x = static_cast<int>(i % side_), z = static_cast<int>(i / side_);
    const std::size_t next[] = {x > 0 ? i - 1 : i, x + 1 < side_ ? i + 1 : i,
                                z > 0 ? i - side_ : i, z + 1 < side_ ? i + side_ : i};
    for (std::size_t n : next) {
      if (n == i || blocked_[n]) continue;
      if (const std::uint32_t m = mark_[n]; m >= firstMark_) {
        // Ground another search of this check found: it reached the edge, or it was a pocket
        // counted whole (which this one could not have reached).
        if (m != site && m != me && escaped_[m - firstMark_]) {
          out = true;
          break;
        }
        continue;
      }
      mark_[n] = me;
      ++found;
      if (steps_[n] == 0) {
        out = true;
        break;
      }
      open_.push_back({steps_[n], n});
      std::push_heap(open_.begin(), open_.end(), later);
    }
  }
  if (out)
    escaped_.back() = 1;
  else
    lost += found;
  return out;
}

bool WayOutGrid::StaysOpenWith(Vec3 centre, Quat rotation, Vec3 size, bool round) {
  if (steps_.size() != blocked_.size()) FindWaysOut();
  if (mark_.size() != blocked_.size()) mark_.assign(blocked_.size(), 0);
  // Each check takes at most one mark for the site and one for each of its cells' neighbours.
  if (nextMark_ > std::numeric_limits<std::uint32_t>::max() - 4 * blocked_.size() - 2) {
    std::fill(mark_.begin(), mark_.end(), 0);
    nextMark_ = 1;
  }
  firstMark_ = nextMark_;
  const std::uint32_t site = nextMark_++;
  escaped_.assign(1, 0);
  site_.clear();
  int wasEnclosed = 0;
  ForEachCellOf(centre, rotation, size, round, [&](std::size_t i) {
    if (blocked_[i]) return;
    mark_[i] = site;
    site_.push_back(i);
    if (steps_[i] < 0) ++wasEnclosed;
  });
  int lost = 0;
  for (std::size_t s : site_) {
    const int x = static_cast<int>(s % side_), z = static_cast<int>(s / side_);
    const std::size_t next[] = {x > 0 ? s - 1 : s, x + 1 < side_ ? s + 1 : s,
                                z > 0 ? s - side_ : s, z + 1 < side_ ? s + side_ : s};
    for (std::size_t n : next) {
      // Enclosed ground stays enclosed whatever the site does: only ground with a way out can
      // lose it.
      if (n == s || blocked_[n] || mark_[n] >= firstMark_ || steps_[n] < 0) continue;
      if (!Escapes(n, site, lost) && lost > wasEnclosed) return false;
    }
  }
  return true;
}

bool LeavesWayOut(const Scene& scene, const NavMeshObstacle* obstacle, const GameObject& site,
                  Vec3 centre, float reach) {
  if (!obstacle) return true;
  const auto [cell, radius] = CellAndRadius(scene);
  WayOutGrid grid(centre, reach, cell, radius);
  if (const Terrain* terrain = scene.FindObjectOfType<Terrain>()) grid.BlockOffGround(*terrain);
  std::vector<WayOutCheck::Shape> standing;
  CollectStanding(scene, site.root(), standing);
  for (const WayOutCheck::Shape& s : standing)
    grid.BlockObstacle(s.centre, s.rotation, s.size, s.round);
  const int before = grid.Enclosed();
  grid.Block(*obstacle, site.transform());
  return grid.Enclosed() <= before;
}

void WayOutCheck::Clear() {
  grounds_.clear();
  gridKey_ = {};
  grid_.reset();
  shapes_.clear();
  standing_.clear();
}

const WayOutGrid& WayOutCheck::GroundFor(const GroundKey& key, const Terrain* terrain) {
  auto kept = std::find_if(grounds_.begin(), grounds_.end(),
                           [&](const Ground& g) { return g.key == key; });
  if (kept == grounds_.end()) {
    if (grounds_.size() >= kKeptGrounds) grounds_.erase(grounds_.begin());
    WayOutGrid ground(key.centre, key.reach, key.cell, key.radius);
    if (terrain) ground.BlockOffGround(*terrain);
    grounds_.push_back({key, std::move(ground)});
  } else {
    std::rotate(kept, kept + 1, grounds_.end());
  }
  return grounds_.back().grid;
}

bool WayOutCheck::LeavesWayOut(const Scene& scene, const NavMeshObstacle* obstacle,
                               const GameObject& site, Vec3 centre, float reach) {
  if (!obstacle) return true;
  const auto [cell, radius] = CellAndRadius(scene);
  const Terrain* terrain = scene.FindObjectOfType<Terrain>();
  GroundKey key{centre, reach, cell, radius};
  if (terrain) {
    key.terrain = terrain;
    key.heights = terrain->heightsStamp();
    key.origin = terrain->origin();
    key.hasWater = terrain->hasWater;
    key.waterLevel = terrain->waterLevel;
  }
  standing_.clear();
  CollectStanding(scene, site.root(), standing_);
  // Obstacles only added since (buildings placed) are blocked onto the kept grid; any other
  // change lays it again from the ground.
  const bool onlyAdded = grid_ && key == gridKey_ && standing_.size() >= shapes_.size() &&
                         std::equal(shapes_.begin(), shapes_.end(), standing_.begin());
  if (!onlyAdded) {
    grid_ = GroundFor(key, terrain);
    gridKey_ = key;
    shapes_.clear();
  }
  for (std::size_t i = shapes_.size(); i < standing_.size(); ++i)
    grid_->BlockObstacle(standing_[i].centre, standing_[i].rotation, standing_[i].size,
                         standing_[i].round);
  shapes_.swap(standing_);
  const Shape s = ShapeOf(*obstacle, site.transform());
  return grid_->StaysOpenWith(s.centre, s.rotation, s.size, s.round);
}

}  // namespace rts
