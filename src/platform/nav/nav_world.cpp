// NavWorld owns two NavLayers: the ground mesh, carved by obstacles through its tile cache, and a
// flat flying mesh nobody carves. Each layer has its own crowd; an agent lives on the crowd of its
// layer at a crowd index that only this folder sees (indices are reused after removal).
//
// Re-planning after carving: a rebuilt tile gets new poly refs, so an agent whose corridor holds a
// stale ref crossed a changed tile. Such agents, and agents whose straight line to their destination
// crosses a changed area (a removed building may open a shorter way), ask for their path again.
//
// Determinism: crowds step agents in index order and indices are handed out in registration
// order, which follows the scene's creation order; nothing here reads a clock.
#include "platform/nav/nav_world.h"
#include "platform/frame_timing.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/nav/nav_layer.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"

namespace rts {
namespace {

// Half extents of the box in which CalculatePath looks for the polygons under its two end points:
// 2 m sideways, 4 m up and down. An end point with no polygon in that box gives an empty path.
constexpr float kQueryExtents[3] = {2, 4, 2};

// Bit a of the mask is the include flag of area a, while costs are set under the shifted id from
// RecastArea. A layer cost of zero or less falls back to 1, so the search gets a positive cost for
// each area.
dtQueryFilter MakeFilter(const NavLayer& layer, std::uint32_t areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & kAllNavAreas));
  f.setExcludeFlags(0);
  for (int a = 0; a < kMaxNavAreas; ++a)
    f.setAreaCost(RecastArea(a), layer.areaCosts[a] > 0 ? layer.areaCosts[a] : 1);
  return f;
}

// The segment is a + t * (b - a) with t from 0 to 1, and each axis narrows the range of t that
// lies inside. For (0,0)-(10,0) and x from 4 to 6, z from -1 to 1, x leaves 0.4 to 0.6 and z keeps
// it, so it hits. With x from 12 to 14 the entry is 1.2, past the end at 1, so it misses. Touching
// an edge counts as a hit.
bool SegmentHitsRect(Vec2 a, Vec2 b, Vec4 r) {
  // Slab test of the segment a-b against the rectangle (min x, min z, max x, max z).
  float t0 = 0, t1 = 1;
  Vec2 d = b - a;
  const float lo[2] = {r.x, r.y}, hi[2] = {r.z, r.w};
  for (int k = 0; k < 2; ++k) {
    // Parallel to this axis's sides: dividing by d would blow up, so the segment is either within
    // the slab for its whole length or misses. A segment of zero length becomes a
    // point-in-rectangle test this way.
    if (std::abs(d[k]) < 1e-6f) {
      if (a[k] < lo[k] || a[k] > hi[k]) return false;
      continue;
    }
    float u0 = (lo[k] - a[k]) / d[k], u1 = (hi[k] - a[k]) / d[k];
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}

// Mixes the bytes into the running hash one at a time, so their order matters and calls can be
// chained. Floats go in by bit pattern: the smallest difference, even 0 against -0, changes the
// result. The unsigned multiply wraps by definition.
void Fold(std::uint64_t& h, const void* data, std::size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

/// Yaw of a rotation about y, radians, in the convention glm's angleAxis(yaw, up) uses.
float YawOf(Quat q) {
  Vec3 f = q * kForward;
  return std::atan2(f.x, f.z);
}

}  // namespace

// Turns the box into a four-cornered outline plus a height range. With yaw 90 and half extents 2
// by 1, the corner (-2, -1) lands at (-1, +2) from the centre: the long side now runs along z.
NavAreaVolume NavAreaVolume::Box(const NavBox& box, int area) {
  NavAreaVolume v;
  float yaw = glm::radians(box.yawDegrees);
  float c = std::cos(yaw), s = std::sin(yaw);
  // The signs walk round the rectangle, so consecutive points share a side and the outline does
  // not cross itself.
  const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    float lx = sx[i] * box.halfExtents.x, lz = sz[i] * box.halfExtents.z;
    v.polygonXZ.emplace_back(box.center.x + lx * c + lz * s, box.center.z - lx * s + lz * c);
  }
  v.minY = box.center.y - box.halfExtents.y;
  v.maxY = box.center.y + box.halfExtents.y;
  v.area = area;
  return v;
}

// Sums the gaps between neighbouring corners; a path with no corner or just one has length 0.
float NavPath::Length() const {
  float d = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) d += Distance(corners[i - 1], corners[i]);
  return d;
}

// The position in this list is the area index, and so its bit in area masks: Walkable is 0,
// NotWalkable 1, Water 2.
NavWorld::NavWorld(Scene& scene) : scene_(scene) {
  areas_ = {{"Walkable", 1, true}, {"NotWalkable", 1, false}, {"Water", 1, false}};
}

NavWorld::~NavWorld() {
  // Components may outlive this system; leave them unregistered rather than dangling.
  for (NavLayer* layer : {ground_.get(), flying_.get()})
    if (layer)
      for (NavMeshAgent* a : layer->agents)
        if (a) a->slot_.index = -1;
}

// Redefining a known name overwrites it in place, so its index and the masks made from it stay
// valid. This changes just the list; the layers receive it when Build runs.
int NavWorld::DefineArea(const NavArea& area) {
  int i = AreaIndex(area.name);
  if (i >= 0) {
    areas_[i] = area;
    return i;
  }
  if (static_cast<int>(areas_.size()) >= kMaxNavAreas) {
    Log::Errorf("NavWorld: cannot define area \"{}\": all {} areas are in use", area.name,
                kMaxNavAreas);
    return -1;
  }
  areas_.push_back(area);
  return static_cast<int>(areas_.size()) - 1;
}

int NavWorld::AreaIndex(std::string_view name) const {
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (areas_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Unknown names add no bit and raise no error. With the starting areas, "Walkable" and "Water"
// give 1 | 4 = 5.
std::uint32_t NavWorld::AreaMask(std::initializer_list<std::string_view> names) const {
  std::uint32_t m = 0;
  for (auto n : names)
    if (int i = AreaIndex(n); i >= 0) m |= 1u << i;
  return m;
}

// Build sets ground_ after both meshes have succeeded, so this is false after a failed build.
bool NavWorld::built() const { return ground_ != nullptr; }

// Tears down the old meshes first, then builds the new ones and registers the scene's components
// afresh. A failure therefore leaves the world unbuilt and does not bring the old mesh back.
bool NavWorld::Build(const NavBuildInput& input, const NavBuildSettings& settings) {
  // Agents on old crowds leave them first; they rejoin the new ones below.
  for (NavLayer* layer : {ground_.get(), flying_.get()})
    if (layer)
      for (NavMeshAgent* a : layer->agents)
        if (a) a->slot_.index = -1;
  // These refs belong to the tile cache about to be destroyed. If they stayed, carved() would
  // remain true and AddObstacleNow would refuse to carve the obstacle into the new mesh.
  for (auto& ref : obstacles_)
    if (ref) ref->slot_.refs.clear();
  obstacles_.clear();
  // Queued components can be dropped because RegisterSceneComponents finds the active ones again
  // below.
  pendingAgents_.clear();
  pendingObstacles_.clear();
  ground_.reset();
  flying_.reset();
  changedRects_.clear();

  settings_ = settings;
  minXZ_ = input.minXZ;
  maxXZ_ = input.maxXZ;
  auto ground = std::make_unique<NavLayer>();
  if (!ground->Build(input, settings_, areas_)) return false;
  if (settings_.buildFlyingMesh) {
    // The flying mesh is built from a constant height over the same bounds. A plane has no relief
    // to miss, so its samples can lie tileSize * cellSize apart, but no closer than 1.
    NavBuildInput air;
    air.minXZ = input.minXZ;
    air.maxXZ = input.maxXZ;
    float y = settings_.flyingPlaneY;
    air.height = [y](float, float) { return y; };
    air.sampleSpacing = std::max(1.0f, settings_.tileSize * settings_.cellSize);
    auto flying = std::make_unique<NavLayer>();
    if (!flying->Build(air, settings_, areas_)) return false;
    flying_ = std::move(flying);
  }
  ground_ = std::move(ground);
  // This only fills the queues. ApplyObstacleChanges then empties them and rebuilds the tiles, so
  // the mesh is already carved when Build returns.
  RegisterSceneComponents();
  ApplyObstacleChanges();
  return true;
}

void NavWorld::RegisterSceneComponents() {
  for (NavMeshObstacle* o : scene_.FindObjectsOfType<NavMeshObstacle>())
    if (o->isActiveAndEnabled()) AddObstacle(*o);
  for (NavMeshAgent* a : scene_.FindObjectsOfType<NavMeshAgent>())
    if (a->isActiveAndEnabled()) AddAgent(*a);
}

// Null before a successful Build, and for flyers when no flying mesh was asked for. An agent whose
// slot index is 0 or more has a layer, because indices are reset before the layers go.
NavLayer* NavWorld::LayerFor(bool flying) const {
  return flying ? flying_.get() : ground_.get();
}

// Includes agents still waiting in the queue. Removal leaves null entries in a layer's list, so
// its entries are counted instead of taking its size.
int NavWorld::agentCount() const {
  int n = static_cast<int>(pendingAgents_.size());
  for (NavLayer* layer : {ground_.get(), flying_.get()})
    if (layer) n += static_cast<int>(std::count_if(layer->agents.begin(), layer->agents.end(),
                                                   [](NavMeshAgent* a) { return a != nullptr; }));
  return n;
}

// Agents are written again because ApplyParameters decides from the quality whether the obstacle
// avoidance flag is set; going to 0 has to clear it.
void NavWorld::SetAvoidance(int quality) {
  settings_.avoidanceQuality = std::clamp(quality, 0, 3);
  for (NavLayer* layer : {ground_.get(), flying_.get()})
    if (layer) {
      layer->SetAvoidance(settings_.avoidanceQuality);
      for (NavMeshAgent* a : layer->agents)
        if (a) a->ApplyParameters();
    }
}

std::optional<NavHit> NavWorld::SamplePosition(Vec3 point, float maxDistance,
                                               std::uint32_t areaMask, bool flying) const {
  FrameTiming::Zone zone(FrameTiming::kCrowd);
  NavLayer* layer = LayerFor(flying);
  // Written as a negation so that NaN is turned away along with negative distances.
  if (!layer || !(maxDistance >= 0)) return std::nullopt;
  dtQueryFilter filter = MakeFilter(*layer, areaMask);
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  Vec3 nearest;
  if (dtStatusFailed(layer->query->findNearestPoly(&point.x, ext, &filter, &ref, &nearest.x)) ||
      ref == 0)
    return std::nullopt;
  // The search covers a cube, whose corners lie farther off than maxDistance. With a limit of 2, a
  // point 1.8 away in both x and z is inside the cube but about 2.55 off, and is rejected here.
  float d = Distance(point, nearest);
  if (d > maxDistance) return std::nullopt;
  return NavHit{nearest, d};
}

// Snaps both ends to the mesh, searches a chain of polygons, then pulls a string through it to get
// the corners. It uses no crowd slot, so no agent is affected. Without a layer, a start or an end
// polygon, the path comes back without corners.
NavPath NavWorld::CalculatePath(Vec3 from, Vec3 to, std::uint32_t areaMask, bool flying) const {
  FrameTiming::Zone zone(FrameTiming::kCrowd);
  NavPath path;
  NavLayer* layer = LayerFor(flying);
  if (!layer) return path;
  dtQueryFilter filter = MakeFilter(*layer, areaMask);
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 start, end;
  layer->query->findNearestPoly(&from.x, kQueryExtents, &filter, &startRef, &start.x);
  layer->query->findNearestPoly(&to.x, kQueryExtents, &filter, &endRef, &end.x);
  if (!startRef || !endRef) return path;
  constexpr int kMaxPolys = 1024;
  std::vector<dtPolyRef> polys(kMaxPolys);
  int npolys = 0;
  dtStatus st = layer->query->findPath(startRef, endRef, &start.x, &end.x, &filter, polys.data(),
                                       &npolys, kMaxPolys);
  if (dtStatusFailed(st) || npolys == 0) return path;
  // A search that cannot reach the goal ends on the closest polygon it found, and one cut off at
  // 1024 polygons also stops short of endRef. Both are reported as partial.
  bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef;
  // The straight path must end on the last polygon of the chain, so the end moves to the point
  // there that is nearest to the goal.
  if (partial)
    layer->query->closestPointOnPoly(polys[npolys - 1], &to.x, &end.x, nullptr);
  constexpr int kMaxCorners = 256;
  std::vector<float> corners(kMaxCorners * 3);
  int ncorners = 0;
  layer->query->findStraightPath(&start.x, &end.x, polys.data(), npolys, corners.data(), nullptr,
                                 nullptr, &ncorners, kMaxCorners);
  for (int i = 0; i < ncorners; ++i)
    path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
  path.status = partial ? NavPathStatus::PathPartial : NavPathStatus::PathComplete;
  return path;
}

// --- Agents -------------------------------------------------------------------------------------

bool NavWorld::AddAgent(NavMeshAgent& agent) {
  // True means on a crowd or queued for one, not that a slot was found. Queuing checks for
  // duplicates because enabling and RegisterSceneComponents can both hand in the same agent.
  if (agent.slot_.index >= 0) return true;
  Ref<NavMeshAgent> ref(agent);
  if (std::find(pendingAgents_.begin(), pendingAgents_.end(), ref) == pendingAgents_.end())
    pendingAgents_.push_back(ref);
  return true;
}

void NavWorld::FlushPending() {
  // Swap out first: registering may log, and nothing here may re-enter with a stale iterator.
  auto agents = std::move(pendingAgents_);
  pendingAgents_.clear();
  auto obstacles = std::move(pendingObstacles_);
  pendingObstacles_.clear();
  // A component may have been destroyed or disabled while it waited, so each one is checked again.
  // Obstacles only enter the tile cache here; the remaining tiles are rebuilt in
  // ApplyObstacleChanges.
  for (auto& o : obstacles)
    if (o && o->isActiveAndEnabled()) AddObstacleNow(*o);
  for (auto& a : agents)
    if (a && a->isActiveAndEnabled()) AddAgentNow(*a);
}

// Takes a crowd slot, enlarging the crowd if it is full, and ties agent and slot together in both
// directions. It fails without a layer or once maxAgents is reached.
bool NavWorld::AddAgentNow(NavMeshAgent& agent) {
  if (agent.slot_.index >= 0) return true;
  NavLayer* layer = LayerFor(agent.flying);
  if (!layer) return false;
  Vec3 p = agent.transform().position();
  // From the transform's height down to the mesh, the reverse of what AfterCrowdStep does: at y
  // 3.5 with baseOffset 1 the agent joins at 2.5. Flyers join at the plane's height wherever their
  // transform is.
  p.y = agent.flying ? settings_.flyingPlaneY : p.y - agent.baseOffset;
  // Radius and height are enough to take the slot. ApplyParameters fills in speed, filter and
  // flags below, once the index it needs is set.
  dtCrowdAgentParams params{};
  params.radius = agent.radius;
  params.height = agent.height;
  int idx = layer->crowd->addAgent(&p.x, &params);
  // Detour returns the number of slots here, used or not. A full crowd doubles up to the limit:
  // from 128 with maxAgents 500 it goes to 256, then 500.
  const int capacity = layer->crowd->getAgentCount();
  if (idx < 0 && capacity < settings_.maxAgents &&
      layer->GrowCrowd(std::min(settings_.maxAgents, capacity * 2)))
    idx = layer->crowd->addAgent(&p.x, &params);
  if (idx < 0) {
    Log::Errorf("NavWorld: the crowd is full ({} agents); \"{}\" does not move",
                settings_.maxAgents, agent.gameObject().name());
    return false;
  }
  layer->agents[idx] = &agent;
  ++layer->agentCount;
  layer->slotsInUse = std::max(layer->slotsInUse, idx + 1);
  agent.slot_.index = idx;
  // Remembers which crowd the index belongs to, so changing the `flying` field later does not send
  // lookups to the other crowd.
  agent.slot_.flying = agent.flying;
  agent.ApplyParameters();
  return true;
}

// Covers an agent still queued, one on a crowd, and one that is neither, so a second call does
// nothing.
void NavWorld::RemoveAgent(NavMeshAgent& agent) {
  auto pending = std::find(pendingAgents_.begin(), pendingAgents_.end(), Ref<NavMeshAgent>(agent));
  if (pending != pendingAgents_.end()) pendingAgents_.erase(pending);
  if (agent.slot_.index < 0) return;
  NavLayer* layer = LayerFor(agent.slot_.flying);
  if (layer) {
    layer->crowd->removeAgent(agent.slot_.index);
    layer->agents[agent.slot_.index] = nullptr;
    // The used range shrinks past trailing empty slots only. With 0, 1 and 2 taken, removing 1
    // leaves slotsInUse at 3; removing 2 afterwards brings it down to 1.
    --layer->agentCount;
    while (layer->slotsInUse > 0 && !layer->agents[layer->slotsInUse - 1]) --layer->slotsInUse;
  }
  agent.slot_.index = -1;
}

// Slots and refs are cleared before the layers are destroyed, so a component that is disabled
// later finds itself unregistered and does not reach for a crowd or tile cache that is gone.
void NavWorld::OnSceneUnload() {
  for (NavLayer* layer : {ground_.get(), flying_.get()})
    if (layer)
      for (NavMeshAgent* a : layer->agents)
        if (a) a->slot_.index = -1;
  for (auto& o : obstacles_)
    if (NavMeshObstacle* ob = o.get()) ob->slot_.refs.clear();
  obstacles_.clear();
  pendingAgents_.clear();
  pendingObstacles_.clear();
  changedRects_.clear();
  ground_.reset();
  flying_.reset();
}

void NavWorld::OnComponentRemoved(Component& c) {
  if (auto* a = dynamic_cast<NavMeshAgent*>(&c)) RemoveAgent(*a);
  if (auto* o = dynamic_cast<NavMeshObstacle*>(&c)) RemoveObstacle(*o);
}

// --- Obstacles ----------------------------------------------------------------------------------

void NavWorld::AddObstacle(NavMeshObstacle& obstacle) {
  // The pose is read when the queue is emptied, not here, so an object placed just after it was
  // enabled is carved at its new place.
  Ref<NavMeshObstacle> ref(obstacle);
  if (std::find(pendingObstacles_.begin(), pendingObstacles_.end(), ref) == pendingObstacles_.end())
    pendingObstacles_.push_back(ref);
}

// Turns the shape into one or more tile cache obstacles and notes the ground they cover for
// re-planning. An obstacle that is already carved is left alone, so a moved one must go through
// RemoveObstacle first.
void NavWorld::AddObstacleNow(NavMeshObstacle& obstacle) {
  if (!ground_ || !obstacle.carving || obstacle.carved()) return;
  if (std::find(obstacles_.begin(), obstacles_.end(), Ref<NavMeshObstacle>(obstacle)) ==
      obstacles_.end())
    obstacles_.emplace_back(obstacle);
  const Transform& t = obstacle.transform();
  Quat rot = t.rotation();
  float yaw = YawOf(rot);
  // Mirrored objects have negative scale; the absolute value keeps sizes positive.
  Vec3 scale = glm::abs(t.lossyScale());
  Vec3 size = glm::abs(obstacle.size) * scale;
  Vec3 center = t.position() + rot * (obstacle.center * scale);
  // The transform's own pose is stored, not the shape's centre, because Update compares it with
  // the transform.
  obstacle.slot_.carvedPosition = t.position();
  obstacle.slot_.carvedYaw = yaw;
  obstacle.slot_.checkedStamp = t.worldStamp();

  // The tile cache marks cells after erosion, so widen by the agent radius here; reach a little
  // below the base so the ground under a building is caught.
  const float r = settings_.agentRadius;
  // With the base at y 0 and agentMaxClimb 0.4 the carved volume starts at -0.9.
  const float bottom = center.y - size.y * 0.5f - settings_.agentMaxClimb - 0.5f;
  const float top = center.y + size.y * 0.5f;
  dtTileCache& tc = *ground_->tileCache;

  // Half extents are along the box's own axes, before yaw is applied.
  struct Piece {
    Vec2 c, half;
    float yaw;
  };
  std::vector<Piece> boxes;
  if (obstacle.shape == NavObstacleShape::Cylinder) {
    float radius = std::max(size.x, size.z) * 0.5f + r;
    if (2 * radius <= ground_->tileWorldSize) {
      // Detour places a cylinder by the centre of its base, unlike the boxes below, which are
      // placed by their middle.
      float pos[3] = {center.x, bottom, center.z};
      dtObstacleRef ref = 0;
      dtStatus st = tc.addObstacle(pos, radius, top - bottom, &ref);
      // The tile cache holds a limited number of waiting requests. When that is full, update works
      // some off and the request is tried again; without this, a burst of obstacles would lose
      // some.
      while (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        bool done = false;
        tc.update(0, ground_->mesh.get(), &done);
        st = tc.addObstacle(pos, radius, top - bottom, &ref);
      }
      if (dtStatusSucceed(st)) obstacle.slot_.refs.push_back(ref);
      else Log::Errorf("NavWorld: no room for obstacle \"{}\"", obstacle.gameObject().name());
      changedRects_.emplace_back(center.x - radius, center.z - radius, center.x + radius,
                                 center.z + radius);
      obstaclesDirty_ = true;
      return;
    }
    // A cylinder wider than a tile would touch more tiles than one obstacle may (8): cover it
    // with two squares turned 45 degrees apart (an octagon around the circle).
    boxes.push_back({{center.x, center.z}, {radius, radius}, yaw});
    boxes.push_back({{center.x, center.z}, {radius, radius}, yaw + glm::radians(45.0f)});
  } else {
    boxes.push_back({{center.x, center.z}, {size.x * 0.5f + r, size.z * 0.5f + r}, yaw});
  }

  for (const Piece& box : boxes) {
    // Split so that each piece's bounds span at most one tile width (at most 2 x 2 tiles).
    float c = std::abs(std::cos(box.yaw)), s = std::abs(std::sin(box.yaw));
    // Cuts the longer side once more until the turned piece's bounds fit a tile. Half extents 10
    // by 3 at yaw 0 with tiles 12 wide: the span of 20 is too much, so nx becomes 2 and the pieces
    // span 10 by 6.
    int nx = 1, nz = 1;
    for (int guard = 0; guard < 64; ++guard) {
      float hx = box.half.x / nx, hz = box.half.y / nz;
      float wx = 2 * (hx * c + hz * s), wz = 2 * (hx * s + hz * c);
      if (std::max(wx, wz) <= ground_->tileWorldSize) break;
      if (hx >= hz) ++nx;
      else ++nz;
    }
    float hx = box.half.x / nx, hz = box.half.y / nz;
    // The box's x and z axes in world space, with the same turning direction as
    // NavAreaVolume::Box.
    Vec2 ax(std::cos(box.yaw), -std::sin(box.yaw)), az(std::sin(box.yaw), std::cos(box.yaw));
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < nz; ++j) {
        // Centre of piece (i, j), counted from the box's corner. In the example above hx is 5, so
        // the two centres lie at -10 + 5 = -5 and -10 + 15 = 5 along x.
        Vec2 off = ax * (-box.half.x + (2 * i + 1) * hx) + az * (-box.half.y + (2 * j + 1) * hz);
        Vec2 pc = box.c + off;
        float cpos[3] = {pc.x, (bottom + top) * 0.5f, pc.y};
        float half[3] = {hx, (top - bottom) * 0.5f, hz};
        dtObstacleRef ref = 0;
        dtStatus st = tc.addBoxObstacle(cpos, half, box.yaw, &ref);
        while (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
          bool done = false;
          tc.update(0, ground_->mesh.get(), &done);
          st = tc.addBoxObstacle(cpos, half, box.yaw, &ref);
        }
        // A piece that finds no room is logged and left out; the other pieces still carve.
        if (dtStatusFailed(st)) {
          Log::Errorf("NavWorld: no room for obstacle \"{}\" (raise maxObstacles)",
                      obstacle.gameObject().name());
          continue;
        }
        obstacle.slot_.refs.push_back(ref);
        // World bounds of the turned piece, using the absolute sine and cosine from above.
        float ex = hx * c + hz * s, ez = hx * s + hz * c;
        changedRects_.emplace_back(pc.x - ex, pc.y - ez, pc.x + ex, pc.y + ez);
      }
  }
  obstaclesDirty_ = true;
}

// Takes the obstacle out of the queue, the tile cache and the list. The hole closes when the tiles
// are rebuilt in ApplyObstacleChanges.
void NavWorld::RemoveObstacle(NavMeshObstacle& obstacle) {
  auto pending = std::find(pendingObstacles_.begin(), pendingObstacles_.end(),
                           Ref<NavMeshObstacle>(obstacle));
  if (pending != pendingObstacles_.end()) pendingObstacles_.erase(pending);
  if (ground_ && !obstacle.slot_.refs.empty()) {
    dtTileCache& tc = *ground_->tileCache;
    for (dtObstacleRef ref : obstacle.slot_.refs) {
      // The bounds are read while the ref is still valid. They mark the freed ground, where agents
      // passing by may now find a shorter way.
      if (const dtTileCacheObstacle* ob = tc.getObstacleByRef(ref)) {
        float bmin[3], bmax[3];
        tc.getObstacleBounds(ob, bmin, bmax);
        changedRects_.emplace_back(bmin[0], bmin[2], bmax[0], bmax[2]);
      }
      dtStatus st = tc.removeObstacle(ref);
      while (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        bool done = false;
        tc.update(0, ground_->mesh.get(), &done);
        st = tc.removeObstacle(ref);
      }
    }
    obstaclesDirty_ = true;
  }
  // From here carved() is false, which lets AddObstacleNow carve the obstacle again.
  obstacle.slot_.refs.clear();
  auto it = std::find(obstacles_.begin(), obstacles_.end(), Ref<NavMeshObstacle>(obstacle));
  if (it != obstacles_.end()) obstacles_.erase(it);
}

// Queued components join first so that their holes are part of this rebuild. With nothing dirty,
// no tile is touched and no agent re-plans.
void NavWorld::ApplyObstacleChanges() {
  if (!ground_) return;
  FlushPending();
  if (!obstaclesDirty_) return;
  bool upToDate = false;
  // One tile per call; a few hundred calls cover any realistic burst of changes.
  for (int guard = 0; guard < 100000 && !upToDate; ++guard)
    ground_->tileCache->update(0, ground_->mesh.get(), &upToDate);
  // Agents re-plan after the tile loop, since a path asked for halfway could run through tiles
  // about to change.
  obstaclesDirty_ = false;
  ReplanTouchedAgents();
}

// Looks at the ground crowd alone, as the flying mesh is not carved. The caller has made sure
// ground_ exists.
void NavWorld::ReplanTouchedAgents() {
  NavLayer& layer = *ground_;
  for (int i = 0; i < layer.slotsInUse; ++i) {
    NavMeshAgent* a = layer.agents[i];
    if (!a || !a->hasDestination_ || a->arrived_) continue;
    const dtCrowdAgent* ag = layer.crowd->getAgent(i);
    bool touched = false;
    const dtPolyRef* path = ag->corridor.getPath();
    for (int k = 0; k < ag->corridor.getPathCount() && !touched; ++k)
      touched = !layer.mesh->isValidPolyRef(path[k]);
    // The line runs from where the agent is now, so changes behind it do not count unless its
    // corridor holds a stale ref.
    Vec2 from(ag->npos[0], ag->npos[2]), to(a->destination_.x, a->destination_.z);
    for (std::size_t r = 0; r < changedRects_.size() && !touched; ++r)
      touched = SegmentHitsRect(from, to, changedRects_[r]);
    // This snaps the destination to the mesh again, so a goal that was just built over moves to a
    // nearby free point. If none is found, the destination stays as it was.
    if (touched) a->RequestPath();
  }
  // Cleared once all agents have been tested; rectangles left over would trigger the same
  // re-planning after the next change.
  changedRects_.clear();
}

// --- Frame --------------------------------------------------------------------------------------

void NavWorld::Update(float dt) {
  if (!ground_) return;
  FrameTiming::Zone zone(FrameTiming::kCrowd);
  // Obstacles that moved far enough carve again where they are now. Buildings stand still:
  // only a transform changed since the last look is compared with where it was carved.
  for (std::size_t i = 0; i < obstacles_.size(); ++i) {
    NavMeshObstacle* o = obstacles_[i].get();
    if (!o || !o->carved()) continue;
    const Transform& t = o->transform();
    const std::uint64_t stamp = t.worldStamp();
    if (stamp == o->slot_.checkedStamp) continue;
    // The stamp is noted even for a move too small to matter, but the carved pose is kept, so
    // small moves add up. With a threshold of 0.1, three steps of 0.04 one way re-carve on the
    // third, at 0.12.
    o->slot_.checkedStamp = stamp;
    float moved = DistanceXZ(t.position(), o->slot_.carvedPosition);
    float turned = std::abs(YawOf(t.rotation()) - o->slot_.carvedYaw);
    if (moved > o->moveThreshold || turned > o->moveThreshold * 0.1f) {
      RemoveObstacle(*o);
      AddObstacleNow(*o);
    }
  }
  ApplyObstacleChanges();
  // With no time passing, obstacle changes still take effect but agents do not move.
  if (dt <= 0) return;

  for (NavLayer* layer : {ground_.get(), flying_.get()}) {
    // A crowd without agents has nothing to step, and its step still walks every slot and
    // clears its whole proximity grid (most maps have no flying units at all).
    if (!layer || layer->agentCount == 0) continue;
    // Standing agents make most of a big match's crowd: avoidance is sure to leave them
    // standing and is spared.
    const bool spare = settings_.spareStillAgents && settings_.avoidanceQuality > 0;
    // Must come before the loop below, which hands each agent its answer.
    if (spare) layer->FindStill();
    for (int i = 0; i < layer->slotsInUse; ++i)
      if (NavMeshAgent* a = layer->agents[i])
        a->BeforeCrowdStep(*layer->crowd, settings_.avoidanceQuality,
                           spare && i < static_cast<int>(layer->still.size()) && layer->still[i]);
    // The order matters: BeforeCrowdStep sets speed caps and avoidance flags for this step,
    // SeparateOverlaps corrects the positions it leaves, and AfterCrowdStep copies the corrected
    // ones to the transforms.
    layer->crowd->update(dt, nullptr);
    layer->SeparateOverlaps();
    for (int i = 0; i < layer->slotsInUse; ++i)
      if (NavMeshAgent* a = layer->agents[i]) a->AfterCrowdStep(*layer->crowd, dt);
  }
}

// Folds index, position and velocity of each agent on a crowd into the caller's hash, ground layer
// first. Queued agents and obstacles are not part of it.
void NavWorld::HashState(std::uint64_t& hash) const {
  for (NavLayer* layer : {ground_.get(), flying_.get()}) {
    if (!layer) continue;
    for (int i = 0; i < layer->slotsInUse; ++i) {
      if (!layer->agents[i]) continue;
      const dtCrowdAgent* ag = layer->crowd->getAgent(i);
      std::uint32_t idx = static_cast<std::uint32_t>(i);
      // The index goes in too, so the same positions on different slots give a different hash.
      Fold(hash, &idx, sizeof idx);
      Fold(hash, ag->npos, sizeof ag->npos);
      Fold(hash, ag->vel, sizeof ag->vel);
    }
  }
}

}  // namespace rts
