#include "client/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace rts::client {
namespace {

struct ShapeCase {
  std::string name;
  std::function<MeshData()> make;
  Vec3 min, max;
};

// Every triangle must face away from the shape's inside, or back-face culling eats it; and every
// vertex normal must agree with the faces it belongs to, or lighting comes out inside-out.
TEST(Mesh, PrimitivesHaveUnitSizeAndOutwardTriangles) {
  const ShapeCase cases[] = {
      {"box", [] { return MakeBox(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", [] { return MakeSphere(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cylinder", [] { return MakeCylinder(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cone", [] { return MakeCone(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"capsule", [] { return MakeCapsule(1); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"tall capsule", [] { return MakeCapsule(3.5f); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData m = c.make();
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo{1e9f}, hi{-1e9f};
    for (const Vertex& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4);
    }
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(lo[axis], c.min[axis], 1e-3) << "axis " << axis;
      EXPECT_NEAR(hi[axis], c.max[axis], 1e-3) << "axis " << axis;
    }
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const Vertex& a = m.vertices.at(m.indices[i]);
      const Vertex& b = m.vertices.at(m.indices[i + 1]);
      const Vertex& d = m.vertices.at(m.indices[i + 2]);
      const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::length(face) < 1e-9f) continue;  // degenerate slivers at the poles
      const Vec3 centroid = (a.position + b.position + d.position) / 3.f;
      EXPECT_GT(glm::dot(face, centroid), 0) << "triangle " << i / 3 << " faces inward";
      EXPECT_GT(glm::dot(glm::normalize(face), a.normal + b.normal + d.normal), 0)
          << "triangle " << i / 3 << " disagrees with its normals";
    }
  }
}

// Scaled to its aspect, a capsule's ends must be round: every cap vertex lies one radius from the
// end of the straight middle.
TEST(Mesh, CapsuleEndsComeOutRoundOnceScaled) {
  const float aspect = 3;  // 1 m wide, 3 m tall
  const MeshData m = MakeCapsule(aspect);
  for (const Vertex& v : m.vertices) {
    const Vec3 p = v.position * Vec3{1, aspect, 1};
    const float middle = std::clamp(p.y, -1.f, 1.f);  // the straight part spans y in [-1, 1]
    EXPECT_NEAR(glm::length(p - Vec3{0, middle, 0}), 0.5f, 1e-4);
  }
}

TEST(Mesh, FlatShapesFaceUp) {
  for (const MeshData& m : {MakeDisc(), MakeRing(0.8f), MakeQuad()}) {
    ASSERT_FALSE(m.indices.empty());
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                 c = m.vertices[m.indices[i + 2]].position;
      EXPECT_GT(glm::cross(b - a, c - a).y, 0);
    }
    for (const Vertex& v : m.vertices) {
      EXPECT_FLOAT_EQ(v.position.y, 0);
      EXPECT_LE(glm::length(Vec2{v.position.x, v.position.z}), 0.7072f);
    }
  }
}

TEST(Mesh, RingLeavesItsMiddleOpen) {
  const MeshData ring = MakeRing(0.6f);
  for (const Vertex& v : ring.vertices) {
    const float r = glm::length(Vec2{v.position.x, v.position.z});
    EXPECT_TRUE(std::abs(r - 0.3f) < 1e-4f || std::abs(r - 0.5f) < 1e-4f) << r;
  }
}

HeightGrid Slope() {
  // Rises 1 m per metre along x, 3 x 2 samples, 2 m apart along x and 3 m along z, from (10, 20).
  HeightGrid g;
  g.columns = 3;
  g.rows = 2;
  g.cellSize = {2, 3};
  g.origin = {10, 20};
  g.heights = {0, 2, 4, 0, 2, 4};
  return g;
}

TEST(Terrain, SamplesTheTrianglesAndClampsAtTheEdges) {
  const HeightGrid g = Slope();
  EXPECT_FLOAT_EQ(g.Sample(10, 20), 0);
  EXPECT_FLOAT_EQ(g.Sample(11, 21.5f), 1);
  EXPECT_FLOAT_EQ(g.Sample(13.5f, 20), 3.5f);
  EXPECT_FLOAT_EQ(g.Sample(-100, 20), 0);
  EXPECT_FLOAT_EQ(g.Sample(100, 100), 4);
  const Vec3 n = g.Normal(1, 0);
  EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-5);

  // One raised corner: the two triangles of the cell differ, split from (0, 1) to (1, 0).
  HeightGrid bump;
  bump.columns = bump.rows = 2;
  bump.heights = {0, 0, 0, 4};  // (1, 1) is high
  bump.base = 10;
  EXPECT_FLOAT_EQ(bump.Sample(0.25f, 0.25f), 10);  // the low triangle is flat
  EXPECT_FLOAT_EQ(bump.Sample(0.75f, 0.75f), 12);  // halfway up the other one
  EXPECT_FLOAT_EQ(bump.Sample(0.5f, 0.5f), 10);    // on the diagonal
}

TEST(Terrain, MeshCoversTheGridFacingUp) {
  const HeightGrid g = Slope();
  const MeshData m = MakeTerrain(g, TerrainStyle{});
  ASSERT_EQ(m.vertices.size(), 6u);
  EXPECT_EQ(m.indices.size(), 2u * 2 * 3);
  EXPECT_EQ(m.vertices[5].position, (Vec3{14, 4, 23}));
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0);
  }
  EXPECT_TRUE(MakeTerrain(HeightGrid{}, TerrainStyle{}).vertices.empty());
}

TEST(Terrain, ColoursBeachGrassAndRock) {
  const TerrainStyle s;
  auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 0.02f; };
  EXPECT_TRUE(near(TerrainColor(s, s.waterLevel + 0.1f, 0, 0), s.sand));
  EXPECT_TRUE(near(TerrainColor(s, s.waterLevel + 3, 0, 0), s.grass));
  EXPECT_TRUE(near(TerrainColor(s, s.waterLevel + 3, 0.9f, 0.5f), s.rock));  // a cliff
  EXPECT_TRUE(near(TerrainColor(s, s.rockHeight + 1, 0, 0.5f), s.rock));     // a peak
}

// The beach closes the board: a strip all the way round, from the very edge samples out and down
// under the sea, facing up like the ground, leaving the ground itself as it was.
TEST(Terrain, ShoreRingsTheGridAndRunsUnderTheSea) {
  const HeightGrid g = Slope();
  TerrainStyle style;
  style.waterLevel = -1;
  style.shoreWidth = 10;
  style.shoreDepth = 2;
  const MeshData plain = MakeTerrain(g, TerrainStyle{}), m = MakeTerrain(g, style);
  const std::size_t ground = plain.vertices.size(), edgeSamples = 2 * (g.columns - 1 + g.rows - 1);
  ASSERT_EQ(m.vertices.size(), ground + 2 * edgeSamples);
  for (std::size_t i = 0; i < ground; ++i) EXPECT_EQ(m.vertices[i].position, plain.vertices[i].position);
  const Vec2 lo = g.origin, hi = g.origin + Vec2{(g.columns - 1) * g.cellSize.x, (g.rows - 1) * g.cellSize.y};
  for (std::size_t i = ground + 1; i < m.vertices.size(); i += 2) {
    const Vec3 p = m.vertices[i].position;  // an outer rim vertex
    const float outside = std::max({lo.x - p.x, p.x - hi.x, lo.y - p.z, p.z - hi.y});
    EXPECT_NEAR(outside, 10, 1e-3) << i;
    EXPECT_LE(p.y, -3 + 1e-4);  // under the sea by the shore's depth
  }
  // Every beach triangle faces up, and together they go once round (as many as rim vertices x 2).
  ASSERT_EQ(m.indices.size() - plain.indices.size(), 2 * edgeSamples * 3);
  for (std::size_t i = plain.indices.size(); i < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0) << i;
  }
}

}  // namespace
}  // namespace rts::client
