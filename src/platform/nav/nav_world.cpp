// The navigation mesh, its carving obstacles and its crowd.
//
// Build. The input triangles are binned into tiles; each tile is voxelised by Recast (with a
// border so that neighbouring tiles meet), steep triangles are cut out by the slope limit,
// ledges and low spans are filtered, not-walkable volumes are marked and then the walkable area
// is eroded by the agent radius (so static obstacles and cliffs keep agents at a radius), area
// volumes are marked, and the result is split into height layers that the tile cache keeps
// LZ4-compressed. Every tile's polygons are then built from its layers.
//
// Areas. Recast reserves area 0 for "nothing here", so navigation area n (0..15) is stored as
// Detour area n + 1, and a polygon's flags are 1 << n: the default query filter's include flags
// are then exactly an area mask. "Not Walkable" is never stored: it becomes Recast's null area.
//
// Carving. Tile cache obstacles mark the stored layers without erosion, so each obstacle is
// widened here by the build's agent radius. An obstacle may touch at most 8 tiles (the tile
// cache silently ignores the rest), so a large one is split into pieces no wider than a tile,
// each touching at most 2 × 2 tiles. update() rebuilds one tile per call: UpdateObstacles loops
// until the cache is up to date, so a placed building blocks paths from the next update on.
//
// Paths. SetDestination plans the whole path at once (findPath) and hands it to the agent's
// corridor, so hasPath and pathStatus are known when it returns; DetourCrowd would otherwise
// plan over several frames. The corridor keeps only the next 16 polygons: the crowd's steering
// walks the whole corridor every frame to find the next corners, which on open ground means the
// whole path. When an agent nears the end of its window, or after carving took a polygon of its
// corridor away, its path is planned again the same way, a budget of agents per update (those
// about to run out first); until then the crowd's own checks keep it going.
//
// Arrival. The crowd has no stopping distance: an agent counts as arrived when its remaining
// distance is within its stopping distance (at least 5 cm), and then holds where it is. It keeps
// its path (hasPath stays true) until a new destination, ResetPath or Warp, so per-frame
// arrival checks in game code always see it. With autoBraking the speed is capped so that the
// agent can stop at the stopping distance with its acceleration; Detour also slows every agent
// within two radii of the very end.
//
// Priorities. DetourCrowd treats all agents alike. Standing agents (no path, stopped or
// arrived) run without steering, avoidance or separation, and after each update a standing
// agent that was pushed (moved by more than its own velocity) is put back unless one of its
// overlapping neighbours has an avoidance priority at least as important as its own. Moving
// agents then walk around standing ones of higher importance.
#include "platform/nav/nav_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>
#include <lz4.h>

#include "platform/terrain.h"

namespace rts {

namespace {

constexpr int kExpectedLayersPerTile = 4;
constexpr int kMaxPath = 2048;
// An agent's corridor holds the next kCorridorWindow polygons of its path; when fewer than
// kCorridorRefresh are left the path is planned again from where the agent is. Steering looks
// for corners along the whole corridor every frame, so a short corridor keeps that cost flat.
constexpr int kCorridorWindow = 16;
constexpr int kCorridorRefresh = 12;
constexpr float kArriveEpsilon = 0.05f;
constexpr float kVerticalSlack = 1.f;

unsigned char DetourArea(int navArea) {
  if (navArea < 0 || navArea >= NavAreas::kCount || navArea == NavAreas::kNotWalkable)
    return RC_NULL_AREA;
  return static_cast<unsigned char>(navArea + 1);
}

unsigned short IncludeFlags(int areaMask) { return static_cast<unsigned short>(areaMask & 0xFFFF); }

struct LinearAllocator : dtTileCacheAlloc {
  std::vector<unsigned char> buffer;
  std::size_t top = 0;
  std::vector<void*> overflow;
  explicit LinearAllocator(std::size_t cap) : buffer(cap) {}
  ~LinearAllocator() override { reset(); }
  void reset() override {
    top = 0;
    for (void* p : overflow) dtFree(p);
    overflow.clear();
  }
  void* alloc(const size_t size) override {
    std::size_t aligned = (size + 15) & ~std::size_t(15);
    if (top + aligned <= buffer.size()) {
      void* p = buffer.data() + top;
      top += aligned;
      return p;
    }
    void* p = dtAlloc(size, DT_ALLOC_TEMP);
    if (p) overflow.push_back(p);
    return p;
  }
  void free(void*) override {}  // freed all at once by reset()
};

struct Lz4Compressor : dtTileCacheCompressor {
  int maxCompressedSize(const int bufferSize) override { return LZ4_compressBound(bufferSize); }
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxCompressedSize, int* compressedSize) override {
    int n = LZ4_compress_default(reinterpret_cast<const char*>(buffer),
                                 reinterpret_cast<char*>(compressed), bufferSize,
                                 maxCompressedSize);
    if (n <= 0) return DT_FAILURE;
    *compressedSize = n;
    return DT_SUCCESS;
  }
  dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                      unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
    int n = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed),
                                reinterpret_cast<char*>(buffer), compressedSize, maxBufferSize);
    if (n < 0) return DT_FAILURE;
    *bufferSize = n;
    return DT_SUCCESS;
  }
};

struct FlagProcess : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
               unsigned short* polyFlags) override {
    for (int i = 0; i < params->polyCount; ++i) {
      int a = polyAreas[i];
      polyFlags[i] = (a >= 1 && a <= NavAreas::kCount) ? static_cast<unsigned short>(1u << (a - 1)) : 0;
    }
  }
};

Vec3 V(const float* p) { return Vec3(p[0], p[1], p[2]); }

/// Corners of a box turned `yaw` about y, as the tile cache turns its oriented boxes.
void BoxCorners(const NavVolume& v, float* out) {
  float c = std::cos(v.yaw), s = std::sin(v.yaw);
  const float lx[4] = {-v.halfExtents.x, v.halfExtents.x, v.halfExtents.x, -v.halfExtents.x};
  const float lz[4] = {-v.halfExtents.z, -v.halfExtents.z, v.halfExtents.z, v.halfExtents.z};
  for (int i = 0; i < 4; ++i) {
    out[i * 3 + 0] = v.center.x + lx[i] * c + lz[i] * s;
    out[i * 3 + 1] = v.center.y;
    out[i * 3 + 2] = v.center.z - lx[i] * s + lz[i] * c;
  }
}

void VolumeBounds(const NavVolume& v, Vec3& mn, Vec3& mx) {
  if (v.cylinder) {
    mn = Vec3(v.center.x - v.radius, v.center.y, v.center.z - v.radius);
    mx = Vec3(v.center.x + v.radius, v.center.y + v.height, v.center.z + v.radius);
    return;
  }
  float c = std::abs(std::cos(v.yaw)), s = std::abs(std::sin(v.yaw));
  Vec3 e(v.halfExtents.x * c + v.halfExtents.z * s, v.halfExtents.y,
         v.halfExtents.x * s + v.halfExtents.z * c);
  mn = v.center - e;
  mx = v.center + e;
}

void MarkVolume(rcContext& ctx, const NavVolume& v, rcCompactHeightfield& chf) {
  unsigned char area = DetourArea(v.area);
  if (v.cylinder) {
    float pos[3] = {v.center.x, v.center.y, v.center.z};
    rcMarkCylinderArea(&ctx, pos, v.radius, v.height, area, chf);
    return;
  }
  float verts[12];
  BoxCorners(v, verts);
  rcMarkConvexPolyArea(&ctx, verts, 4, v.center.y - v.halfExtents.y, v.center.y + v.halfExtents.y,
                       area, chf);
}

/// Nearest polygon by true distance, over every polygon the search box touches.
struct NearestQuery : dtPolyQuery {
  const dtNavMeshQuery* query;
  Vec3 center;
  dtPolyRef best = 0;
  float bestDist2 = 0;
  Vec3 bestPoint{0, 0, 0};
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float c[3];
      bool over = false;
      float p[3] = {center.x, center.y, center.z};
      if (dtStatusFailed(query->closestPointOnPoly(refs[i], p, c, &over))) continue;
      Vec3 d = V(c) - center;
      float d2 = glm::dot(d, d);
      if (!best || d2 < bestDist2) {
        best = refs[i];
        bestDist2 = d2;
        bestPoint = V(c);
      }
    }
  }
};

}  // namespace

// --- Areas and settings ------------------------------------------------------------------------

int NavAreas::FromName(std::string_view name) {
  if (name == "Walkable") return kWalkable;
  if (name == "Not Walkable") return kNotWalkable;
  if (name == "Jump") return kJump;
  return -1;
}

void NavBuildSettings::Fields(FieldVisitor& v) {
  v("cellSize", cellSize);
  v("cellHeight", cellHeight);
  v("agentRadius", agentRadius);
  v("agentHeight", agentHeight);
  v("agentMaxClimb", agentMaxClimb);
  v("agentMaxSlope", agentMaxSlope);
  v("tileSize", tileSize);
  v("maxSimplificationError", maxSimplificationError);
  v("minRegionSize", minRegionSize);
  v("mergeRegionSize", mergeRegionSize);
  v("maxObstacles", maxObstacles);
  v("maxAgents", maxAgents);
  v("maxAgentRadius", maxAgentRadius);
  v("destinationSearchRadius", destinationSearchRadius);
  v("agentPlacementRadius", agentPlacementRadius);
  v("replansPerUpdate", replansPerUpdate);
}

void NavInputGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c, int area) {
  int base = static_cast<int>(verts.size() / 3);
  for (Vec3 p : {a, b, c}) verts.insert(verts.end(), {p.x, p.y, p.z});
  tris.insert(tris.end(), {base, base + 1, base + 2});
  areas.push_back(area);
}

void NavInputGeometry::AddHeightField(const HeightField& field, Vec3 origin, bool hasWater,
                                      float waterLevel, int waterArea) {
  std::vector<float> v;
  std::vector<int> t;
  field.Triangulate(v, t);
  int base = static_cast<int>(verts.size() / 3);
  for (std::size_t i = 0; i < v.size(); i += 3) {
    verts.push_back(v[i] + origin.x);
    verts.push_back(v[i + 1] + origin.y);
    verts.push_back(v[i + 2] + origin.z);
  }
  for (std::size_t i = 0; i < t.size(); i += 3) {
    tris.insert(tris.end(), {t[i] + base, t[i + 1] + base, t[i + 2] + base});
    int area = NavAreas::kWalkable;
    if (hasWater) {
      bool below = true;
      for (int k = 0; k < 3; ++k) below = below && (v[t[i + k] * 3 + 1] + origin.y < waterLevel);
      if (below) area = waterArea;
    }
    areas.push_back(area);
  }
}

// --- Internal records ------------------------------------------------------------------------------

struct NavWorld::CacheParts {
  LinearAllocator alloc{2 * 1024 * 1024};
  Lz4Compressor compressor;
  FlagProcess process;
};

struct NavWorld::Obstacle {
  std::vector<dtObstacleRef> pieces;
};

struct NavWorld::Agent {
  NavAgentConfig cfg;
  int crowd = -1;
  Vec3 offPosition{0, 0, 0};
  bool stopped = false;
  bool hasPath = false;
  bool arrived = false;
  bool replan = false;
  bool truncated = false;  ///< the corridor holds only the start of the path
  std::vector<dtPolyRef> rest;  ///< the path beyond the corridor's last polygon
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  Vec3 destination{0, 0, 0};  ///< refined for callers
  Vec3 goal{0, 0, 0};         ///< the same point in the mesh's own heights
  Vec3 requested{0, 0, 0};
  int filter = 0;
  float lastRemaining = 0;
  float press = 1;  ///< speed share while pressing into agents ahead (see Update)
  Vec3 prePos{0, 0, 0};
  dtPolyRef preRef = 0;
};

NavWorld::NavWorld() {
  for (float& c : areaCost_) c = 1.f;
}

NavWorld::~NavWorld() {
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeTileCache(tileCache_);
  dtFreeNavMesh(navMesh_);
}

int NavWorld::polygonCount() const {
  if (!navMesh_) return 0;
  int n = 0;
  const dtNavMesh* nm = navMesh_;
  for (int i = 0; i < nm->getMaxTiles(); ++i) {
    const dtMeshTile* t = nm->getTile(i);
    if (t && t->header) n += t->header->polyCount;
  }
  return n;
}

// --- Build --------------------------------------------------------------------------------------------

bool NavWorld::Build(const NavInputGeometry& geo, const NavBuildSettings& s) {
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeTileCache(tileCache_);
  dtFreeNavMesh(navMesh_);
  crowd_ = nullptr;
  query_ = nullptr;
  tileCache_ = nullptr;
  navMesh_ = nullptr;
  agents_.clear();
  freeAgents_.clear();
  liveAgents_ = 0;
  obstacles_.clear();
  freeObstacles_.clear();
  filterMasks_.clear();
  obstacleChanges_ = meshChanged_ = false;
  error_.clear();
  settings_ = s;

  auto fail = [this](std::string why) {
    error_ = std::move(why);
    dtFreeNavMeshQuery(query_);
    dtFreeTileCache(tileCache_);
    dtFreeNavMesh(navMesh_);
    query_ = nullptr;
    tileCache_ = nullptr;
    navMesh_ = nullptr;
    return false;
  };
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 ||
      s.agentMaxClimb < 0)
    return fail("cell sizes and agent height must be positive, radius and climb not negative");
  if (s.tileSize < 16 || s.tileSize > 128) return fail("tileSize must be 16 to 128 voxels");
  const int ntris = static_cast<int>(geo.tris.size() / 3);
  const int nverts = static_cast<int>(geo.verts.size() / 3);
  if (ntris == 0 || geo.areas.size() != static_cast<std::size_t>(ntris))
    return fail("no triangles to build from");

  float bmin[3] = {geo.verts[0], geo.verts[1], geo.verts[2]};
  float bmax[3] = {bmin[0], bmin[1], bmin[2]};
  for (int i = 1; i < nverts; ++i) {
    dtVmin(bmin, &geo.verts[i * 3]);
    dtVmax(bmax, &geo.verts[i * 3]);
  }
  bmin[1] -= 1.f;
  bmax[1] += s.agentHeight + 1.f;

  int gw = 0, gh = 0;
  rcCalcGridSize(bmin, bmax, s.cellSize, &gw, &gh);
  const int ts = s.tileSize;
  const int tw = (gw + ts - 1) / ts, th = (gh + ts - 1) / ts;
  const float tcs = ts * s.cellSize;
  int tileBits = 0;
  while ((1 << tileBits) < tw * th * kExpectedLayersPerTile) ++tileBits;
  if (tileBits > 14) return fail("the map needs more tiles than the mesh can address; raise tileSize");
  const int polyBits = 22 - tileBits;

  parts_ = std::make_unique<CacheParts>();
  dtTileCacheParams tcp{};
  dtVcopy(tcp.orig, bmin);
  tcp.cs = s.cellSize;
  tcp.ch = s.cellHeight;
  tcp.width = ts;
  tcp.height = ts;
  tcp.walkableHeight = s.agentHeight;
  tcp.walkableRadius = s.agentRadius;
  tcp.walkableClimb = s.agentMaxClimb;
  tcp.maxSimplificationError = s.maxSimplificationError;
  tcp.maxTiles = tw * th * kExpectedLayersPerTile;
  tcp.maxObstacles = std::max(1, s.maxObstacles);
  tileCache_ = dtAllocTileCache();
  if (!tileCache_ ||
      dtStatusFailed(tileCache_->init(&tcp, &parts_->alloc, &parts_->compressor, &parts_->process)))
    return fail("could not set up the tile cache");

  dtNavMeshParams np{};
  dtVcopy(np.orig, bmin);
  np.tileWidth = tcs;
  np.tileHeight = tcs;
  np.maxTiles = 1 << tileBits;
  np.maxPolys = 1 << polyBits;
  navMesh_ = dtAllocNavMesh();
  if (!navMesh_ || dtStatusFailed(navMesh_->init(&np))) return fail("could not set up the mesh");
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(navMesh_, 4096))) return fail("could not set up queries");

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.f, 90.f);
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(12.f / s.cellSize);
  cfg.maxSimplificationError = s.maxSimplificationError;
  cfg.minRegionArea = s.minRegionSize * s.minRegionSize;
  cfg.mergeRegionArea = s.mergeRegionSize * s.mergeRegionSize;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = ts;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = ts + cfg.borderSize * 2;
  cfg.height = ts + cfg.borderSize * 2;
  if (cfg.width > 255) return fail("tileSize plus the border must stay under 256 voxels");

  // Bin triangles by the tiles (with border) their bounds touch.
  const float border = cfg.borderSize * s.cellSize;
  std::vector<std::vector<int>> binned(static_cast<std::size_t>(tw) * th);
  for (int t = 0; t < ntris; ++t) {
    float mnx = 1e30f, mnz = 1e30f, mxx = -1e30f, mxz = -1e30f;
    for (int k = 0; k < 3; ++k) {
      const float* v = &geo.verts[geo.tris[t * 3 + k] * 3];
      mnx = std::min(mnx, v[0]);
      mxx = std::max(mxx, v[0]);
      mnz = std::min(mnz, v[2]);
      mxz = std::max(mxz, v[2]);
    }
    int x0 = std::max(0, static_cast<int>(std::floor((mnx - border - bmin[0]) / tcs)));
    int x1 = std::min(tw - 1, static_cast<int>(std::floor((mxx + border - bmin[0]) / tcs)));
    int z0 = std::max(0, static_cast<int>(std::floor((mnz - border - bmin[2]) / tcs)));
    int z1 = std::min(th - 1, static_cast<int>(std::floor((mxz + border - bmin[2]) / tcs)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) binned[static_cast<std::size_t>(z) * tw + x].push_back(t);
  }

  rcContext ctx(false);
  std::vector<int> tileTris;
  std::vector<unsigned char> tileAreas;
  for (int ty = 0; ty < th; ++ty)
    for (int tx = 0; tx < tw; ++tx) {
      const std::vector<int>& list = binned[static_cast<std::size_t>(ty) * tw + tx];
      if (list.empty()) continue;
      float tbmin[3] = {bmin[0] + tx * tcs - border, bmin[1], bmin[2] + ty * tcs - border};
      float tbmax[3] = {bmin[0] + (tx + 1) * tcs + border, bmax[1],
                        bmin[2] + (ty + 1) * tcs + border};
      tileTris.clear();
      tileAreas.clear();
      for (int t : list) {
        tileTris.insert(tileTris.end(), {geo.tris[t * 3], geo.tris[t * 3 + 1], geo.tris[t * 3 + 2]});
        tileAreas.push_back(DetourArea(geo.areas[t]));
      }
      const int nt = static_cast<int>(list.size());
      rcHeightfield* solid = rcAllocHeightfield();
      if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, tbmin, tbmax, cfg.cs,
                                         cfg.ch)) {
        rcFreeHeightField(solid);
        return fail("out of memory voxelising a tile");
      }
      rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.verts.data(), nverts,
                                 tileTris.data(), nt, tileAreas.data());
      rcRasterizeTriangles(&ctx, geo.verts.data(), nverts, tileTris.data(), tileAreas.data(), nt,
                           *solid, cfg.walkableClimb);
      rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
      rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
      rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
      rcCompactHeightfield* chf = rcAllocCompactHeightfield();
      bool ok = chf && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                 *solid, *chf);
      rcFreeHeightField(solid);
      if (!ok) {
        rcFreeCompactHeightfield(chf);
        return fail("out of memory compacting a tile");
      }
      auto overlaps = [&](const NavVolume& v) {
        Vec3 mn, mx;
        VolumeBounds(v, mn, mx);
        return mn.x <= tbmax[0] && mx.x >= tbmin[0] && mn.z <= tbmax[2] && mx.z >= tbmin[2];
      };
      for (const NavVolume& v : geo.volumes)
        if (v.area == NavAreas::kNotWalkable && overlaps(v)) MarkVolume(ctx, v, *chf);
      rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
      for (const NavVolume& v : geo.volumes)
        if (v.area != NavAreas::kNotWalkable && overlaps(v)) MarkVolume(ctx, v, *chf);

      rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
      ok = lset && rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset);
      rcFreeCompactHeightfield(chf);
      if (!ok) {
        rcFreeHeightfieldLayerSet(lset);
        return fail("could not split a tile into layers");
      }
      for (int i = 0; i < std::min(lset->nlayers, 255); ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&parts_->compressor, &header, layer.heights,
                                                 layer.areas, layer.cons, &data, &dataSize)))
          continue;
        if (dtStatusFailed(tileCache_->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
          dtFree(data);
      }
      rcFreeHeightfieldLayerSet(lset);
    }
  for (int ty = 0; ty < th; ++ty)
    for (int tx = 0; tx < tw; ++tx) tileCache_->buildNavMeshTilesAt(tx, ty, navMesh_);

  if (!InitCrowd(std::max(1, s.maxAgents))) return fail("could not set up the crowd");
  return true;
}

// --- Filters and queries ----------------------------------------------------------------------------

void NavWorld::FillFilter(dtQueryFilter& f, int areaMask) const {
  f.setIncludeFlags(IncludeFlags(areaMask));
  f.setExcludeFlags(0);
  for (int a = 0; a < NavAreas::kCount; ++a) f.setAreaCost(a + 1, areaCost_[a]);
}

int NavWorld::FilterFor(int areaMask) {
  unsigned short flags = IncludeFlags(areaMask);
  for (std::size_t i = 0; i < filterMasks_.size(); ++i)
    if (IncludeFlags(filterMasks_[i]) == flags) return static_cast<int>(i);
  if (filterMasks_.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
    // More distinct masks than the crowd has filters: share the nearest superset, else all.
    for (std::size_t i = 0; i < filterMasks_.size(); ++i)
      if ((IncludeFlags(filterMasks_[i]) & flags) == flags) return static_cast<int>(i);
    return 0;
  }
  filterMasks_.push_back(areaMask);
  int slot = static_cast<int>(filterMasks_.size() - 1);
  if (crowd_) FillFilter(*crowd_->getEditableFilter(slot), areaMask);
  return slot;
}

void NavWorld::SetAreaCost(int area, float cost) {
  if (area < 0 || area >= NavAreas::kCount || !(cost >= 1.f)) return;  // Detour needs cost >= 1
  areaCost_[area] = cost;
  if (crowd_)
    for (std::size_t i = 0; i < filterMasks_.size(); ++i)
      crowd_->getEditableFilter(static_cast<int>(i))->setAreaCost(area + 1, cost);
}

float NavWorld::AreaCost(int area) const {
  return (area >= 0 && area < NavAreas::kCount) ? areaCost_[area] : 1.f;
}

Vec3 NavWorld::Refine(Vec3 p) const {
  float y = p.y;
  if (heightSampler_ && heightSampler_(p.x, p.z, y)) p.y = y;
  return p;
}

bool NavWorld::SamplePosition(Vec3 p, float maxDistance, int areaMask, Vec3* out) const {
  if (!query_ || !(maxDistance >= 0)) return false;
  dtQueryFilter f;
  FillFilter(f, areaMask);
  // The mesh lies up to a voxel or so off the ground it was built from: search a little higher
  // and lower, then judge by the (refined) distance.
  float d = std::max(maxDistance, 1e-3f);
  float ext[3] = {d, d + kVerticalSlack, d};
  float c[3] = {p.x, p.y, p.z};
  NearestQuery q;
  q.query = query_;
  q.center = p;
  query_->queryPolygons(c, ext, &f, &q);
  if (!q.best) return false;
  Vec3 r = Refine(q.bestPoint);
  if (glm::length(r - p) > maxDistance) return false;
  if (out) *out = r;
  return true;
}

NavMeshPathStatus NavWorld::CalculatePath(Vec3 from, Vec3 to, int areaMask,
                                          std::vector<Vec3>* corners) const {
  if (corners) corners->clear();
  if (!query_) return NavMeshPathStatus::PathInvalid;
  dtQueryFilter f;
  FillFilter(f, areaMask);
  float pr = settings_.agentPlacementRadius, dr = settings_.destinationSearchRadius;
  float sext[3] = {pr, pr, pr}, eext[3] = {dr, dr, dr};
  float sp[3] = {from.x, from.y, from.z}, ep[3] = {to.x, to.y, to.z};
  dtPolyRef sref = 0, eref = 0;
  float snear[3], enear[3];
  query_->findNearestPoly(sp, sext, &f, &sref, snear);
  query_->findNearestPoly(ep, eext, &f, &eref, enear);
  if (!sref || !eref) return NavMeshPathStatus::PathInvalid;
  std::vector<dtPolyRef> path(kMaxPath);
  int n = 0;
  dtStatus st = query_->findPath(sref, eref, snear, enear, &f, path.data(), &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return NavMeshPathStatus::PathInvalid;
  bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || path[n - 1] != eref;
  if (partial) query_->closestPointOnPoly(path[n - 1], enear, enear, nullptr);
  if (corners) {
    std::vector<float> pts(kMaxPath * 3);
    int np = 0;
    query_->findStraightPath(snear, enear, path.data(), n, pts.data(), nullptr, nullptr, &np,
                             kMaxPath);
    for (int i = 0; i < np; ++i) corners->push_back(Refine(V(&pts[i * 3])));
  }
  return partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

// --- Obstacles ---------------------------------------------------------------------------------------

NavWorld::ObstacleId NavWorld::AddBoxObstacle(Vec3 center, Vec3 half, float yaw) {
  if (!tileCache_) return -1;
  const float r = settings_.agentRadius;
  half = Vec3(half.x + r, half.y + settings_.agentHeight, half.z + r);
  // Split into pieces whose bounds fit within a tile.
  const float limit = settings_.tileSize * settings_.cellSize * 0.5f;
  const float c = std::abs(std::cos(yaw)), s = std::abs(std::sin(yaw));
  int nx = 1, nz = 1;
  for (int guard = 0; guard < 64; ++guard) {
    float px = half.x / nx, pz = half.z / nz;
    if (px * c + pz * s <= limit && px * s + pz * c <= limit) break;
    if (px >= pz) ++nx;
    else ++nz;
  }
  auto ob = std::make_unique<Obstacle>();
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  Vec3 piece(half.x / nx, half.y, half.z / nz);
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      float lx = -half.x + piece.x * (2 * i + 1), lz = -half.z + piece.z * (2 * k + 1);
      float pc[3] = {center.x + lx * cy + lz * sy, center.y, center.z - lx * sy + lz * cy};
      float ph[3] = {piece.x, piece.y, piece.z};
      dtObstacleRef ref = 0;
      dtStatus st = tileCache_->addBoxObstacle(pc, ph, yaw, &ref);
      if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        UpdateObstacles();  // the request queue is full: drain it and try again
        st = tileCache_->addBoxObstacle(pc, ph, yaw, &ref);
      }
      if (dtStatusFailed(st)) {
        for (dtObstacleRef p : ob->pieces) tileCache_->removeObstacle(p);
        return -1;
      }
      ob->pieces.push_back(ref);
    }
  obstacleChanges_ = true;
  int id;
  if (!freeObstacles_.empty()) {
    id = freeObstacles_.back();
    freeObstacles_.pop_back();
    obstacles_[id] = std::move(ob);
  } else {
    id = static_cast<int>(obstacles_.size());
    obstacles_.push_back(std::move(ob));
  }
  return id;
}

NavWorld::ObstacleId NavWorld::AddCylinderObstacle(Vec3 base, float radius, float height) {
  if (!tileCache_) return -1;
  const float r = radius + settings_.agentRadius;
  const float limit = settings_.tileSize * settings_.cellSize * 0.5f;
  if (r > limit) {
    // Wider than a tile: the bounding square, in pieces (blocks the corners too).
    return AddBoxObstacle(base + Vec3(0, height * 0.5f, 0),
                          Vec3(radius, height * 0.5f, radius), 0);
  }
  float p[3] = {base.x, base.y - settings_.agentMaxClimb, base.z};
  dtObstacleRef ref = 0;
  float h = height + settings_.agentHeight + settings_.agentMaxClimb;
  dtStatus st = tileCache_->addObstacle(p, r, h, &ref);
  if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
    UpdateObstacles();
    st = tileCache_->addObstacle(p, r, h, &ref);
  }
  if (dtStatusFailed(st)) return -1;
  auto ob = std::make_unique<Obstacle>();
  ob->pieces.push_back(ref);
  obstacleChanges_ = true;
  int id;
  if (!freeObstacles_.empty()) {
    id = freeObstacles_.back();
    freeObstacles_.pop_back();
    obstacles_[id] = std::move(ob);
  } else {
    id = static_cast<int>(obstacles_.size());
    obstacles_.push_back(std::move(ob));
  }
  return id;
}

void NavWorld::RemoveObstacle(ObstacleId id) {
  if (!tileCache_ || id < 0 || id >= static_cast<int>(obstacles_.size()) || !obstacles_[id]) return;
  for (dtObstacleRef p : obstacles_[id]->pieces) {
    dtStatus st = tileCache_->removeObstacle(p);
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
      UpdateObstacles();
      tileCache_->removeObstacle(p);
    }
  }
  obstacles_[id].reset();
  freeObstacles_.push_back(id);
  obstacleChanges_ = true;
}

int NavWorld::obstacleCount() const {
  int n = 0;
  for (auto& o : obstacles_)
    if (o) ++n;
  return n;
}

bool NavWorld::UpdateObstacles() {
  if (!tileCache_ || !obstacleChanges_) return false;
  bool upToDate = false;
  for (int guard = 0; !upToDate && guard < 100000; ++guard)
    tileCache_->update(0, navMesh_, &upToDate);
  obstacleChanges_ = false;
  meshChanged_ = true;
  return true;
}

// --- Agents ------------------------------------------------------------------------------------------

bool NavWorld::InitCrowd(int capacity) {
  dtCrowd* crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(capacity, std::max(0.1f, settings_.maxAgentRadius), navMesh_)) {
    dtFreeCrowd(crowd);
    return false;
  }
  // Quality presets, from coarse to fine: (divisions, rings, depth) of the adaptive sampling.
  const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = presets[i][0];
    p.adaptiveRings = presets[i][1];
    p.adaptiveDepth = presets[i][2];
    crowd->setObstacleAvoidanceParams(i, &p);
  }
  dtFreeCrowd(crowd_);
  crowd_ = crowd;
  crowdCapacity_ = capacity;
  if (filterMasks_.empty()) filterMasks_.push_back(NavAreas::kAllAreas);
  for (std::size_t i = 0; i < filterMasks_.size(); ++i)
    FillFilter(*crowd_->getEditableFilter(static_cast<int>(i)), filterMasks_[i]);
  return true;
}

void NavWorld::GrowCrowd() {
  // Re-add every agent to a crowd twice the size; paths are planned again.
  struct Saved {
    Agent* a;
    Vec3 pos, vel;
  };
  std::vector<Saved> saved;
  for (auto& up : agents_) {
    Agent* a = up.get();
    if (!a || a->crowd < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowd);
    saved.push_back({a, V(ag->npos), V(ag->vel)});
    a->crowd = -1;
  }
  if (!InitCrowd(crowdCapacity_ * 2)) return;
  for (Saved& s : saved) {
    Place(*s.a, s.pos);
    if (s.a->crowd >= 0) {
      dtVcopy(crowd_->getEditableAgent(s.a->crowd)->vel, &s.vel.x);
      if (s.a->hasPath && !s.a->arrived) PlanPath(*s.a, s.a->requested, true);
    }
  }
}

NavWorld::Agent* NavWorld::GetAgent(AgentId id) {
  if (id < 0 || id >= static_cast<int>(agents_.size())) return nullptr;
  return agents_[id].get();
}
const NavWorld::Agent* NavWorld::GetAgent(AgentId id) const {
  return const_cast<NavWorld*>(this)->GetAgent(id);
}

void NavWorld::ApplyParams(Agent& a, float remaining) {
  if (a.crowd < 0) return;
  const NavAgentConfig& c = a.cfg;
  dtCrowdAgentParams p{};
  p.radius = std::max(0.01f, c.radius);
  p.height = std::max(0.01f, c.height);
  p.maxAcceleration = std::max(0.f, c.acceleration);
  const bool moving = a.hasPath && !a.arrived && !a.stopped;
  float speed = std::max(0.f, c.speed);
  if (moving && c.autoBraking) {
    float room = std::max(0.f, remaining - c.stoppingDistance);
    speed = std::min(speed, std::sqrt(2.f * std::max(p.maxAcceleration, 1e-3f) * room) + 0.05f);
  }
  p.maxSpeed = moving ? speed * a.press : 0.f;
  p.collisionQueryRange = p.radius * 4.f;
  p.pathOptimizationRange = p.radius * 30.f;
  p.separationWeight = 2.f;
  int quality = static_cast<int>(c.avoidance) - 1;
  p.updateFlags = 0;
  if (moving) {
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_TOPO;
    // Avoidance steers clear of the mesh's edges as well as of agents; within a few radii of the
    // goal it would keep the agent off a goal that lies on an edge, so it goes straight there.
    if (quality >= 0 && remaining > p.radius * 3) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  }
  p.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(quality, 0, 3));
  p.queryFilterType = static_cast<unsigned char>(a.filter);
  p.userData = &a;
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowd);
  const dtCrowdAgentParams& q = ag->params;
  if (q.radius != p.radius || q.height != p.height || q.maxAcceleration != p.maxAcceleration ||
      q.maxSpeed != p.maxSpeed || q.collisionQueryRange != p.collisionQueryRange ||
      q.pathOptimizationRange != p.pathOptimizationRange ||
      q.separationWeight != p.separationWeight || q.updateFlags != p.updateFlags ||
      q.obstacleAvoidanceType != p.obstacleAvoidanceType ||
      q.queryFilterType != p.queryFilterType || q.userData != p.userData)
    crowd_->updateAgentParameters(a.crowd, &p);
}

bool NavWorld::Place(Agent& a, Vec3 position) {
  if (!crowd_) return false;
  dtQueryFilter* f = crowd_->getEditableFilter(a.filter);
  float r = std::max(settings_.agentPlacementRadius, a.cfg.radius * 2);
  float ext[3] = {r, r, r};
  float p[3] = {position.x, position.y, position.z};
  dtPolyRef ref = 0;
  float nearest[3];
  query_->findNearestPoly(p, ext, f, &ref, nearest);
  if (!ref) return false;
  dtCrowdAgentParams params{};
  params.radius = a.cfg.radius;
  params.height = a.cfg.height;
  params.collisionQueryRange = a.cfg.radius * 4;
  params.pathOptimizationRange = a.cfg.radius * 30;
  params.queryFilterType = static_cast<unsigned char>(a.filter);
  params.userData = &a;
  int idx = crowd_->addAgent(nearest, &params);
  if (idx < 0) {
    GrowCrowd();
    idx = crowd_->addAgent(nearest, &params);
    if (idx < 0) return false;
  }
  // addAgent searches with its own (smaller) box; the point is on the mesh, so set it exactly.
  dtCrowdAgent* ag = crowd_->getEditableAgent(idx);
  ag->corridor.reset(ref, nearest);
  dtVcopy(ag->npos, nearest);
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  a.crowd = idx;
  a.hasPath = a.arrived = false;
  ApplyParams(a, 0);
  return true;
}

NavWorld::AgentId NavWorld::AddAgent(Vec3 position, const NavAgentConfig& config) {
  int id;
  if (!freeAgents_.empty()) {
    id = freeAgents_.back();
    freeAgents_.pop_back();
  } else {
    id = static_cast<int>(agents_.size());
    agents_.emplace_back();
  }
  agents_[id] = std::make_unique<Agent>();
  Agent& a = *agents_[id];
  a.cfg = config;
  a.offPosition = position;
  a.filter = FilterFor(config.areaMask);
  ++liveAgents_;
  Place(a, position);
  return id;
}

void NavWorld::RemoveAgent(AgentId id) {
  Agent* a = GetAgent(id);
  if (!a) return;
  if (a->crowd >= 0 && crowd_) crowd_->removeAgent(a->crowd);
  agents_[id].reset();
  freeAgents_.push_back(id);
  --liveAgents_;
}

void NavWorld::SetAgentConfig(AgentId id, const NavAgentConfig& config) {
  Agent* a = GetAgent(id);
  if (!a) return;
  bool maskChanged = IncludeFlags(a->cfg.areaMask) != IncludeFlags(config.areaMask);
  a->cfg = config;
  if (maskChanged) a->filter = FilterFor(config.areaMask);
  ApplyParams(*a, a->lastRemaining);
}

const NavAgentConfig& NavWorld::agentConfig(AgentId id) const {
  static const NavAgentConfig kNone;
  const Agent* a = GetAgent(id);
  return a ? a->cfg : kNone;
}

bool NavWorld::PlanPath(Agent& a, Vec3 target, bool keepRequested) {
  if (!keepRequested) a.requested = target;
  a.replan = false;
  if (a.crowd < 0) {
    a.hasPath = false;
    a.status = NavMeshPathStatus::PathInvalid;
    return false;
  }
  dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowd);
  const dtQueryFilter* f = crowd_->getFilter(a.filter);
  float dr = std::max(settings_.destinationSearchRadius, a.cfg.radius);
  float ext[3] = {dr, dr, dr};
  float tp[3] = {target.x, target.y, target.z};
  dtPolyRef endRef = 0;
  float endPos[3];
  query_->findNearestPoly(tp, ext, f, &endRef, endPos);
  dtPolyRef startRef = ag->corridor.getFirstPoly();
  if (!endRef || !startRef) {
    crowd_->resetMoveTarget(a.crowd);
    a.hasPath = false;
    a.arrived = false;
    a.status = NavMeshPathStatus::PathInvalid;
    ApplyParams(a, 0);
    return false;
  }
  static thread_local std::vector<dtPolyRef> path(kMaxPath);
  int n = 0;
  dtStatus st = query_->findPath(startRef, endRef, ag->npos, endPos, f, path.data(), &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) {
    crowd_->resetMoveTarget(a.crowd);
    a.hasPath = false;
    a.arrived = false;
    a.status = NavMeshPathStatus::PathInvalid;
    ApplyParams(a, 0);
    return true;
  }
  const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || path[n - 1] != endRef;
  if (partial) query_->closestPointOnPoly(path[n - 1], endPos, endPos, nullptr);
  const int kept = std::min(n, kCorridorWindow);
  a.truncated = kept < n;
  a.rest.assign(path.begin() + kept, path.begin() + n);
  ag->corridor.setCorridor(endPos, path.data(), kept);
  ag->boundary.reset();
  ag->partial = partial;
  ag->targetRef = a.truncated ? endRef : path[n - 1];
  dtVcopy(ag->targetPos, endPos);
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->topologyOptTime = 0;
  a.hasPath = true;
  a.arrived = false;
  a.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  a.goal = V(endPos);
  a.destination = Refine(a.goal);
  a.lastRemaining = dtVdist(ag->npos, endPos);
  ApplyParams(a, a.lastRemaining);
  return true;
}

bool NavWorld::SetDestination(AgentId id, Vec3 target) {
  Agent* a = GetAgent(id);
  if (!a) return false;
  return PlanPath(*a, target, false) && a->hasPath;
}

void NavWorld::ResetPath(AgentId id) {
  Agent* a = GetAgent(id);
  if (!a) return;
  if (a->crowd >= 0) crowd_->resetMoveTarget(a->crowd);
  a->hasPath = a->arrived = a->replan = false;
  ApplyParams(*a, 0);
}

void NavWorld::SetStopped(AgentId id, bool stopped) {
  Agent* a = GetAgent(id);
  if (!a || a->stopped == stopped) return;
  a->stopped = stopped;
  ApplyParams(*a, a->lastRemaining);
}

bool NavWorld::isStopped(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a && a->stopped;
}

bool NavWorld::Warp(AgentId id, Vec3 position) {
  Agent* a = GetAgent(id);
  if (!a || !crowd_) return false;
  a->hasPath = a->arrived = a->replan = false;
  a->status = NavMeshPathStatus::PathInvalid;
  if (a->crowd < 0) {
    a->offPosition = position;
    return Place(*a, position);
  }
  float r = std::max(settings_.agentPlacementRadius, a->cfg.radius * 2);
  float ext[3] = {r, r, r};
  float p[3] = {position.x, position.y, position.z};
  dtPolyRef ref = 0;
  float nearest[3];
  query_->findNearestPoly(p, ext, crowd_->getFilter(a->filter), &ref, nearest);
  if (!ref) return false;
  crowd_->resetMoveTarget(a->crowd);
  dtCrowdAgent* ag = crowd_->getEditableAgent(a->crowd);
  ag->corridor.reset(ref, nearest);
  ag->boundary.reset();
  dtVcopy(ag->npos, nearest);
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  ag->nneis = 0;
  ag->ncorners = 0;
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  ApplyParams(*a, 0);
  return true;
}

bool NavWorld::isOnMesh(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a && a->crowd >= 0 &&
         crowd_->getAgent(a->crowd)->state != DT_CROWDAGENT_STATE_INVALID;
}

Vec3 NavWorld::position(AgentId id) const {
  const Agent* a = GetAgent(id);
  if (!a) return Vec3(0);
  if (a->crowd < 0) return a->offPosition;
  return Refine(V(crowd_->getAgent(a->crowd)->npos));
}

Vec3 NavWorld::velocity(AgentId id) const {
  const Agent* a = GetAgent(id);
  if (!a || a->crowd < 0) return Vec3(0);
  return V(crowd_->getAgent(a->crowd)->vel);
}

Vec3 NavWorld::desiredVelocity(AgentId id) const {
  const Agent* a = GetAgent(id);
  if (!a || a->crowd < 0) return Vec3(0);
  return V(crowd_->getAgent(a->crowd)->dvel);
}

bool NavWorld::hasPath(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a && a->hasPath;
}

bool NavWorld::pathPending(AgentId id) const {
  const Agent* a = GetAgent(id);
  if (!a || a->crowd < 0) return false;
  unsigned char s = crowd_->getAgent(a->crowd)->targetState;
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH || (a->replan && a->hasPath);
}

NavMeshPathStatus NavWorld::pathStatus(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a ? a->status : NavMeshPathStatus::PathInvalid;
}

Vec3 NavWorld::destination(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a ? a->destination : Vec3(0);
}

bool NavWorld::arrived(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a && a->hasPath && a->arrived;
}

bool NavWorld::Extend(Agent& a) {
  dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowd);
  const int left = ag->corridor.getPathCount();
  if (left > kCorridorRefresh) return true;
  const dtPolyRef* cur = ag->corridor.getPath();
  if (left == 0 || a.rest.empty()) return false;
  // The crowd only trims the corridor's start; if its end moved, it planned on its own.
  const dtQueryFilter* f = crowd_->getFilter(a.filter);
  static thread_local std::vector<dtPolyRef> joined;
  joined.assign(cur, cur + left);
  const int take = std::min<int>(kCorridorWindow - left, static_cast<int>(a.rest.size()));
  for (int i = 0; i < take; ++i) {
    if (!query_->isValidPolyRef(a.rest[i], f)) return false;
    joined.push_back(a.rest[i]);
  }
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(navMesh_->getTileAndPolyByRef(cur[left - 1], &tile, &poly))) return false;
  bool linked = false;
  for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next)
    if (tile->links[l].ref == a.rest[0]) linked = true;
  if (!linked) return false;
  a.rest.erase(a.rest.begin(), a.rest.begin() + take);
  a.truncated = !a.rest.empty();
  ag->corridor.setCorridor(ag->targetPos, joined.data(), static_cast<int>(joined.size()));
  if (!a.truncated) ag->targetRef = joined.back();
  // The crowd replans a path whose end is near and not the target once a second; the window's
  // end is always near, so tell it the plan is fresh.
  ag->targetReplanTime = 0;
  return true;
}

float NavWorld::RemainingRaw(const Agent& a) const {
  if (!a.hasPath || a.crowd < 0) return 0;
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowd);
  if (a.arrived || ag->targetState == DT_CROWDAGENT_TARGET_NONE) return dtVdist(ag->npos, &a.goal.x);
  if (ag->ncorners == 0) return dtVdist(ag->npos, ag->targetPos);
  float d = 0;
  const float* prev = ag->npos;
  for (int i = 0; i < ag->ncorners; ++i) {
    d += dtVdist(prev, &ag->cornerVerts[i * 3]);
    prev = &ag->cornerVerts[i * 3];
  }
  if (a.truncated || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
    d += dtVdist(prev, &a.goal.x);
  return d;
}

float NavWorld::remainingDistance(AgentId id) const {
  const Agent* a = GetAgent(id);
  return a ? RemainingRaw(*a) : 0.f;
}

void NavWorld::Revalidate() {
  if (!crowd_) return;
  for (auto& up : agents_) {
    Agent* a = up.get();
    if (!a || a->crowd < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a->crowd);
    const dtQueryFilter* f = crowd_->getFilter(a->filter);
    if (!query_->isValidPolyRef(ag->corridor.getFirstPoly(), f)) {
      // The ground under it was carved away: step to the nearest point left.
      float r = std::max(settings_.agentPlacementRadius, a->cfg.radius * 2);
      float ext[3] = {r, r, r};
      dtPolyRef ref = 0;
      float nearest[3];
      query_->findNearestPoly(ag->npos, ext, f, &ref, nearest);
      if (ref) {
        ag->corridor.reset(ref, nearest);
        dtVcopy(ag->npos, nearest);
        ag->boundary.reset();
        if (a->hasPath && !a->arrived) a->replan = true;
      }
      continue;
    }
    if (!a->hasPath || a->arrived) continue;
    const dtPolyRef* path = ag->corridor.getPath();
    for (int i = 0; i < ag->corridor.getPathCount(); ++i)
      if (!query_->isValidPolyRef(path[i], f)) {
        a->replan = true;
        break;
      }
  }
}

void NavWorld::Update(float dt) {
  if (!crowd_) return;
  UpdateObstacles();
  if (meshChanged_) {
    meshChanged_ = false;
    Revalidate();
  }
  // Agents near the end of their corridor window take the next stretch of their path.
  for (auto& up : agents_) {
    Agent* a = up.get();
    if (!a || !a->truncated || a->replan || !a->hasPath || a->arrived || a->crowd < 0) continue;
    if (!Extend(*a)) a->replan = true;
  }
  // Paths that carving broke (or that no longer continue) are planned again, a budget a frame.
  int budget = settings_.replansPerUpdate;
  for (auto& up : agents_) {
    if (budget <= 0) break;
    Agent* a = up.get();
    if (a && a->replan && a->hasPath && !a->arrived) {
      PlanPath(*a, a->requested, true);
      --budget;
    }
  }
  if (!(dt > 0)) return;

  for (auto& up : agents_) {
    Agent* a = up.get();
    if (!a || a->crowd < 0) continue;
    ApplyParams(*a, a->lastRemaining);
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowd);
    a->prePos = V(ag->npos);
    a->preRef = ag->corridor.getFirstPoly();
  }

  crowd_->update(dt, nullptr);
  Separate();

  for (auto& up : agents_) {
    Agent* a = up.get();
    if (!a || a->crowd < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a->crowd);
    const bool moving = a->hasPath && !a->arrived && !a->stopped;
    if (moving) {
      if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
          ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
        // The crowd gave the target up (it lost the mesh under it).
        a->hasPath = false;
        a->status = NavMeshPathStatus::PathInvalid;
        continue;
      }
      float rem = RemainingRaw(*a);
      a->lastRemaining = rem;
      // Pressing into agents ahead: slow down in proportion, so that a jam does not squeeze
      // agents into one another faster than the crowd's collision handling parts them.
      float press = 0;
      for (int j = 0; j < ag->nneis; ++j) {
        const dtCrowdAgent* nei = crowd_->getAgent(ag->neis[j].idx);
        float dx = nei->npos[0] - ag->npos[0], dz = nei->npos[2] - ag->npos[2];
        float sum = ag->params.radius + nei->params.radius;
        float d2 = dx * dx + dz * dz;
        if (d2 >= sum * sum || dx * ag->vel[0] + dz * ag->vel[2] <= 0) continue;
        press += (sum - std::sqrt(d2)) / sum;
      }
      a->press = std::clamp(1.f - 2.f * press, 0.25f, 1.f);
      bool atEnd = ag->targetState == DT_CROWDAGENT_TARGET_VALID && !a->truncated &&
                   (ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END));
      if (atEnd && rem <= std::max(a->cfg.stoppingDistance, kArriveEpsilon)) {
        a->arrived = true;
        crowd_->resetMoveTarget(a->crowd);
        ApplyParams(*a, 0);
      }
      continue;
    }
    // Standing: undo pushes from less important neighbours.
    Vec3 own = a->prePos + V(ag->vel) * dt;
    Vec3 now = V(ag->npos);
    Vec3 pushed = now - own;
    if (pushed.x * pushed.x + pushed.z * pushed.z < 1e-10f) continue;
    bool yield = false;
    for (int j = 0; j < ag->nneis && !yield; ++j) {
      const dtCrowdAgent* nei = crowd_->getAgent(ag->neis[j].idx);
      const auto* other = static_cast<const Agent*>(nei->params.userData);
      if (!other || other->cfg.avoidancePriority > a->cfg.avoidancePriority) continue;
      float rr = ag->params.radius + nei->params.radius + 0.01f;
      if (dtVdist2DSqr(&a->prePos.x, nei->npos) <= rr * rr) yield = true;
    }
    if (yield) continue;
    ag->corridor.reset(a->preRef, &a->prePos.x);
    ag->corridor.movePosition(&own.x, query_, crowd_->getFilter(a->filter));
    dtVcopy(ag->npos, ag->corridor.getPos());
  }
}

void NavWorld::Separate() {
  // The crowd parts overlapping agents only among each one's six nearest neighbours, found in
  // at most 32 candidates from its proximity grid; in a dense crowd the candidates run out before
  // the nearest are seen, and agents sink into each other. This pass finds every overlapping
  // pair in a grid of its own and parts it at full strength; a standing agent gives way only as
  // the priorities say. Moved agents are kept on the mesh.
  struct Body {
    int crowd;
    const Agent* agent;
    Vec3 pos;
    float radius;
    bool standing;
    Vec3 disp;
  };
  static thread_local std::vector<Body> bodies;
  static thread_local std::vector<int> head, next;
  bodies.clear();
  float maxRadius = 0;
  for (auto& up : agents_) {
    const Agent* a = up.get();
    if (!a || a->crowd < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowd);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    bool standing = !(a->hasPath && !a->arrived && !a->stopped);
    bodies.push_back({a->crowd, a, V(ag->npos), ag->params.radius, standing, Vec3(0)});
    maxRadius = std::max(maxRadius, ag->params.radius);
  }
  if (bodies.size() < 2 || !(maxRadius > 0)) return;
  const float cell = maxRadius * 2;
  std::size_t buckets = 1;
  while (buckets < bodies.size() * 2) buckets <<= 1;
  head.assign(buckets, -1);
  next.assign(bodies.size(), -1);
  auto key = [&](int cx, int cz) {
    std::uint32_t h = static_cast<std::uint32_t>(cx) * 73856093u ^ static_cast<std::uint32_t>(cz) * 19349663u;
    return h & (buckets - 1);
  };
  auto cellOf = [&](float v) { return static_cast<int>(std::floor(v / cell)); };
  for (int i = 0; i < static_cast<int>(bodies.size()); ++i) {
    auto k = key(cellOf(bodies[i].pos.x), cellOf(bodies[i].pos.z));
    next[i] = head[k];
    head[k] = i;
  }
  for (int i = 0; i < static_cast<int>(bodies.size()); ++i) {
    Body& a = bodies[i];
    int cx = cellOf(a.pos.x), cz = cellOf(a.pos.z);
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx)
        for (int j = head[key(cx + dx, cz + dz)]; j >= 0; j = next[j]) {
          if (j <= i) continue;  // each pair once
          Body& b = bodies[j];
          float ox = a.pos.x - b.pos.x, oz = a.pos.z - b.pos.z;
          float sum = a.radius + b.radius;
          float d2 = ox * ox + oz * oz;
          if (d2 >= sum * sum) continue;
          if (std::abs(a.pos.y - b.pos.y) >= (a.agent->cfg.height + b.agent->cfg.height) * 0.5f)
            continue;  // one above the other
          float d = std::sqrt(d2);
          Vec3 dir;
          if (d < 1e-4f) {
            // On top of each other: part along a direction fixed by the pair.
            float ang = static_cast<float>((a.crowd * 7 + b.crowd * 13) % 16) * 0.3927f;
            dir = Vec3(std::cos(ang), 0, std::sin(ang));
          } else {
            dir = Vec3(ox / d, 0, oz / d);
          }
          float shareA = 0.5f, shareB = 0.5f;
          int pa = a.agent->cfg.avoidancePriority, pb = b.agent->cfg.avoidancePriority;
          if (a.standing && !b.standing && pa < pb) shareA = 0, shareB = 1;
          if (b.standing && !a.standing && pb < pa) shareA = 1, shareB = 0;
          float pen = sum - d;
          a.disp += dir * (pen * shareA);
          b.disp -= dir * (pen * shareB);
        }
  }
  for (Body& b : bodies) {
    float len = glm::length(b.disp);
    if (len < 0.01f * b.radius) continue;
    if (len > b.radius) b.disp *= b.radius / len;
    Vec3 target = b.pos + b.disp;
    dtCrowdAgent* ag = crowd_->getEditableAgent(b.crowd);
    ag->corridor.movePosition(&target.x, query_, crowd_->getFilter(b.agent->filter));
    dtVcopy(ag->npos, ag->corridor.getPos());
  }
}

void NavWorld::HashState(std::uint64_t& hash) const {
  auto mix = [&hash](std::uint64_t v) {
    hash ^= v + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  };
  auto mixf = [&mix](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    mix(u);
  };
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    const Agent* a = agents_[i].get();
    if (!a) continue;
    mix(i);
    mix((a->hasPath ? 1 : 0) | (a->arrived ? 2 : 0) | (a->stopped ? 4 : 0) |
        (static_cast<int>(a->status) << 3));
    if (a->crowd < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowd);
    for (int k = 0; k < 3; ++k) {
      mixf(ag->npos[k]);
      mixf(ag->vel[k]);
    }
    mix(ag->targetState);
    mix(static_cast<std::uint64_t>(ag->corridor.getPathCount()));
  }
  mix(static_cast<std::uint64_t>(obstacleCount()));
}

}  // namespace rts
