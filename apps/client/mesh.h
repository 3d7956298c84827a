#pragma once
// Procedural meshes built on the CPU: the primitive shapes the renderer draws scene objects with,
// and the terrain surface from a height grid. No GL here, so the shapes can be checked headless.
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace rts::client {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec4 color{1, 1, 1, 1};  ///< multiplied with the draw colour (terrain shading uses it)
  /// Texture coordinates, v = 0 at the image's top row. Flat shapes map the image from above
  /// with its top toward +z; a box maps it onto each face.
  Vec2 uv{0, 0};
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  ///< triangles, counter-clockwise seen from outside
};

// Unit shapes, centred on the origin unless said otherwise, so a transform's scale is the size.
MeshData MakeBox();                                      ///< 1 x 1 x 1
MeshData MakeSphere(int rings = 12, int segments = 20);  ///< diameter 1
MeshData MakeCylinder(int segments = 20);                ///< diameter 1, height 1
MeshData MakeCone(int segments = 20);  ///< base diameter 1 at y = -0.5, tip at y = 0.5
/// A capsule filling the unit box once scaled to a shape `aspect` times as tall as it is wide
/// (>= 1): its end caps are flattened here so that the scale makes them round.
MeshData MakeCapsule(float aspect, int segments = 20, int capRings = 6);
/// Diameter 1, flat in x/z at y = 0, facing up; `rings` > 1 adds concentric rows of vertices so
/// the disc can be bent over uneven ground.
MeshData MakeDisc(int segments = 40, int rings = 1);
/// Flat ring in x/z facing up: outer diameter 1, inner diameter `innerFraction` of it.
MeshData MakeRing(float innerFraction, int segments = 48);
/// 1 x 1, flat in x/z at y = 0, facing up, as `divisions` x `divisions` cells.
MeshData MakeQuad(int divisions = 1);

/// Heights on a regular grid: `columns` x `rows` samples, `cellSize` (x, z) apart, sample (0, 0)
/// at `origin` (x/z), row by row along +z with x fastest. Between samples the surface is two
/// triangles per cell split along the diagonal from (c, r + 1) to (c + 1, r), as the terrain's
/// collision and navigation surfaces are, so what is drawn on the ground lies on what is walked.
struct HeightGrid {
  int columns = 0;
  int rows = 0;
  Vec2 cellSize{1, 1};
  Vec2 origin{0, 0};
  float base = 0;  ///< world height of height 0
  std::vector<float> heights;

  bool valid() const {
    return columns >= 2 && rows >= 2 && heights.size() == static_cast<std::size_t>(columns) * rows;
  }
  float At(int column, int row) const {
    return base + heights[static_cast<std::size_t>(row) * columns + column];
  }
  /// World height of the surface at a world x/z; the nearest edge's height outside the grid.
  float Sample(float x, float z) const;
  /// Smooth (averaged) normal at a sample, for shading.
  Vec3 Normal(int column, int row) const;
};

/// Colours of the ground by height and slope. Heights are world y.
struct TerrainStyle {
  float waterLevel = 0;
  float sandHeight = 0.25f;  ///< sand up to this far above the water (metres)
  float rockSlope = 0.55f;   ///< 1 - normal.y above which the ground is rock
  float rockHeight = 14;     ///< ground this high is rock whatever the slope
  Vec3 sand{0.80f, 0.74f, 0.55f};
  Vec3 grass{0.42f, 0.62f, 0.27f};
  Vec3 grassDry{0.58f, 0.64f, 0.32f};
  Vec3 rock{0.56f, 0.53f, 0.50f};
  /// A beach around the grid's edge, sloping from the edge down under the sea: metres out from
  /// the edge (0: none), and how far below `waterLevel` its outer rim lies.
  float shoreWidth = 0;
  float shoreDepth = 3;
  Vec3 wetSand{0.62f, 0.56f, 0.40f};
};

/// Ground colour of one sample (before lighting). `variation` in [0, 1] breaks up flat colour.
Vec3 TerrainColor(const TerrainStyle& style, float height, float slope, float variation);
/// The ground surface, then (with a shoreWidth) the beach strip around it, facing up.
MeshData MakeTerrain(const HeightGrid& grid, const TerrainStyle& style);

}  // namespace rts::client
