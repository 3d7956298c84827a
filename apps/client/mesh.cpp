/*
 * Builds the client's meshes in code: solid and flat shapes that fit a box of side 1 round the
 * origin, to be scaled when drawn, and a coloured terrain made from a height grid. Each maker
 * fills and returns a mesh of its own, raising side and ring counts that are too low instead of
 * failing. Triangles wind counter-clockwise seen from outside, or from above for flat shapes, and
 * a new shape has to keep to that. The terrain's cells are split along the same diagonal that
 * HeightGrid::Sample assumes, so a sampled height lies on the drawn ground.
 */
#include "client/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rts::client {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

// The index the next vertex will get, so it has to be read before that vertex is pushed.
std::uint32_t Index(const MeshData& m) { return static_cast<std::uint32_t>(m.vertices.size()); }

void AddTriangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  m.indices.insert(m.indices.end(), {a, b, c});
}

/// An image seen from above, its top toward +z.
Vec2 PlanarUv(float x, float z) { return {x + 0.5f, 0.5f - z}; }

/// A flat fan facing `normal` (+y or -y) at height y: centre plus `segments` rim vertices.
void AddCap(MeshData& m, float y, float radius, int segments, bool up) {
  const Vec3 n{0, up ? 1.f : -1.f, 0};
  // The centre comes first and the rim follows in order of angle. MakeDisc counts on the rim being
  // the last vertices added.
  const std::uint32_t centre = Index(m);
  m.vertices.push_back({{0, y, 0}, n, {1, 1, 1, 1}, PlanarUv(0, 0)});
  for (int i = 0; i < segments; ++i) {
    const float a = kTau * i / segments;
    const float x = radius * std::cos(a), z = radius * std::sin(a);
    m.vertices.push_back({{x, y, z}, n, {1, 1, 1, 1}, PlanarUv(x, z)});
  }
  for (int i = 0; i < segments; ++i) {
    // The remainder closes the fan: with 8 segments, the last one joins rim vertex 7 to rim vertex
    // 0.
    const std::uint32_t p = centre + 1 + i, q = centre + 1 + (i + 1) % segments;
    // Angle grows from +x toward +z, which is clockwise seen from above.
    if (up)
      AddTriangle(m, centre, q, p);
    else
      AddTriangle(m, centre, p, q);
  }
}

/// Hash of two integers to [0, 1): a fixed pattern that breaks up flat ground colour.
float Hash01(int x, int y) {
  // The casts to unsigned make the products wrap, where signed ones could overflow, and let
  // negative coordinates through.
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Only 24 bits are kept, which a float holds exactly. The largest result is 16777215 / 16777216,
  // so 1 is not reached.
  return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

float SmoothStep(float e0, float e1, float x) {
  // e0 must be below e1, as equal edges would divide by zero. A quarter of the way from e0 to e1
  // gives 0.0625 * 2.5, about 0.156.
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

}  // namespace

MeshData MakeBox() {
  MeshData m;
  struct Face {
    Vec3 n, u, v;  // u x v = n, so corners in (u, v) order wind counter-clockwise seen from n
  };
  const Face faces[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Face& f : faces) {
    // Each face has four vertices of its own, 24 in all, because a corner shared between faces
    // could hold only one normal and the edges would look rounded.
    const std::uint32_t base = Index(m);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& c : corners)
      m.vertices.push_back({0.5f * (f.n + c[0] * f.u + c[1] * f.v),
                            f.n,
                            {1, 1, 1, 1},
                            {(c[0] + 1) / 2, (1 - c[1]) / 2}});
    AddTriangle(m, base, base + 1, base + 2);
    AddTriangle(m, base, base + 2, base + 3);
  }
  return m;
}

MeshData MakeSphere(int rings, int segments) {
  MeshData m;
  rings = std::max(rings, 3);
  segments = std::max(segments, 3);
  for (int r = 0; r <= rings; ++r) {
    const float phi = std::numbers::pi_v<float> * r / rings;  // 0 at the top
    // The last column repeats the first at the same place with u = 1 instead of 0. Sharing them
    // would squeeze the whole image backward into the last segment.
    for (int s = 0; s <= segments; ++s) {
      const float theta = kTau * s / segments;
      const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      m.vertices.push_back({0.5f * n,
                            n,
                            {1, 1, 1, 1},
                            {static_cast<float>(s) / segments, static_cast<float>(r) / rings}});
    }
  }
  const int stride = segments + 1;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // All vertices of a pole row lie on one point, so one triangle of each cell there has no
      // area and is left out. With 8 rings and 16 segments, 224 triangles remain.
      if (r != 0) AddTriangle(m, a, b, c);  // the rows at the poles are single triangles
      if (r != rings - 1) AddTriangle(m, b, d, c);
    }
  return m;
}

MeshData MakeCylinder(int segments) {
  MeshData m;
  segments = std::max(segments, 3);
  const std::uint32_t base = Index(m);
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * i / segments;
    const Vec3 n{std::cos(a), 0, std::sin(a)};
    const float u = static_cast<float>(i) / segments;
    m.vertices.push_back({{0.5f * n.x, -0.5f, 0.5f * n.z}, n, {1, 1, 1, 1}, {u, 1}});
    m.vertices.push_back({{0.5f * n.x, 0.5f, 0.5f * n.z}, n, {1, 1, 1, 1}, {u, 0}});
  }
  for (int i = 0; i < segments; ++i) {
    // Bottom and top vertices alternate, so segment 2 uses 4 and 5 on its near side and 6 and 7 on
    // its far side. The extra pair at the end makes a remainder unnecessary.
    const std::uint32_t b0 = base + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    AddTriangle(m, b0, t0, b1);
    AddTriangle(m, b1, t0, t1);
  }
  // The caps bring their own rim vertices, since their normals point along y and the side's point
  // outward. Both use the same angles, so the edges meet without a gap.
  AddCap(m, 0.5f, 0.5f, segments, true);
  AddCap(m, -0.5f, 0.5f, segments, false);
  return m;
}

MeshData MakeCone(int segments) {
  MeshData m;
  segments = std::max(segments, 3);
  const float radius = 0.5f, height = 1;
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTau * i / segments, a1 = kTau * (i + 1) / segments, am = (a0 + a1) / 2;
    // The normal leans up by the slope of the side: with radius 0.5 and height 1 it is about 0.894
    // outward and 0.447 up.
    auto normal = [&](float a) {
      return glm::normalize(Vec3{std::cos(a) * height, radius, std::sin(a) * height});
    };
    const std::uint32_t base = Index(m);
    const float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
    m.vertices.push_back(
        {{radius * std::cos(a0), -0.5f, radius * std::sin(a0)}, normal(a0), {1, 1, 1, 1}, {u0, 1}});
    // The tip is repeated for each segment with the normal of the segment's middle, because a
    // single shared tip has no one direction that suits all sides.
    m.vertices.push_back({{0, 0.5f, 0}, normal(am), {1, 1, 1, 1}, {(u0 + u1) / 2, 0}});
    m.vertices.push_back(
        {{radius * std::cos(a1), -0.5f, radius * std::sin(a1)}, normal(a1), {1, 1, 1, 1}, {u1, 1}});
    AddTriangle(m, base, base + 1, base + 2);
  }
  AddCap(m, -0.5f, radius, segments, false);
  return m;
}

MeshData MakeCapsule(float aspect, int segments, int capRings) {
  aspect = std::max(aspect, 1.f);
  segments = std::max(segments, 3);
  capRings = std::max(capRings, 2);
  MeshData m;
  // Rows from the top pole to the bottom pole: the upper cap's rings, then the lower cap's. The
  // straight middle is the band between the two equator rows.
  const float capHeight = 0.5f / aspect;  // in unit space; becomes the radius once scaled
  const float halfMiddle = 0.5f - capHeight;
  std::vector<std::pair<float, float>> rows;  // (angle from the top, centre height)
  for (int r = 0; r <= capRings; ++r)
    rows.emplace_back(std::numbers::pi_v<float> / 2 * r / capRings, halfMiddle);
  for (int r = 0; r <= capRings; ++r)
    rows.emplace_back(std::numbers::pi_v<float> / 2 * (1 + static_cast<float>(r) / capRings),
                      -halfMiddle);
  const int stride = segments + 1;
  const float rowCountF = static_cast<float>(rows.size() - 1);
  float rowIndex = 0;
  for (auto [phi, centre] : rows) {
    for (int s = 0; s <= segments; ++s) {
      const float theta = kTau * s / segments;
      // The normal of the round shape, squashed back into unit space (scaling undoes it).
      const Vec3 round{std::sin(phi) * std::cos(theta), std::cos(phi),
                       std::sin(phi) * std::sin(theta)};
      const Vec3 p{0.5f * round.x, centre + capHeight * round.y, 0.5f * round.z};
      // A stretch in y divides a normal's y by the same factor, so multiplying by the aspect
      // beforehand cancels it. Texture rows are spaced by row number rather than height: with 4
      // rings a cap there are 10 rows, each 1/9 apart.
      m.vertices.push_back({p,
                            glm::normalize(Vec3{round.x, round.y * aspect, round.z}),
                            {1, 1, 1, 1},
                            {static_cast<float>(s) / segments, rowIndex / rowCountF}});
    }
    ++rowIndex;
  }
  const int rowCount = static_cast<int>(rows.size());
  for (int r = 0; r + 1 < rowCount; ++r)
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // As in the sphere, the bands at the two poles lose the triangle that would have no area.
      if (r != 0) AddTriangle(m, a, b, c);
      if (r != rowCount - 2) AddTriangle(m, b, d, c);
    }
  return m;
}

MeshData MakeDisc(int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  MeshData m;
  // The innermost disc is a plain fan, and with one ring it is the whole shape.
  AddCap(m, 0, 0.5f / rings, segments, true);
  const Vec3 up{0, 1, 0};
  // Each further ring joins the previous rim (vertices 1..segments of the cap, then each row).
  for (int r = 1; r < rings; ++r) {
    // This must be read before the new rim is pushed, while the previous rim is still at the end.
    // With 8 segments the cap has 9 vertices, so the first inner rim starts at 1 and the next at
    // 9.
    const std::uint32_t inner = Index(m) - segments;
    const float radius = 0.5f * (r + 1) / rings;
    for (int i = 0; i < segments; ++i) {
      const float a = kTau * i / segments;
      const float x = radius * std::cos(a), z = radius * std::sin(a);
      m.vertices.push_back({{x, 0, z}, up, {1, 1, 1, 1}, PlanarUv(x, z)});
    }
    const std::uint32_t outer = inner + segments;
    for (int i = 0; i < segments; ++i) {
      const std::uint32_t i0 = inner + i, i1 = inner + (i + 1) % segments;
      const std::uint32_t o0 = outer + i, o1 = outer + (i + 1) % segments;
      AddTriangle(m, i0, i1, o0);
      AddTriangle(m, o0, i1, o1);
    }
  }
  return m;
}

MeshData MakeRing(float innerFraction, int segments) {
  MeshData m;
  segments = std::max(segments, 3);
  // The inner edge stops at 0.999 of the outer one so the band keeps some width. A fraction of 0.8
  // gives an inner radius of 0.4; 0 closes the hole.
  const float inner = 0.5f * std::clamp(innerFraction, 0.f, 0.999f), outer = 0.5f;
  const Vec3 up{0, 1, 0};
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * i / segments, c = std::cos(a), s = std::sin(a);
    m.vertices.push_back(
        {{inner * c, 0, inner * s}, up, {1, 1, 1, 1}, PlanarUv(inner * c, inner * s)});
    m.vertices.push_back(
        {{outer * c, 0, outer * s}, up, {1, 1, 1, 1}, PlanarUv(outer * c, outer * s)});
  }
  for (int i = 0; i < segments; ++i) {
    const std::uint32_t i0 = 2 * i, o0 = i0 + 1, i1 = i0 + 2, o1 = i0 + 3;
    AddTriangle(m, i0, i1, o0);
    AddTriangle(m, o0, i1, o1);
  }
  return m;
}

MeshData MakeQuad(int divisions) {
  divisions = std::max(divisions, 1);
  MeshData m;
  const Vec3 up{0, 1, 0};
  // Samples are one more than divisions: 4 divisions make 5 by 5 vertices and 32 triangles.
  const int n = divisions + 1;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const float x = static_cast<float>(c) / divisions - 0.5f,
                  z = static_cast<float>(r) / divisions - 0.5f;
      m.vertices.push_back({{x, 0, z}, up, {1, 1, 1, 1}, PlanarUv(x, z)});
    }
  for (int r = 0; r < divisions; ++r)
    for (int c = 0; c < divisions; ++c) {
      const std::uint32_t a = r * n + c, b = a + 1, d = a + n, e = d + 1;
      AddTriangle(m, a, d, b);
      AddTriangle(m, b, d, e);
    }
  return m;
}

float HeightGrid::Sample(float x, float z) const {
  if (!valid()) return base;
  // Positions outside the grid are pulled to its border, so they get the height of the nearest
  // edge.
  const float fx = std::clamp((x - origin.x) / cellSize.x, 0.f, static_cast<float>(columns - 1));
  const float fz = std::clamp((z - origin.y) / cellSize.y, 0.f, static_cast<float>(rows - 1));
  // The cell is held one short of the last sample. At the far edge the fraction becomes 1 instead,
  // and the reads of c0 + 1 and r0 + 1 stay inside the grid.
  const int c0 = std::min(static_cast<int>(fx), columns - 2),
            r0 = std::min(static_cast<int>(fz), rows - 2);
  const float tx = fx - c0, tz = fz - r0;
  const float h00 = At(c0, r0), h10 = At(c0 + 1, r0), h01 = At(c0, r0 + 1),
              h11 = At(c0 + 1, r0 + 1);
  // The diagonal runs from (0, 1) to (1, 0): below it the triangle with (0, 0), above it (1, 1).
  if (tx + tz <= 1) return h00 + (h10 - h00) * tx + (h01 - h00) * tz;
  // Each half is a flat plane, not a bilinear blend. With h00 0, h10 2, h01 4 and h11 10, the
  // point (0.25, 0.5) gives 2.5 from the first and (0.75, 0.75) gives 6.5 here. On the diagonal
  // both agree: (0.5, 0.5) is 3 either way, so there is no step.
  return h11 + (h01 - h11) * (1 - tx) + (h10 - h11) * (1 - tz);
}

Vec3 HeightGrid::Normal(int column, int row) const {
  // The slope is taken between the two neighbours, and at a border between the sample and its one
  // neighbour. The divisor counts the cells really spanned, so edge slopes are not halved; heights
  // 1 and 3 over two cells of size 2 give 0.5.
  const int cl = std::max(column - 1, 0), cr = std::min(column + 1, columns - 1);
  const int rd = std::max(row - 1, 0), ru = std::min(row + 1, rows - 1);
  const float dx =
      (At(cr, row) - At(cl, row)) / (static_cast<float>(std::max(cr - cl, 1)) * cellSize.x);
  const float dz =
      (At(column, ru) - At(column, rd)) / (static_cast<float>(std::max(ru - rd, 1)) * cellSize.y);
  return glm::normalize(Vec3{-dx, 1, -dz});
}

Vec3 TerrainColor(const TerrainStyle& style, float height, float slope, float variation) {
  const Vec3 grass = glm::mix(style.grass, style.grassDry, variation * 0.6f);
  // Sand fades into grass over 0.35 m above the beach line.
  const float aboveWater = height - style.waterLevel;
  Vec3 c = glm::mix(style.sand, grass,
                    SmoothStep(style.sandHeight, style.sandHeight + 0.35f, aboveWater));
  // Steepness or height alone is enough for rock, as the larger of the two counts. It is mixed in
  // last and so covers sand as well as grass. The slope is 0 on flat ground and about 0.29 at 45
  // degrees.
  const float rockiness =
      std::max(SmoothStep(style.rockSlope - 0.12f, style.rockSlope + 0.05f, slope),
               SmoothStep(style.rockHeight - 2, style.rockHeight, height));
  c = glm::mix(c, style.rock * (0.9f + 0.2f * variation), rockiness);
  return c;
}

namespace {

/// The beach: a strip from every edge sample out and down to under the sea, so the board ends in
/// a shore instead of a cliff over nothing. Corners go out diagonally.
void AddShore(const HeightGrid& grid, const TerrainStyle& style, MeshData& m) {
  // The edge samples in order round the grid, each with its way out.
  std::vector<std::pair<std::uint32_t, Vec2>> ring;
  const int C = grid.columns, R = grid.rows;
  // Meant for edge samples only: inside the grid both parts are zero, and a zero vector cannot be
  // normalized.
  auto out = [&](int c, int r) {
    return glm::normalize(Vec2{c == 0 ? -1.f : c == C - 1 ? 1.f : 0.f,
                               r == 0 ? -1.f : r == R - 1 ? 1.f : 0.f});
  };
  // Each side leaves out its last corner, which the next side starts with, so no sample is listed
  // twice. A grid of 5 by 4 gives 14 entries.
  for (int c = 0; c < C - 1; ++c) ring.push_back({static_cast<std::uint32_t>(c), out(c, 0)});
  for (int r = 0; r < R - 1; ++r)
    ring.push_back({static_cast<std::uint32_t>(r * C + C - 1), out(C - 1, r)});
  for (int c = C - 1; c > 0; --c)
    ring.push_back({static_cast<std::uint32_t>((R - 1) * C + c), out(c, R - 1)});
  for (int r = R - 1; r > 0; --r)
    ring.push_back({static_cast<std::uint32_t>(r * C), out(0, r)});
  const std::size_t n = ring.size();
  const float rim = style.waterLevel - style.shoreDepth;
  std::vector<std::uint32_t> edge(n), outer(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex inner = m.vertices[ring[i].first];  // a copy: the pushes below may move it
    // A corner's direction has length 1, about 0.707 along each axis. Multiplying by the root of 2
    // moves it a full shore width in both x and z, level with the strips on either side.
    const float diagonal = std::abs(ring[i].second.x) > 0.1f && std::abs(ring[i].second.y) > 0.1f
                               ? 1.41421356f
                               : 1.f;
    const Vec2 at = Vec2{inner.position.x, inner.position.z} +
                    ring[i].second * style.shoreWidth * diagonal;
    // The edge again, in sand where it meets the beach, so the beach does not take the grass.
    edge[i] = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({inner.position, {0, 1, 0}, Vec4{style.sand, 1}});
    outer[i] = static_cast<std::uint32_t>(m.vertices.size());
    // The outer edge lies at the rim or lower, so the beach falls outward even from ground already
    // under water. With water at 0 and a depth of 2, an edge at 3 goes down to -2 and one at -1 to
    // -3.
    m.vertices.push_back({{at.x, std::min(rim, inner.position.y - style.shoreDepth), at.y},
                          {0, 1, 0},
                          Vec4{style.wetSand, 1}});
  }
  auto upward = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position,
               pc = m.vertices[c].position;
    // The sign of the cross product tells which way the triangle faces, and two corners are
    // swapped if it looks down.
    if (glm::cross(pb - pa, pc - pa).y >= 0)
      m.indices.insert(m.indices.end(), {a, b, c});
    else
      m.indices.insert(m.indices.end(), {a, c, b});
  };
  for (std::size_t i = 0; i < n; ++i) {
    // The last edge sample joins the first, closing the beach all round.
    const std::size_t j = (i + 1) % n;
    upward(edge[i], outer[i], edge[j]);
    upward(edge[j], outer[i], outer[j]);
  }
}

}  // namespace

MeshData MakeTerrain(const HeightGrid& grid, const TerrainStyle& style) {
  MeshData m;
  // An invalid grid gives an empty mesh, which callers have to expect.
  if (!grid.valid()) return m;
  m.vertices.reserve(static_cast<std::size_t>(grid.columns) * grid.rows);
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c) {
      const float h = grid.At(c, r);
      const Vec3 n = grid.Normal(c, r);
      // Low-frequency patches plus a little per-sample grain.
      const float variation = 0.7f * Hash01(c / 6, r / 6) + 0.3f * Hash01(c, r);
      const Vec3 colour = TerrainColor(style, h, 1 - n.y, variation);
      m.vertices.push_back({{grid.origin.x + static_cast<float>(c) * grid.cellSize.x, h,
                             grid.origin.y + static_cast<float>(r) * grid.cellSize.y},
                            n,
                            Vec4{colour, 1}});
    }
  for (int r = 0; r + 1 < grid.rows; ++r)
    for (int c = 0; c + 1 < grid.columns; ++c) {
      const std::uint32_t a = r * grid.columns + c, b = a + 1, d = a + grid.columns, e = d + 1;
      // These two triangles share the edge from b to d, the diagonal that Sample tests with tx +
      // tz. Changing the split here means changing it there.
      AddTriangle(m, a, d, b);
      AddTriangle(m, b, d, e);
    }
  // The shore comes last because it finds the edge samples by row and column, which holds only
  // while the grid's vertices start at index 0.
  if (style.shoreWidth > 0) AddShore(grid, style, m);
  return m;
}

}  // namespace rts::client
