#pragma once
// The map's ground: a height field generated from a few designer parameters (or given as an
// array), with water below an optional water level. A TerrainCollider on the same object makes
// it solid for ray casts; the navigation mesh is built from it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object.h"

namespace rts {

/// Heights on a regular grid, relative to the terrain's origin (its (min x, min z) corner).
/// Between samples the surface is two triangles per cell, split along the diagonal from
/// (x, z + 1) to (x + 1, z), the same split the physics and the navigation input use.
struct HeightField {
  int samplesX = 0;
  int samplesZ = 0;
  Vec2 cellSize{1, 1};         ///< metres between samples along x and z
  std::vector<float> heights;  ///< row by row along +z, x fastest

  bool valid() const {
    return samplesX >= 2 && samplesZ >= 2 &&
           heights.size() == static_cast<std::size_t>(samplesX) * samplesZ;
  }
  float At(int x, int z) const { return heights[static_cast<std::size_t>(z) * samplesX + x]; }
  Vec2 size() const { return {(samplesX - 1) * cellSize.x, (samplesZ - 1) * cellSize.y}; }
  /// Height of the surface at a local point; outside the grid, the nearest edge's height.
  float Sample(float localX, float localZ) const;
  /// Upward unit normal of the triangle under the local point.
  Vec3 Normal(float localX, float localZ) const;
  /// The surface as a triangle list in local space (x, height, z), two triangles per cell.
  void Triangulate(std::vector<float>& verts, std::vector<int>& tris) const;
};

struct TerrainHill {
  Vec2 center{0, 0};  ///< local x, z (metres from the terrain's corner)
  float radius = 10;  ///< metres [> 0]
  float height = 3;   ///< metres at the top; negative digs a hollow
  void Fields(FieldVisitor& v) {
    v("center", center);
    v("radius", radius, Above(0));
    v("height", height, Between(-100, 100));
  }
};

/// A raised (or sunken) rectangle with a steep edge: a cliff all around.
struct TerrainPlateau {
  Vec2 center{0, 0};  ///< local x, z
  Vec2 size{20, 20};  ///< metres, top face [> 0]
  float height = 4;   ///< metres above the surrounding ground; negative sinks it
  float edge = 1;     ///< metres over which the cliff falls [> 0]; steep enough is unwalkable
  void Fields(FieldVisitor& v) {
    v("center", center);
    v("size", size, Above(0));
    v("height", height, Between(-100, 100));
    v("edge", edge, Above(0));
  }
};

/// A channel cut along a polyline, deepest on its centre line.
struct TerrainRiver {
  std::vector<Vec2> points;  ///< local x, z, at least two
  float width = 8;           ///< metres across at the top [> 0]
  float depth = 2;           ///< metres below the ground around it [> 0]
  void Fields(FieldVisitor& v) {
    v("points", points, Count(64));
    v("width", width, Above(0));
    v("depth", depth, Above(0).AtMost(100));
  }
};

class Terrain : public Component {
  RTS_COMPONENT(Terrain)
 public:
  // --- Designer data ---------------------------------------------------------------------------
  Vec2 size{130, 130};   ///< metres along x and z; the ground spans position .. position + size
  int resolution = 131;  ///< samples per side [2, 1025]
  float baseHeight = 0;  ///< metres, the ground before features
  /// resolution × resolution heights (row by row along +z, x fastest) used instead of the
  /// generated ground when given.
  std::vector<float> heights;
  float noiseAmplitude = 0;  ///< metres of rolling ground [>= 0]
  float noiseScale = 25;     ///< metres per noise feature [> 0]
  int seed = 1;              ///< picks the noise pattern
  std::vector<TerrainHill> hills;
  std::vector<TerrainPlateau> plateaus;
  std::vector<TerrainRiver> rivers;
  bool hasWater = false;  ///< ground below waterLevel is water: not walkable
  float waterLevel = 0;   ///< metres, relative to the terrain's origin

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  // --- Queries ---------------------------------------------------------------------------------
  /// The heights in use (built from the fields on first use).
  const HeightField& heightField() const;
  /// World height of the ground under a world point's x and z (the edge height outside).
  float SampleHeight(Vec3 worldPosition) const;
  Vec3 GetNormal(Vec3 worldPosition) const;
  /// Inside the terrain's x/z extent.
  bool Contains(Vec3 worldPosition) const;
  /// Ground under the point lies below the water level.
  bool IsWater(Vec3 worldPosition) const;
  /// World-space origin (the (min x, min z) corner) and extent.
  Vec3 origin() const { return transform().position(); }

  /// Replaces the heights at run time (resolution² values); the collider and, on its next build,
  /// the navigation mesh follow.
  void SetHeights(std::vector<float> values);
  /// Rebuilds the heights from the designer fields.
  void Rebuild();
  /// Changes each time the heights are built (at first use, then on SetHeights or Rebuild) and
  /// is never the same for two terrains: an equal stamp means the heights seen before.
  std::uint64_t heightsStamp() const;

 private:
  void Build() const;

  // --- Run-time state ----------------------------------------------------------------------------
  mutable HeightField field_;
  mutable bool built_ = false;
  mutable std::uint64_t heightsStamp_ = 0;
  static inline std::uint64_t buildClock_ = 0;
};

}  // namespace rts
