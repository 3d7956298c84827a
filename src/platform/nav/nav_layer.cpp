// Building one tiled mesh: each tile is rasterised from the input geometry, filtered, cut by the
// static obstacles and unwalkable areas (before erosion, so the cut is widened by the agent radius),
// then eroded, tagged with the walkable areas and split into height layers that the tile cache
// keeps compressed (LZ4). Carving obstacles later mark the cached layers directly; those marks are
// not eroded, which is why NavWorld widens obstacles by the agent radius itself.
#include "platform/nav/nav_layer.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <lz4.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/log.h"

namespace rts {
namespace {

constexpr int kExpectedLayersPerTile = 4;
constexpr int kMaxLayersPerTile = 32;
/// Agents a crowd has room for before it first grows: more than the shipped maps field.
constexpr int kInitialCrowdCapacity = 256;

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

/// Bump allocator for the tile rebuilds: one reset per rebuilt tile, no heap traffic inside.
struct LinearAlloc : dtTileCacheAlloc {
  std::vector<unsigned char> buffer;
  std::size_t top = 0;
  explicit LinearAlloc(std::size_t capacity) : buffer(capacity) {}
  void reset() override { top = 0; }
  void* alloc(const size_t size) override {
    std::size_t aligned = (size + 15) & ~std::size_t(15);
    if (top + aligned > buffer.size()) return nullptr;
    void* p = buffer.data() + top;
    top += aligned;
    return p;
  }
  void free(void*) override {}
};

/// Poly flags carry the area bit, so an area mask is directly the query filter's include flags.
struct FlagsProcess : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
               unsigned short* polyFlags) override {
    for (int i = 0; i < params->polyCount; ++i) {
      int a = polyAreas[i];
      polyFlags[i] = (a >= 1 && a <= kMaxNavAreas) ? static_cast<unsigned short>(1u << (a - 1)) : 0;
    }
  }
};

struct RcDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};

void BoxCorners(const NavBox& b, float out[12]) {
  float yaw = glm::radians(b.yawDegrees);
  float c = std::cos(yaw), s = std::sin(yaw);
  const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    float lx = sx[i] * b.halfExtents.x, lz = sz[i] * b.halfExtents.z;
    // Rotation about y by yaw: x' = x cos + z sin, z' = -x sin + z cos (glm's convention).
    out[i * 3 + 0] = b.center.x + lx * c + lz * s;
    out[i * 3 + 1] = b.center.y;
    out[i * 3 + 2] = b.center.z - lx * s + lz * c;
  }
}

void MarkPolygon(rcContext& ctx, const std::vector<float>& verts, float minY, float maxY,
                 unsigned char area, rcCompactHeightfield& chf) {
  rcMarkConvexPolyArea(&ctx, verts.data(), static_cast<int>(verts.size() / 3), minY, maxY, area,
                       chf);
}

std::vector<float> VolumeVerts(const NavAreaVolume& v) {
  std::vector<float> out;
  for (Vec2 p : v.polygonXZ) {
    out.push_back(p.x);
    out.push_back(0);
    out.push_back(p.y);
  }
  return out;
}

}  // namespace

NavLayer::NavLayer() = default;
NavLayer::~NavLayer() {
  // The crowd and query point into the mesh, and the tile cache builds into it.
  crowd.reset();
  query.reset();
  tileCache.reset();
  mesh.reset();
}

bool NavLayer::Build(const NavBuildInput& input, const NavBuildSettings& s,
                     const std::vector<NavArea>& areas) {
  Vec2 size = input.maxXZ - input.minXZ;
  if (!(size.x > 0 && size.y > 0)) {
    Log::Error("NavWorld: the map rectangle is empty");
    return false;
  }
  if (!input.height && input.triangles.empty()) {
    Log::Error("NavWorld: no ground geometry (no height sampler and no triangles)");
    return false;
  }
  if (input.height && !(input.sampleSpacing > 0)) {
    Log::Error("NavWorld: sampleSpacing must be > 0");
    return false;
  }
  for (int t : input.triangles)
    if (t < 0 || t >= static_cast<int>(input.vertices.size())) {
      Log::Errorf("NavWorld: triangle index {} is out of range (0..{})", t,
                  input.vertices.size());
      return false;
    }
  if (input.triangles.size() % 3 != 0) {
    Log::Error("NavWorld: the triangle list length is not a multiple of 3");
    return false;
  }
  int tileSize = std::clamp(s.tileSize, 16, 255);

  // Height range of the whole map.
  float minY = std::numeric_limits<float>::max(), maxY = std::numeric_limits<float>::lowest();
  int nx = 0, nz = 0;
  if (input.height) {
    nx = static_cast<int>(std::ceil(size.x / input.sampleSpacing));
    nz = static_cast<int>(std::ceil(size.y / input.sampleSpacing));
    for (int j = 0; j <= nz; ++j)
      for (int i = 0; i <= nx; ++i) {
        float h = input.height(input.minXZ.x + std::min(i * input.sampleSpacing, size.x),
                               input.minXZ.y + std::min(j * input.sampleSpacing, size.y));
        minY = std::min(minY, h);
        maxY = std::max(maxY, h);
      }
  }
  for (Vec3 v : input.vertices) {
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  minY -= 1;
  maxY += s.agentHeight + 1;

  origin = Vec3(input.minXZ.x, minY, input.minXZ.y);
  tileWorldSize = tileSize * s.cellSize;
  tilesX = static_cast<int>(std::ceil(size.x / tileWorldSize));
  tilesZ = static_cast<int>(std::ceil(size.y / tileWorldSize));

  compressor = std::make_unique<Lz4Compressor>();
  alloc = std::make_unique<LinearAlloc>(32 * 1024 * 1024);
  meshProcess = std::make_unique<FlagsProcess>();

  dtTileCacheParams tcp{};
  dtVcopy(tcp.orig, &origin.x);
  tcp.cs = s.cellSize;
  tcp.ch = s.cellHeight;
  tcp.width = tileSize;
  tcp.height = tileSize;
  tcp.walkableHeight = s.agentHeight;
  tcp.walkableRadius = s.agentRadius;
  tcp.walkableClimb = s.agentMaxClimb;
  tcp.maxSimplificationError = 1.3f;
  tcp.maxTiles = tilesX * tilesZ * kExpectedLayersPerTile;
  tcp.maxObstacles = s.maxObstacles;
  tileCache.reset(dtAllocTileCache());
  if (!tileCache || dtStatusFailed(tileCache->init(&tcp, alloc.get(), compressor.get(),
                                                   meshProcess.get()))) {
    Log::Error("NavWorld: could not set up the tile cache");
    return false;
  }

  // Tile and poly ids share 22 bits of a poly ref.
  int tileBits = static_cast<int>(
      dtIlog2(dtNextPow2(static_cast<unsigned>(tilesX * tilesZ * kExpectedLayersPerTile))));
  if (tileBits > 14) {
    Log::Errorf("NavWorld: {} x {} tiles are too many; raise tileSize or cellSize", tilesX,
                tilesZ);
    return false;
  }
  int polyBits = 22 - tileBits;
  dtNavMeshParams nmp{};
  dtVcopy(nmp.orig, &origin.x);
  nmp.tileWidth = tileWorldSize;
  nmp.tileHeight = tileWorldSize;
  nmp.maxTiles = 1 << tileBits;
  nmp.maxPolys = 1 << polyBits;
  mesh.reset(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&nmp))) {
    Log::Error("NavWorld: could not set up the navigation mesh");
    return false;
  }
  query.reset(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), 4096))) {
    Log::Error("NavWorld: could not set up the mesh query");
    return false;
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(12 / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = tileSize;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = tileSize + cfg.borderSize * 2;
  cfg.height = tileSize + cfg.borderSize * 2;

  rcContext ctx(false);
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> triAreas;
  const float border = cfg.borderSize * cfg.cs;

  for (int tz = 0; tz < tilesZ; ++tz)
    for (int tx = 0; tx < tilesX; ++tx) {
      float bmin[3] = {origin.x + tx * tileWorldSize - border, minY,
                       origin.z + tz * tileWorldSize - border};
      float bmax[3] = {origin.x + (tx + 1) * tileWorldSize + border, maxY,
                       origin.z + (tz + 1) * tileWorldSize + border};
      verts.clear();
      tris.clear();
      // Height samples on the map's global grid, so neighbouring tiles see the same triangles.
      if (input.height) {
        float sp = input.sampleSpacing;
        int i0 = std::max(0, static_cast<int>(std::floor((bmin[0] - origin.x) / sp)));
        int i1 = std::min(nx, static_cast<int>(std::ceil((bmax[0] - origin.x) / sp)));
        int j0 = std::max(0, static_cast<int>(std::floor((bmin[2] - origin.z) / sp)));
        int j1 = std::min(nz, static_cast<int>(std::ceil((bmax[2] - origin.z) / sp)));
        int w = i1 - i0 + 1;
        for (int j = j0; j <= j1; ++j)
          for (int i = i0; i <= i1; ++i) {
            float x = input.minXZ.x + std::min(i * sp, size.x);
            float z = input.minXZ.y + std::min(j * sp, size.y);
            verts.push_back(x);
            verts.push_back(input.height(x, z));
            verts.push_back(z);
          }
        for (int j = 0; j < j1 - j0; ++j)
          for (int i = 0; i < i1 - i0; ++i) {
            int a = j * w + i, b = (j + 1) * w + i, c = a + 1, d = b + 1;
            tris.insert(tris.end(), {a, b, c, c, b, d});
          }
      }
      // Extra triangles, turned to face up (Recast judges slope from the winding).
      int base = static_cast<int>(verts.size() / 3);
      bool anyExtra = false;
      for (std::size_t t = 0; t + 2 < input.triangles.size(); t += 3) {
        Vec3 a = input.vertices[input.triangles[t]], b = input.vertices[input.triangles[t + 1]],
             c = input.vertices[input.triangles[t + 2]];
        Vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
        if (hi.x < bmin[0] || lo.x > bmax[0] || hi.z < bmin[2] || lo.z > bmax[2]) continue;
        if (!anyExtra) {
          for (Vec3 v : input.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
          anyExtra = true;
        }
        Vec3 n = glm::cross(b - a, c - a);
        int ia = base + input.triangles[t], ib = base + input.triangles[t + 1],
            ic = base + input.triangles[t + 2];
        if (n.y < 0) std::swap(ib, ic);
        tris.insert(tris.end(), {ia, ib, ic});
      }
      if (tris.empty()) continue;
      int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);

      std::unique_ptr<rcHeightfield, RcDeleter> solid(rcAllocHeightfield());
      if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, bmin, bmax, cfg.cs,
                                         cfg.ch)) {
        Log::Error("NavWorld: out of memory building a tile");
        return false;
      }
      triAreas.assign(ntris, 0);
      rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(),
                              ntris, triAreas.data());
      if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), triAreas.data(), ntris,
                                *solid, cfg.walkableClimb)) {
        Log::Error("NavWorld: rasterising a tile failed");
        return false;
      }
      rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
      rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
      rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

      std::unique_ptr<rcCompactHeightfield, RcDeleter> chf(rcAllocCompactHeightfield());
      if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid,
                                             *chf)) {
        Log::Error("NavWorld: building a compact height field failed");
        return false;
      }
      solid.reset();

      // Cut-outs before erosion: the agent radius then keeps agents off their edges too.
      for (const NavBox& b : input.staticObstacles) {
        std::vector<float> corners(12);
        BoxCorners(b, corners.data());
        MarkPolygon(ctx, corners, b.center.y - b.halfExtents.y - s.agentMaxClimb,
                    b.center.y + b.halfExtents.y, RC_NULL_AREA, *chf);
      }
      for (const NavAreaVolume& v : input.areas)
        if (v.area >= 0 && v.area < static_cast<int>(areas.size()) && !areas[v.area].walkable &&
            v.polygonXZ.size() >= 3)
          MarkPolygon(ctx, VolumeVerts(v), v.minY, v.maxY, RC_NULL_AREA, *chf);
      if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        Log::Error("NavWorld: eroding a tile failed");
        return false;
      }
      for (int i = 0; i < chf->spanCount; ++i)
        if (chf->areas[i] == RC_WALKABLE_AREA) chf->areas[i] = RecastArea(0);
      for (const NavAreaVolume& v : input.areas)
        if (v.area > 0 && v.area < static_cast<int>(areas.size()) && areas[v.area].walkable &&
            v.polygonXZ.size() >= 3)
          MarkPolygon(ctx, VolumeVerts(v), v.minY, v.maxY, RecastArea(v.area), *chf);

      std::unique_ptr<rcHeightfieldLayerSet, RcDeleter> lset(rcAllocHeightfieldLayerSet());
      if (!lset ||
          !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset)) {
        Log::Error("NavWorld: building tile layers failed");
        return false;
      }
      for (int i = 0; i < std::min(lset->nlayers, kMaxLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = tz;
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
        if (dtStatusFailed(dtBuildTileCacheLayer(compressor.get(), &header, layer.heights,
                                                 layer.areas, layer.cons, &data, &dataSize))) {
          Log::Error("NavWorld: compressing a tile layer failed");
          return false;
        }
        if (dtStatusFailed(tileCache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
          dtFree(data);
          Log::Error("NavWorld: the tile cache is full");
          return false;
        }
      }
    }
  for (int tz = 0; tz < tilesZ; ++tz)
    for (int tx = 0; tx < tilesX; ++tx) tileCache->buildNavMeshTilesAt(tx, tz, mesh.get());

  for (std::size_t i = 0; i < areas.size() && i < kMaxNavAreas; ++i) areaCosts[i] = areas[i].cost;

  // The crowd starts small and grows when full (NavWorld::AddAgentNow): its step walks every
  // slot it has, in use or not.
  maxAgentRadius = s.maxAgentRadius;
  const int capacity = std::clamp(kInitialCrowdCapacity, 1, std::max(1, s.maxAgents));
  crowd.reset(dtAllocCrowd());
  if (!crowd || !crowd->init(capacity, maxAgentRadius, mesh.get())) {
    Log::Error("NavWorld: could not set up the crowd");
    return false;
  }
  agents.assign(capacity, nullptr);
  agentCount = slotsInUse = 0;
  filterMasks.clear();
  CrowdFilterFor(kAllNavAreas);
  SetAvoidance(s.avoidanceQuality);
  return true;
}

bool NavLayer::GrowCrowd(int capacity) {
  const int old = crowd->getAgentCount();
  if (capacity <= old) return false;
  std::unique_ptr<dtCrowd, NavDtDeleter> next(dtAllocCrowd());
  if (!next || !next->init(capacity, maxAgentRadius, mesh.get())) return false;
  for (int i = 0; i < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++i)
    *next->getEditableFilter(i) = *crowd->getFilter(i);
  for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
    next->setObstacleAvoidanceParams(i, crowd->getObstacleAvoidanceParams(i));
  // Slots are taken lowest first, so adding in index order gives each agent its old index; a slot
  // free in the old crowd is held by a stand-in until all are placed.
  std::vector<int> standIns;
  for (int i = 0; i < old; ++i) {
    const dtCrowdAgent& from = *crowd->getAgent(i);
    const int idx = next->addAgent(from.npos, &from.params);
    if (idx != i) return false;
    if (!from.active) {
      standIns.push_back(i);
      continue;
    }
    dtCrowdAgent& to = *next->getEditableAgent(i);
    to.corridor.reset(from.corridor.getFirstPoly(), from.corridor.getPos());
    to.corridor.setCorridor(from.corridor.getTarget(), from.corridor.getPath(),
                            from.corridor.getPathCount());
    // Plain arrays of segments and polys, whose copy Detour keeps private: copy the bytes.
    std::memcpy(static_cast<void*>(&to.boundary), &from.boundary, sizeof(dtLocalBoundary));
    to.state = from.state;
    to.partial = from.partial;
    to.topologyOptTime = from.topologyOptTime;
    std::copy(std::begin(from.neis), std::end(from.neis), std::begin(to.neis));
    to.nneis = from.nneis;
    to.desiredSpeed = from.desiredSpeed;
    dtVcopy(to.npos, from.npos);
    dtVcopy(to.disp, from.disp);
    dtVcopy(to.dvel, from.dvel);
    dtVcopy(to.nvel, from.nvel);
    dtVcopy(to.vel, from.vel);
    std::copy(std::begin(from.cornerVerts), std::end(from.cornerVerts), std::begin(to.cornerVerts));
    std::copy(std::begin(from.cornerFlags), std::end(from.cornerFlags), std::begin(to.cornerFlags));
    std::copy(std::begin(from.cornerPolys), std::end(from.cornerPolys), std::begin(to.cornerPolys));
    to.ncorners = from.ncorners;
    to.targetState = from.targetState;
    to.targetRef = from.targetRef;
    dtVcopy(to.targetPos, from.targetPos);
    to.targetReplan = from.targetReplan;
    to.targetReplanTime = from.targetReplanTime;
    to.targetPathqRef = DT_PATHQ_INVALID;
    // The old crowd's path queue goes with it: a search it had under way queues again.
    if (to.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
      to.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
  }
  for (int i : standIns) next->removeAgent(i);
  crowd = std::move(next);
  agents.resize(capacity, nullptr);
  return true;
}

int NavLayer::CrowdFilterFor(std::uint32_t areaMask) {
  areaMask &= kAllNavAreas;
  for (std::size_t i = 0; i < filterMasks.size(); ++i)
    if (filterMasks[i] == areaMask) return static_cast<int>(i);
  if (filterMasks.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
    Log::Errorf("NavWorld: more than {} distinct area masks; mask {:#x} walks everywhere",
                DT_CROWD_MAX_QUERY_FILTER_TYPE, areaMask);
    return 0;
  }
  int index = static_cast<int>(filterMasks.size());
  filterMasks.push_back(areaMask);
  dtQueryFilter* f = crowd->getEditableFilter(index);
  f->setIncludeFlags(static_cast<unsigned short>(areaMask));
  f->setExcludeFlags(0);
  for (int a = 0; a < kMaxNavAreas; ++a)
    f->setAreaCost(RecastArea(a), areaCosts[a] > 0 ? areaCosts[a] : 1);
  return index;
}

void NavLayer::SetAvoidance(int quality) {
  // Presets after the Recast demo's low/medium/high adaptive sampling; quality 0 keeps the params
  // but agents then run without DT_CROWD_OBSTACLE_AVOIDANCE (see NavMeshAgent::ApplyParameters).
  dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
  p.velBias = 0.5f;
  p.adaptiveDivs = 5;
  p.adaptiveRings = 1;
  p.adaptiveDepth = 1;
  if (quality == 2) {
    p.adaptiveRings = 2;
    p.adaptiveDepth = 2;
  } else if (quality >= 3) {
    p.adaptiveDivs = 7;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 3;
  }
  crowd->setObstacleAvoidanceParams(0, &p);
}

void NavLayer::FindStill() {
  const int slots = std::min(slotsInUse, crowd->getAgentCount());
  still.assign(static_cast<std::size_t>(std::max(slots, 0)), 0);
  for (int i = 0; i < slots; ++i) {
    const dtCrowdAgent* ag = crowd->getAgent(i);
    // Without a move target the step leaves the desired velocity as it is: zero, unless the
    // crowd dropped the target itself (its goal carved away) and kept the last one.
    still[i] = agents[i] && ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING &&
               ag->targetState == DT_CROWDAGENT_TARGET_NONE && ag->dvel[0] == 0 &&
               ag->dvel[2] == 0;
  }
}

void NavLayer::SeparateOverlaps() {
  bodies.clear();
  float maxRadius = 0, minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  const int slots = std::min(slotsInUse, crowd->getAgentCount());
  for (int i = 0; i < slots; ++i) {
    if (!agents[i]) continue;
    const dtCrowdAgent* ag = crowd->getAgent(i);
    if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    const float* p = ag->npos;
    if (bodies.empty()) {
      minX = maxX = p[0];
      minZ = maxZ = p[2];
    }
    minX = std::min(minX, p[0]);
    maxX = std::max(maxX, p[0]);
    minZ = std::min(minZ, p[2]);
    maxZ = std::max(maxZ, p[2]);
    maxRadius = std::max(maxRadius, ag->params.radius);
    bodies.push_back({i, p[0], p[1], p[2], ag->params.radius, ag->params.height,
                      std::max(ag->params.separationWeight, 1e-3f), 0, 0, p[0], p[2],
                      ag->targetState != DT_CROWDAGENT_TARGET_NONE && ag->params.maxSpeed > 0});
  }
  const int n = static_cast<int>(bodies.size());
  if (n < 2 || !(maxRadius > 0)) return;

  // Cells two radii wide hold every overlapping pair in one cell or two neighbouring ones. Far
  // apart agents widen the cells so the grid stays in proportion to the agent count.
  float cell = 2 * maxRadius;
  int cols = 0, rows = 0;
  for (;; cell *= 2) {
    cols = static_cast<int>((maxX - minX) / cell) + 1;
    rows = static_cast<int>((maxZ - minZ) / cell) + 1;
    if (static_cast<long long>(cols) * rows <= 16ll * n + 1024) break;
  }
  auto cellOf = [&](const Body& b) {
    int cx = std::min(cols - 1, static_cast<int>((b.x - minX) / cell));
    int cz = std::min(rows - 1, static_cast<int>((b.z - minZ) / cell));
    return cz * cols + cx;
  };
  // Counting sort by cell; within a cell bodies stay in crowd index order.
  cellStart.assign(static_cast<std::size_t>(cols) * rows + 1, 0);
  for (const Body& b : bodies) ++cellStart[cellOf(b) + 1];
  for (std::size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
  cellBodies.resize(n);
  {
    std::vector<int>& fill = cellStart;  // advanced while filling, then shifted back
    for (int i = 0; i < n; ++i) cellBodies[fill[cellOf(bodies[i])]++] = i;
    for (std::size_t c = fill.size() - 1; c > 0; --c) fill[c] = fill[c - 1];
    fill[0] = 0;
  }

  pairs.clear();
  for (int a = 0; a < n; ++a) {
    const Body& ba = bodies[a];
    // Two standing units are left to the crowd: it parts them gently, and a unit that stopped
    // where it stands keeps its place and the facing it was given there. So every pair has a
    // moving agent, and is looked for from it (from the first of two moving ones): most of a
    // big match's agents stand.
    if (!ba.moving) continue;
    int cx = std::min(cols - 1, static_cast<int>((ba.x - minX) / cell));
    int cz = std::min(rows - 1, static_cast<int>((ba.z - minZ) / cell));
    for (int z = std::max(0, cz - 1); z <= std::min(rows - 1, cz + 1); ++z)
      for (int x = std::max(0, cx - 1); x <= std::min(cols - 1, cx + 1); ++x) {
        int c = z * cols + x;
        for (int k = cellStart[c]; k < cellStart[c + 1]; ++k) {
          int b = cellBodies[k];
          if (b == a) continue;
          const Body& bb = bodies[b];
          if (bb.moving && b < a) continue;
          if (std::abs(ba.y - bb.y) >= (ba.height + bb.height) * 0.5f) continue;
          float dx = ba.x - bb.x, dz = ba.z - bb.z, r = ba.radius + bb.radius;
          if (dx * dx + dz * dz < r * r) pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
      }
  }
  if (pairs.empty()) return;
  // Pair order is creation order of the first agent, then of the second: sort so it does not
  // depend on the grid.
  std::sort(pairs.begin(), pairs.end());

  // A few relaxation rounds over the pairs found. Each agent moves by the sum of its pushes, at
  // most a quarter radius a round, so one squeezed from many sides is not thrown out of the
  // group and a dense block still spreads within a second or two. Less important agents (higher
  // avoidance priority numbers, hence higher separation weights) take more of the push.
  std::vector<int>& counts = cellBodies;  // no longer needed as a cell list
  constexpr int kRounds = 2;
  for (int round = 0; round < kRounds; ++round) {
    std::fill(counts.begin(), counts.end(), 0);
    for (Body& b : bodies) b.dx = b.dz = 0;
    for (auto [a, b] : pairs) {
      Body& ba = bodies[a];
      Body& bb = bodies[b];
      float dx = ba.x - bb.x, dz = ba.z - bb.z, r = ba.radius + bb.radius;
      float d2 = dx * dx + dz * dz;
      if (d2 >= r * r) continue;
      float d = std::sqrt(d2);
      if (d < 1e-4f) {
        // On top of each other: split along x, the lower index going west.
        dx = -1;
        dz = 0;
      } else {
        dx /= d;
        dz /= d;
      }
      float pen = r - d, share = ba.weight / (ba.weight + bb.weight);
      ba.dx += dx * pen * share;
      ba.dz += dz * pen * share;
      bb.dx -= dx * pen * (1 - share);
      bb.dz -= dz * pen * (1 - share);
      ++counts[a];
      ++counts[b];
    }
    for (int i = 0; i < n; ++i)
      if (counts[i] > 0) {
        Body& b = bodies[i];
        float len = std::sqrt(b.dx * b.dx + b.dz * b.dz), cap = b.radius * 0.25f;
        float k = len > cap ? cap / len : 1.0f;
        b.x += b.dx * k;
        b.z += b.dz * k;
      }
  }

  // Moving through the corridor keeps each agent on the mesh (a push into a wall slides along it).
  for (int i = 0; i < n; ++i) {
    const Body& b = bodies[i];
    if (std::abs(b.x - b.x0) + std::abs(b.z - b.z0) < 1e-5f) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(b.index);
    float target[3] = {b.x, ag->npos[1], b.z};
    ag->corridor.movePosition(target, query.get(), crowd->getFilter(ag->params.queryFilterType));
    dtVcopy(ag->npos, ag->corridor.getPos());
  }
}

}  // namespace rts
