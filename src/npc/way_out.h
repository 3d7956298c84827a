#pragma once
// Whether a new building would close a piece of ground off: buildings flush with each other and
// with the map's edge can wall in a corner, and the units trained there never get out.
#include <cstdint>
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

 private:
  std::size_t Index(int x, int z) const { return static_cast<std::size_t>(z) * side_ + x; }
  Vec3 CellCentre(int x, int z) const;

  Vec3 min_;
  float cell_;
  float radius_;
  int side_;
  std::vector<std::uint8_t> blocked_;
};

/// Whether a building whose template carves `obstacle`, placed as `site` stands, leaves every
/// piece of free ground within `reach` of `centre` that had a way out with one still. The scene's
/// carving obstacles count, but not those of `site` itself or of buildings not placed yet (other
/// factions' copies looking for a site); the agents' radius comes from the scene's navigation. A
/// building without an obstacle closes nothing off.
bool LeavesWayOut(const Scene& scene, const NavMeshObstacle* obstacle, const GameObject& site,
                  Vec3 centre, float reach);

}  // namespace rts
