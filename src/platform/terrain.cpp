// The ground height field.
//
// Generation is a pure function of the designer fields: value noise hashed from `seed` (no draw
// from the match's random stream, so loading a map never shifts the match's numbers), then hills,
// plateaus and rivers added in that order. Cliffs are plateau edges steep enough that the
// navigation build's slope limit drops them; water is whatever lies below `waterLevel`.
#include "platform/terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/physics/collider.h"

namespace rts {

// --- HeightField ------------------------------------------------------------------------------

float HeightField::Sample(float localX, float localZ) const {
  if (!valid()) return 0;
  float gx = std::clamp(localX / cellSize.x, 0.f, static_cast<float>(samplesX - 1));
  float gz = std::clamp(localZ / cellSize.y, 0.f, static_cast<float>(samplesZ - 1));
  // The clamped far edge falls on the last sample, which has no cell beyond it, so it is read from
  // the last cell instead and At(x + 1, z) stays in bounds. With 131 samples of 1 m, localX = 130
  // gives x = 129 and fx = 1.
  int x = std::min(static_cast<int>(gx), samplesX - 2);
  int z = std::min(static_cast<int>(gz), samplesZ - 2);
  float fx = gx - x, fz = gz - z;
  // The cell's diagonal is fx + fz = 1. On the near side the plane is anchored at h00, on the far
  // side at h11; both give the same height on the diagonal. With h00 = 0, h10 = 2, h01 = 4 and h11
  // = 10, the point (0.75, 0.75) is 10 - 0.25 * 6 - 0.25 * 8 = 6.5.
  if (fx + fz <= 1.f) {
    float h00 = At(x, z);
    return h00 + fx * (At(x + 1, z) - h00) + fz * (At(x, z + 1) - h00);
  }
  float h11 = At(x + 1, z + 1);
  return h11 + (1 - fx) * (At(x, z + 1) - h11) + (1 - fz) * (At(x + 1, z) - h11);
}

Vec3 HeightField::Normal(float localX, float localZ) const {
  // Flat up stands in for a missing grid, matching the level 0 that Sample returns.
  if (!valid()) return kUp;
  float gx = std::clamp(localX / cellSize.x, 0.f, static_cast<float>(samplesX - 1));
  float gz = std::clamp(localZ / cellSize.y, 0.f, static_cast<float>(samplesZ - 1));
  int x = std::min(static_cast<int>(gx), samplesX - 2);
  int z = std::min(static_cast<int>(gz), samplesZ - 2);
  float fx = gx - x, fz = gz - z;
  Vec3 n;
  if (fx + fz <= 1.f) {
    // d/dx and d/dz of the lower triangle's plane.
    float dx = (At(x + 1, z) - At(x, z)) / cellSize.x;
    float dz = (At(x, z + 1) - At(x, z)) / cellSize.y;
    // The y of 1 keeps the vector's length at 1 or more, so normalizing never divides by zero and
    // the result points upward.
    n = Vec3(-dx, 1, -dz);
  } else {
    float dx = (At(x + 1, z + 1) - At(x, z + 1)) / cellSize.x;
    float dz = (At(x + 1, z + 1) - At(x + 1, z)) / cellSize.y;
    n = Vec3(-dx, 1, -dz);
  }
  return glm::normalize(n);
}

void HeightField::Triangulate(std::vector<float>& verts, std::vector<int>& tris) const {
  verts.clear();
  tris.clear();
  if (!valid()) return;
  verts.reserve(heights.size() * 3);
  for (int z = 0; z < samplesZ; ++z)
    for (int x = 0; x < samplesX; ++x) {
      verts.push_back(x * cellSize.x);
      verts.push_back(At(x, z));
      verts.push_back(z * cellSize.y);
    }
  tris.reserve(static_cast<std::size_t>(samplesX - 1) * (samplesZ - 1) * 6);
  for (int z = 0; z + 1 < samplesZ; ++z)
    for (int x = 0; x + 1 < samplesX; ++x) {
      // These indices rely on the vertices having been pushed row by row with x fastest. Both
      // triangles share the edge v01 to v10, the diagonal Sample uses, so the mesh and the sampled
      // heights agree. A 3 x 3 grid gives 9 vertices and 8 triangles.
      int v00 = z * samplesX + x, v10 = v00 + 1, v01 = v00 + samplesX, v11 = v01 + 1;
      // Wound so that Recast sees the faces as pointing up.
      tris.insert(tris.end(), {v00, v01, v10});
      tris.insert(tris.end(), {v10, v01, v11});
    }
}

// --- Generation ----------------------------------------------------------------------------------

namespace {

float Hash(int seed, int x, int z) {
  // Mixing is done in unsigned arithmetic so that overflow wraps, and negative seeds or
  // coordinates are well defined.
  std::uint32_t h = static_cast<std::uint32_t>(seed) * 0x9E3779B1u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
  h = (h ^ (h >> 13)) * 0xC2B2AE3Du;
  h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
  h = (h ^ (h >> 16)) * 0x165667B1u;
  h ^= h >> 15;
  // 24 bits fit a float exactly; 0 maps to -1 and 0xFFFFFF to 1.
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2.f - 1.f;
}

float ValueNoise(int seed, float x, float z) {
  float fx = std::floor(x), fz = std::floor(z);
  int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
  float tx = x - fx, tz = z - fz;
  // Smoothstep flattens the blend at both ends, so neighbouring lattice cells join without a
  // crease; 0.25 becomes 0.15625.
  tx = tx * tx * (3 - 2 * tx);
  tz = tz * tz * (3 - 2 * tz);
  float a = Hash(seed, ix, iz), b = Hash(seed, ix + 1, iz);
  float c = Hash(seed, ix, iz + 1), d = Hash(seed, ix + 1, iz + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

float DistanceToPolyline(Vec2 p, const std::vector<Vec2>& pts) {
  // With fewer than two points the loop does not run and this huge distance is returned.
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    Vec2 a = pts[i], ab = pts[i + 1] - a;
    float len2 = glm::dot(ab, ab);
    // Repeated points make a segment of zero length; t = 0 then measures to the point itself
    // instead of dividing by zero.
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    best = std::min(best, glm::length(p - (a + ab * t)));
  }
  return best;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

void Terrain::VisitFields(FieldVisitor& v) {
  v("size", size, Between(1, 900));  // the navigation mesh spans at most 64 x 64 tiles of 14.4 m
  v("resolution", resolution, Between(2, 1025));
  v("baseHeight", baseHeight, Between(-1000, 1000));
  // The count limit is the square of the largest resolution.
  v("heights", heights, Between(-1000, 1000).Count(1025 * 1025));
  v("noiseAmplitude", noiseAmplitude, Between(0, 100));
  v("noiseScale", noiseScale, Above(0));
  v("seed", seed);
  v("hills", hills, Count(64));
  v("plateaus", plateaus, Count(64));
  v("rivers", rivers, Count(16));
  v("hasWater", hasWater);
  v("waterLevel", waterLevel, Between(-1000, 1000));
}

void Terrain::Awake() { Build(); }

void Terrain::Build() const {
  if (built_) return;
  built_ = true;
  // Stamped before the early return below, so given heights get a new stamp just as generated ones
  // do. The clock is shared by all terrains and incremented first, so 0 never marks a built field.
  heightsStamp_ = ++buildClock_;
  const std::string& name = gameObject().name();
  int res = resolution;
  if (res < 2 || res > 1025) {
    res = std::clamp(res, 2, 1025);
    Log::Errorf("[Terrain]: '{}': resolution {} is out of range; expected 2 to 1025, using {}.",
                name, resolution, res);
  }
  Vec2 sz = size;
  // The negated test also catches a size that is not a number.
  if (!(sz.x > 0) || !(sz.y > 0)) {
    Log::Errorf("[Terrain]: '{}': size ({}, {}) must be positive on both axes; using 1 where not.",
                name, sz.x, sz.y);
    if (!(sz.x > 0)) sz.x = 1;
    if (!(sz.y > 0)) sz.y = 1;
  }
  field_.samplesX = field_.samplesZ = res;
  // Samples sit on both borders, so res samples span res - 1 cells: 130 m at 131 samples gives 1
  // m.
  field_.cellSize = Vec2(sz.x / (res - 1), sz.y / (res - 1));
  const std::size_t count = static_cast<std::size_t>(res) * res;
  if (!heights.empty()) {
    if (heights.size() == count) {
      // Given heights are taken as they are: baseHeight, noise, hills, plateaus and rivers are not
      // applied to them.
      field_.heights = heights;
      return;
    }
    Log::Errorf(
        "[Terrain]: '{}': heights has {} values; expected resolution × resolution = {}. "
        "Using the generated ground.",
        name, heights.size(), count);
  }
  for (std::size_t i = 0; i < rivers.size(); ++i)
    if (rivers[i].points.size() < 2)
      Log::Errorf("[Terrain]: '{}': rivers[{}] needs at least two points; it is left out.", name,
                  i);

  field_.heights.assign(count, baseHeight);
  const float scale = noiseScale > 0 ? noiseScale : 1.f;
  for (int z = 0; z < res; ++z)
    for (int x = 0; x < res; ++x) {
      Vec2 p(x * field_.cellSize.x, z * field_.cellSize.y);
      float h = baseHeight;
      if (noiseAmplitude > 0) {
        // Three octaves, weights summing to one, so the amplitude is the largest deviation.
        float n = 0.57f * ValueNoise(seed, p.x / scale, p.y / scale) +
                  0.29f * ValueNoise(seed + 1, p.x * 2 / scale, p.y * 2 / scale) +
                  0.14f * ValueNoise(seed + 2, p.x * 4 / scale, p.y * 4 / scale);
        h += noiseAmplitude * n;
      }
      for (const TerrainHill& hill : hills) {
        if (!(hill.radius > 0)) continue;
        float d = glm::length(p - hill.center);
        // A cosine bell, full at the centre and level at the rim. A hill of radius 10 and height 3
        // adds 1.5 at d = 5. Overlapping hills add up.
        if (d < hill.radius) h += hill.height * (0.5f + 0.5f * std::cos(kPi * d / hill.radius));
      }
      for (const TerrainPlateau& pl : plateaus) {
        Vec2 q = glm::abs(p - pl.center) - pl.size * 0.5f;
        // Negative inside the top face. Taking the larger axis keeps the cliff's outline
        // rectangular: with size 20 and edge 2, a point 11 m from the centre along x is 1 m
        // outside and gets half the height.
        float outside = std::max(q.x, q.y);
        float edge = pl.edge > 0 ? pl.edge : 1e-3f;
        float t = outside <= 0 ? 1.f : std::clamp(1.f - outside / edge, 0.f, 1.f);
        h += pl.height * t;
      }
      for (const TerrainRiver& r : rivers) {
        if (r.points.size() < 2 || !(r.width > 0)) continue;
        float half = r.width * 0.5f;
        // Distance is to the nearest segment of the whole line, so a bend is not cut twice;
        // separate rivers that cross do deepen each other.
        float d = DistanceToPolyline(p, r.points);
        if (d < half) h -= r.depth * (0.5f + 0.5f * std::cos(kPi * d / half));
      }
      field_.heights[static_cast<std::size_t>(z) * res + x] = h;
    }
}

std::uint64_t Terrain::heightsStamp() const {
  // Building first ensures the stamp belongs to the heights a caller would get now.
  Build();
  return heightsStamp_;
}

const HeightField& Terrain::heightField() const {
  Build();
  return field_;
}

float Terrain::SampleHeight(Vec3 p) const {
  Vec3 o = origin();
  // Only the origin's offset is applied; the terrain's rotation and scale play no part.
  return o.y + heightField().Sample(p.x - o.x, p.z - o.z);
}

Vec3 Terrain::GetNormal(Vec3 p) const {
  Vec3 o = origin();
  return heightField().Normal(p.x - o.x, p.z - o.z);
}

bool Terrain::Contains(Vec3 p) const {
  Vec3 o = origin();
  Vec2 s = heightField().size();
  // Both borders count as inside, and p.y is ignored.
  return p.x >= o.x && p.z >= o.z && p.x <= o.x + s.x && p.z <= o.z + s.y;
}

bool Terrain::IsWater(Vec3 p) const {
  // The Contains test matters because Sample extends edge heights outward, which would turn
  // everything beyond a low border into water.
  if (!hasWater || !Contains(p)) return false;
  Vec3 o = origin();
  return heightField().Sample(p.x - o.x, p.z - o.z) < waterLevel;
}

void Terrain::SetHeights(std::vector<float> values) {
  // An empty vector brings back the generated ground; one of the wrong length is logged by Build
  // and also falls back to it.
  heights = std::move(values);
  Rebuild();
}

void Terrain::Rebuild() {
  // Clearing the flag is what makes Build run again; changed designer fields have no effect on a
  // built terrain until then. The collider is refreshed last, once the new heights are in place.
  built_ = false;
  Build();
  if (auto* c = GetComponent<TerrainCollider>()) c->Refresh();
}

}  // namespace rts
