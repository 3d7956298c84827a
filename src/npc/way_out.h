#pragma once
// Whether a new building would close a piece of ground off: buildings flush with each other and
// with the map's edge can wall in a corner, and the units trained there never get out.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math.h"

namespace rts {

class GameObject;
class NavMeshObstacle;
class Scene;
class Terrain;
class Transform;

/// Ground round a point in square cells, each free or blocked for an agent of a radius: a cell is
/// blocked when its centre is off the terrain, under water, or within the radius of an obstacle.
class WayOutGrid {
 public:
  /// The square of side 2 × `reach` round `centre`, in cells of `cell` metres.
  WayOutGrid(Vec3 centre, float reach, float cell, float agentRadius);

  void BlockOffGround(const Terrain& terrain);
  /// A box (or, `round`, a cylinder of diameter size.x) turned by `rotation`, at `centre`.
  void BlockObstacle(Vec3 centre, Quat rotation, Vec3 size, bool round);
  /// `obstacle`'s shape where `at` places it.
  void Block(const NavMeshObstacle& obstacle, const Transform& at);
  /// Free cells with no way through free cells to the square's edge.
  int Enclosed() const;

  /// Whether blocking the shape (as BlockObstacle would) leaves Enclosed() no larger than it is,
  /// without blocking it: only the ground next to the shape is searched. The first check after
  /// a change floods the grid once to find which free cells have a way out.
  bool StaysOpenWith(Vec3 centre, Quat rotation, Vec3 size, bool round);

 private:
  std::size_t Index(int x, int z) const { return static_cast<std::size_t>(z) * side_ + x; }
  Vec3 CellCentre(int x, int z) const;
  void FindWaysOut();
  /// Calls `f(index)` for each cell the shape blocks.
  template <class F>
  void ForEachCellOf(Vec3 centre, Quat rotation, Vec3 size, bool round, F&& f) const;
  /// Whether the free cells joined to `seed` (once the marked site is blocked) reach the edge;
  /// adds their number to `lost` when they do not.
  bool Escapes(std::size_t seed, std::uint32_t site, int& lost);

  Vec3 min_;
  float cell_;
  float radius_;
  int side_;
  std::vector<std::uint8_t> blocked_;
  // FindWaysOut: steps to the edge through free cells, -1 for a blocked or enclosed cell; empty
  // once something more is blocked.
  std::vector<std::int32_t> steps_;
  // StaysOpenWith's scratch: marks are numbers never used before on this grid (the site, then
  // each search), so nothing is cleared between checks.
  std::vector<std::uint32_t> mark_;
  std::uint32_t nextMark_ = 1;
  std::uint32_t firstMark_ = 1;
  std::vector<std::uint8_t> escaped_;  // by mark - firstMark_
  std::vector<std::size_t> site_;
  std::vector<std::pair<std::int32_t, std::size_t>> open_;
};

/// Whether a building whose template carves `obstacle`, placed as `site` stands, leaves every
/// piece of free ground within `reach` of `centre` that had a way out with one still. The scene's
/// carving obstacles count, but not those of `site` itself or of buildings not placed yet (other
/// factions' copies looking for a site); the agents' radius comes from the scene's navigation. A
/// building without an obstacle closes nothing off. Lays a new grid each call.
bool LeavesWayOut(const Scene& scene, const NavMeshObstacle* obstacle, const GameObject& site,
                  Vec3 centre, float reach);

/// The same answers as LeavesWayOut, for one placer checking site after site round the same
/// centre: the grid of the ground and of the standing obstacles is kept, and laid again only
/// when the centre, the reach, the navigation's sizes, the terrain or one of those obstacles
/// (its shape, where it stands, whether it counts) changed.
class WayOutCheck {
 public:
  WayOutCheck() = default;
  /// A copy starts empty: what is kept belongs to the original's scene.
  WayOutCheck(const WayOutCheck&) {}
  WayOutCheck& operator=(const WayOutCheck&) {
    Clear();
    return *this;
  }

  bool LeavesWayOut(const Scene& scene, const NavMeshObstacle* obstacle, const GameObject& site,
                    Vec3 centre, float reach);
  void Clear();

  /// An obstacle's shape as it stands, as the grid blocks it.
  struct Shape {
    Vec3 centre{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 size{0, 0, 0};
    bool round = false;
    bool operator==(const Shape&) const = default;
  };
  /// What the ground's cells depend on.
  struct GroundKey {
    Vec3 centre{0, 0, 0};
    float reach = 0, cell = 0, radius = 0;
    const Terrain* terrain = nullptr;
    std::uint64_t heights = 0;
    Vec3 origin{0, 0, 0};
    bool hasWater = false;
    float waterLevel = 0;
    bool operator==(const GroundKey&) const = default;
  };

 private:
  /// Grounds of the last few centres: a placer with several territories takes turns among them.
  static constexpr std::size_t kKeptGrounds = 8;
  struct Ground {
    GroundKey key;
    WayOutGrid grid;
  };
  const WayOutGrid& GroundFor(const GroundKey& key, const Terrain* terrain);

  std::vector<Ground> grounds_;  // the one used last at the back
  GroundKey gridKey_;
  std::optional<WayOutGrid> grid_;  // gridKey_'s ground and the standing obstacles: shapes_
  std::vector<Shape> shapes_;
  std::vector<Shape> standing_;  // scratch
};

}  // namespace rts
