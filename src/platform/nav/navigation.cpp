// The scene binding of navigation. Agents and obstacles register when enabled and are put on
// the meshes when these exist; a (re)build puts every registered one back. Game code never sees
// NavWorld handles: components hold them, and they start fresh in every copy.
#include "platform/nav/navigation.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/physics/physics.h"
#include "platform/terrain.h"

namespace rts {

namespace {

/// Metres between the mesh's own height and the terrain's within which the terrain's wins. The
/// mesh approximates the ground to a voxel and its simplification error; farther apart, the
/// agent is on something else (a platform) and keeps the mesh height.
constexpr float kRefineWindow = 1.5f;

// Keeps only the heading: the rotated forward is measured on the ground plane and pitch and roll
// are dropped. The result is in radians, with a forward of (0, 0, 1) giving 0 and (1, 0, 0) giving
// pi/2.
float YawOf(Quat q) {
  Vec3 f = q * kForward;
  return std::atan2(f.x, f.z);
}

// A collider with a Rigidbody may move after the build, while what it added to the mesh or cut
// from it would stay behind, so such colliders are left out.
bool StaticSolid(const Collider& c) {
  return c.isActiveAndEnabled() && !c.isTrigger() && c.attachedRigidbody() == nullptr;
}

// Takes the face at the box's local +y. The corners go through TransformPoint, so scale, rotation
// and parents are already in them and must not be applied again.
void AddBoxTop(NavInputGeometry& g, const BoxCollider& b) {
  const Transform& t = b.transform();
  Vec3 h = b.size() * 0.5f;
  Vec3 c = b.center();
  Vec3 p[4] = {t.TransformPoint(c + Vec3(-h.x, h.y, -h.z)), t.TransformPoint(c + Vec3(-h.x, h.y, h.z)),
               t.TransformPoint(c + Vec3(h.x, h.y, h.z)), t.TransformPoint(c + Vec3(h.x, h.y, -h.z))};
  // The edges run along local +z and +x, whose cross product is +y for an upright box. Its length
  // is the area of the face, so the check below drops flat or zero-sized boxes before normalize
  // would divide by nothing.
  Vec3 n = glm::cross(p[1] - p[0], p[3] - p[0]);
  if (glm::length(n) < 1e-9f) return;
  n = glm::normalize(n);
  // The y of a unit normal is the cosine of its tilt: 0.5 means that faces steeper than 60 degrees
  // are skipped.
  if (std::abs(n.y) < 0.5f) return;  // not a floor
  // Both branches wind the triangles so that their normals point up; a mirroring scale turns the
  // corner order round and needs the second one.
  if (n.y > 0) {
    g.AddTriangle(p[0], p[1], p[3]);
    g.AddTriangle(p[3], p[1], p[2]);
  } else {
    g.AddTriangle(p[0], p[3], p[1]);
    g.AddTriangle(p[3], p[2], p[1]);
  }
}

// Box volumes are centred on their middle, cylinders on their foot. Shapes other than box, sphere
// and capsule return false, and Build then cuts nothing for them.
bool ObstacleVolume(const Collider& c, NavVolume& v) {
  const Transform& t = c.transform();
  // Absolute, because a mirrored object has negative scale and would give negative extents.
  Vec3 s = glm::abs(t.lossyScale());
  v.area = NavAreas::kNotWalkable;
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    v.cylinder = false;
    v.center = t.TransformPoint(b->center());
    v.halfExtents = b->size() * s * 0.5f;
    v.yaw = YawOf(t.rotation());
    return true;
  }
  Bounds bb = c.bounds();
  if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
    // The largest axis scale counts: radius 1 under scale (1, 2, 1) gives r = 2, and a cylinder 4
    // high whose foot lies 2 below the centre.
    float r = sp->radius() * std::max({s.x, s.y, s.z});
    v.cylinder = true;
    v.center = bb.center - Vec3(0, r, 0);
    v.radius = r;
    v.height = 2 * r;
    return true;
  }
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    Vec3 up = t.rotation() * (cap->direction() == 0 ? kRight : cap->direction() == 2 ? kForward : kUp);
    // Within about 8 degrees of upright the capsule counts as standing and becomes a cylinder;
    // foot and height come from its world bounds.
    if (std::abs(up.y) > 0.99f) {
      v.cylinder = true;
      v.radius = cap->radius() * std::max(s.x, s.z);
      v.center = bb.center - Vec3(0, bb.extents.y, 0);
      v.height = bb.extents.y * 2;
      return true;
    }
    // Lying or leaning: its bounds.
    v.cylinder = false;
    v.center = bb.center;
    v.halfExtents = bb.extents;
    v.yaw = 0;
    return true;
  }
  return false;
}

}  // namespace

NavBuildSettings NavMeshSettings::FlyingDefaults() {
  NavBuildSettings s;
  s.agentMaxSlope = 90.f;   // flyers cross cliffs
  s.agentMaxClimb = 20.f;   // and the steps between plateaus
  s.agentHeight = 1.f;
  return s;
}

// --- System -----------------------------------------------------------------------------------------

NavigationSystem::NavigationSystem(Scene& scene) : scene_(scene) {}

// The components may outlive the system, so their pointer to it and their handles into its meshes
// are cleared here.
NavigationSystem::~NavigationSystem() {
  for (NavMeshAgent* a : agents_) {
    a->id_.value = -1;
    a->system_.value = nullptr;
    a->registered_.value = false;
  }
  for (NavMeshObstacle* o : obstacles_) {
    o->obstacle_.value = -1;
    o->system_.value = nullptr;
    o->registered_.value = false;
  }
}

NavigationSystem& NavigationSystem::Of(Scene& scene) {
  if (auto* n = scene.GetSystem<NavigationSystem>()) return *n;
  return scene.AddSystem(std::make_unique<NavigationSystem>(scene));
}

// Tests whether a build was tried, not whether it worked: a scene without ground fails and logs
// once instead of every frame. Only a direct call of Build tries again.
bool NavigationSystem::EnsureBuilt() {
  if (!triedBuild_) Build();
  return built_;
}

bool NavigationSystem::Build() {
  // From here on Register places newcomers itself; those that came earlier wait for the loops at
  // the end of Build.
  triedBuild_ = true;
  const NavMeshSettings* ns = scene_.FindObjectOfType<NavMeshSettings>();
  NavBuildSettings gs = ns ? ns->ground : NavBuildSettings{};
  NavBuildSettings fs = ns ? ns->flying : NavMeshSettings::FlyingDefaults();
  LayerMask groundLayers(ns ? ns->groundLayers : LayerMask::Of(Layers::kTerrain).value);
  LayerMask obstacleLayers(ns ? ns->obstacleLayers : LayerMask::Of(Layers::kObstacle).value);
  bool buildFlying = ns ? ns->buildFlyingMesh : true;

  NavInputGeometry ground, flying;
  terrains_.clear();
  for (const Terrain* t : scene_.FindObjectsOfType<Terrain>()) {
    if (!t->isActiveAndEnabled()) continue;
    Vec3 o = t->origin();
    // The water level is relative to the terrain's origin: origin height 5 and level 2 put the
    // surface at 7. The flying mesh gets no water, so flyers cross it.
    ground.AddHeightField(t->heightField(), o, t->hasWater, o.y + t->waterLevel);
    flying.AddHeightField(t->heightField(), o);
    // Ref takes a non-const pointer; the sampler below only reads through it. As a weak handle it
    // turns null when the terrain is destroyed.
    terrains_.emplace_back(const_cast<Terrain*>(t));
  }
  for (const BoxCollider* b : scene_.FindObjectsOfType<BoxCollider>())
    if (StaticSolid(*b) && groundLayers.Contains(b->gameObject().layer())) {
      AddBoxTop(ground, *b);
      AddBoxTop(flying, *b);
    }
  for (const Collider* c : scene_.FindObjectsOfType<Collider>()) {
    if (!StaticSolid(*c) || !obstacleLayers.Contains(c->gameObject().layer())) continue;
    NavVolume v;
    if (ObstacleVolume(*c, v)) ground.volumes.push_back(v);
  }
  for (const NavMeshModifierVolume* m : scene_.FindObjectsOfType<NavMeshModifierVolume>()) {
    if (!m->isActiveAndEnabled()) continue;
    const Transform& t = m->transform();
    NavVolume v;
    v.center = t.TransformPoint(m->center);
    // Size (4, 4, 4) under scale (2, 1, 2) gives half extents (4, 2, 4).
    v.halfExtents = glm::abs(m->size * t.lossyScale()) * 0.5f;
    v.yaw = YawOf(t.rotation());
    v.area = m->area;
    ground.volumes.push_back(v);
  }

  // built_ speaks for the ground mesh alone. A failed flying mesh leaves it true, and is logged
  // only when the ground worked, so that a scene without ground reports one error.
  built_ = ground_.Build(ground, gs);
  if (!built_)
    Log::Errorf("[Navigation]: the ground navigation mesh could not be built: {}.", ground_.error());
  if (buildFlying && !flying_.Build(flying, fs) && built_)
    Log::Errorf("[Navigation]: the flying navigation mesh could not be built: {}.", flying_.error());

  // On entry y is the mesh height. With the mesh at 10 and the terrain at 10.3, y becomes 10.3; on
  // a platform at 14 the gap exceeds the window, and y stays. Where terrains overlap, the first
  // one within the window wins.
  auto sampler = [this](float x, float z, float& y) {
    for (const Ref<Terrain>& ref : terrains_) {
      const Terrain* t = ref.get();
      if (!t) continue;
      Vec3 p(x, y, z);
      if (!t->Contains(p)) continue;
      float h = t->SampleHeight(p);
      if (std::abs(h - y) <= kRefineWindow) {
        y = h;
        return true;
      }
    }
    return false;
  };
  ground_.SetHeightSampler(sampler);
  flying_.SetHeightSampler(sampler);

  // The old handles mean nothing on the new mesh. They are reset first because Place returns early
  // when its mesh was not built, and -1 then makes the sync steps skip the agent.
  for (NavMeshAgent* a : agents_) {
    a->id_.value = -1;
    Place(*a);
  }
  for (NavMeshObstacle* o : obstacles_) {
    o->obstacle_.value = -1;
    Carve(*o);
  }
  ground_.UpdateObstacles();
  return built_;
}

// The flag makes a second call harmless; a double entry in the list would leave a dangling pointer
// after Unregister, which erases one.
void NavigationSystem::Register(NavMeshAgent& a) {
  if (a.registered_.value) return;
  a.registered_.value = true;
  a.system_.value = this;
  agents_.push_back(&a);
  if (triedBuild_) Place(a);
}

void NavigationSystem::Place(NavMeshAgent& a) {
  // Remembers which mesh holds the agent. agentType may change at any time, but removal and
  // read-back must go to the mesh that issued the handle.
  a.placedType_.value = a.agentType;
  NavWorld& w = world(a.agentType);
  if (!w.built()) return;
  // The crowd works with the point on the ground: a transform at height 12 with baseOffset 2 is
  // placed at 10.
  Vec3 p = a.transform().position() - Vec3(0, a.baseOffset, 0);
  a.id_.value = w.AddAgent(p, a.Config());
  // The baseline for SyncAgentIn; without it the first frame would take the agent for teleported.
  a.written_.value = p;
  // An agent off the mesh keeps its handle, and SyncAgentOut leaves its transform alone. The flag
  // stops each rebuild from logging the same agent again.
  if (!w.isOnMesh(a.id_.value)) {
    if (!a.placeFailed_.value)
      Log::Errorf("[NavMeshAgent]: '{}' is not close enough to the navigation mesh to be placed on it.",
                  a.gameObject().name());
    a.placeFailed_.value = true;
  }
}

void NavigationSystem::Unregister(NavMeshAgent& a) {
  if (!a.registered_.value) return;
  if (a.id_.value >= 0) world(a.placedType_.value).RemoveAgent(a.id_.value);
  a.id_.value = -1;
  a.registered_.value = false;
  // The find cannot miss: registered_ is true only while the agent is in the list.
  agents_.erase(std::find(agents_.begin(), agents_.end(), &a));
}

void NavigationSystem::Register(NavMeshObstacle& o) {
  if (o.registered_.value) return;
  o.registered_.value = true;
  o.system_.value = this;
  obstacles_.push_back(&o);
  if (triedBuild_) Carve(o);
}

// Cuts the obstacle out of the ground mesh only, then records the shape and pose it was cut with,
// which Update compares against.
void NavigationSystem::Carve(NavMeshObstacle& o) {
  if (!ground_.built()) return;
  const Transform& t = o.transform();
  Vec3 s = glm::abs(t.lossyScale());
  Vec3 c = t.TransformPoint(o.center);
  if (o.shape == NavMeshObstacleShape::Box) {
    o.obstacle_.value = ground_.AddBoxObstacle(c, o.size * s * 0.5f, YawOf(t.rotation()));
  } else {
    // The cylinder is given by its foot: a centre at height 3 with h = 4 starts at 1.
    float h = o.height * s.y;
    o.obstacle_.value = ground_.AddCylinderObstacle(c - Vec3(0, h * 0.5f, 0),
                                                    o.radius * std::max(s.x, s.z), h);
  }
  if (o.obstacle_.value < 0)
    Log::Errorf("[NavMeshObstacle]: '{}' could not carve the navigation mesh: too many obstacles.",
                o.gameObject().name());
  // Recorded even when the carve failed, so Update does not retry and log every frame, but only
  // once the obstacle has changed.
  auto& k = o.carved_.value;
  k.shape = o.shape;
  k.center = o.center;
  k.size = o.size;
  k.radius = o.radius;
  k.height = o.height;
  k.position = t.position();
  k.rotation = t.rotation();
  k.scale = t.lossyScale();
}

void NavigationSystem::Unregister(NavMeshObstacle& o) {
  if (!o.registered_.value) return;
  if (o.obstacle_.value >= 0) ground_.RemoveObstacle(o.obstacle_.value);
  o.obstacle_.value = -1;
  o.registered_.value = false;
  obstacles_.erase(std::find(obstacles_.begin(), obstacles_.end(), &o));
}

// Brings the component's fields into the crowd before it steps; SyncAgentOut is the way back.
void NavigationSystem::SyncAgentIn(NavMeshAgent& a) {
  if (a.id_.value < 0) return;
  // The agent must leave the old mesh before Place overwrites placedType_, or the old handle could
  // no longer be matched to its mesh.
  if (a.placedType_.value != a.agentType) {
    world(a.placedType_.value).RemoveAgent(a.id_.value);
    a.id_.value = -1;
    Place(a);
    if (a.id_.value < 0) return;
  }
  NavWorld& w = world(a.agentType);
  const int id = a.id_.value;
  if (a.updatePosition) {
    Vec3 tp = a.transform().position() - Vec3(0, a.baseOffset, 0);
    // A millimetre of slack, since a position written through a parent's matrix and read back
    // differs by rounding.
    if (glm::length(tp - a.written_.value) > 1e-3f) {
      // Moved by code (a teleport): continue from there.
      bool had = w.hasPath(id) && !w.arrived(id);
      // Whether the agent was under way is read before the warp, and its goal is set again after
      // it; one that had arrived gets no new path.
      w.Warp(id, tp);
      if (had) w.SetDestination(id, a.requested_.value);
      a.written_.value = tp;
    }
  }
  NavAgentConfig cfg = a.Config();
  if (!(cfg == w.agentConfig(id))) w.SetAgentConfig(id, cfg);
  w.SetStopped(id, a.isStopped);
}

void NavigationSystem::SyncAgentOut(NavMeshAgent& a, float dt) {
  if (a.id_.value < 0) return;
  NavWorld& w = world(a.placedType_.value);
  const int id = a.id_.value;
  if (!w.isOnMesh(id)) return;
  Vec3 p = w.position(id);
  Transform& t = a.transform();
  if (a.updatePosition) {
    t.SetPosition(p + Vec3(0, a.baseOffset, 0));
    // Stored without the base offset, just as SyncAgentIn computes it, so the agent's own movement
    // is not mistaken for a teleport.
    a.written_.value = p;
  }
  if (a.updateRotation && dt > 0) {
    Vec3 v = w.velocity(id);
    v.y = 0;
    // The limit is a squared speed, so it means 0.01 per second; slower movement has no dependable
    // direction to face. The turn per frame is capped: angularSpeed 120 at dt 0.05 allows 6.
    if (glm::dot(v, v) > 1e-4f)
      t.SetRotation(RotateTowards(t.rotation(), LookRotation(v), a.angularSpeed * dt));
  }
}

// The order matters: obstacles are carved first, all agents are read in before either mesh steps,
// and transforms are written last, after which physics is told that they changed.
void NavigationSystem::Update(float dt) {
  if (scene_.unloading()) return;
  if (!EnsureBuilt()) return;
  for (NavMeshObstacle* o : obstacles_) {
    const Transform& t = o->transform();
    const auto& k = o->carved_.value;
    // Turning is measured as the way an outer edge travels, to share the threshold with moving.
    // Size (4, 2, 6) and radius 1 give a reach of 3, and a turn of 10 degrees then counts as 0.52.
    float reach = std::max({o->size.x, o->size.z, o->radius * 2}) * 0.5f;
    float turned = glm::radians(AngleDegrees(t.rotation(), k.rotation)) * reach;
    bool reshaped = k.shape != o->shape || k.center != o->center || k.size != o->size ||
                    k.radius != o->radius || k.height != o->height || k.scale != t.lossyScale();
    // Compared with the pose of the last carve, not of the last frame, so slow drift adds up until
    // it passes the threshold.
    if (reshaped || glm::length(t.position() - k.position) > o->carvingMoveThreshold ||
        turned > o->carvingMoveThreshold) {
      // Must come before Carve, which overwrites the handle and would leave the old hole without
      // an owner.
      if (o->obstacle_.value >= 0) ground_.RemoveObstacle(o->obstacle_.value);
      Carve(*o);
    }
  }
  for (std::size_t i = 0; i < agents_.size(); ++i) SyncAgentIn(*agents_[i]);
  ground_.Update(dt);
  flying_.Update(dt);
  for (std::size_t i = 0; i < agents_.size(); ++i) SyncAgentOut(*agents_[i], dt);
  if (auto* p = scene_.GetSystem<PhysicsSystem>()) p->MarkTransformsChanged();
}

void NavigationSystem::HashState(std::uint64_t& hash) const {
  ground_.HashState(hash);
  flying_.HashState(hash);
}

// --- Static front ------------------------------------------------------------------------------------

namespace {
// Builds on the first query. It asks the wanted mesh itself rather than EnsureBuilt's result,
// which covers the ground only. Null means no active scene or no such mesh.
NavWorld* ActiveWorld(NavAgentType type) {
  Scene* s = Scene::Active();
  if (!s) return nullptr;
  NavigationSystem& n = NavigationSystem::Of(*s);
  n.EnsureBuilt();
  NavWorld& w = n.world(type);
  return w.built() ? &w : nullptr;
}
}  // namespace

bool NavMesh::SamplePosition(Vec3 source, NavMeshHit& hit, float maxDistance, int areaMask,
                             NavAgentType type) {
  // Cleared first, so a failed query never leaves the result of an earlier one.
  hit = NavMeshHit{};
  NavWorld* w = ActiveWorld(type);
  Vec3 p;
  if (!w || !w->SamplePosition(source, maxDistance, areaMask, &p)) return false;
  hit.position = p;
  hit.distance = glm::length(p - source);
  hit.hit = true;
  return true;
}

bool NavMesh::CalculatePath(Vec3 source, Vec3 target, int areaMask, NavMeshPath& path,
                            NavAgentType type) {
  // A reused path loses its old corners even when no mesh exists. Every status but PathInvalid
  // returns true, so callers who care how far the path gets must read the status.
  path.corners.clear();
  path.status = NavMeshPathStatus::PathInvalid;
  NavWorld* w = ActiveWorld(type);
  if (!w) return false;
  path.status = w->CalculatePath(source, target, areaMask, &path.corners);
  return path.status != NavMeshPathStatus::PathInvalid;
}

void NavMesh::SetAreaCost(int area, float cost) {
  Scene* s = Scene::Active();
  if (!s) return;
  NavigationSystem& n = NavigationSystem::Of(*s);
  n.world(NavAgentType::Ground).SetAreaCost(area, cost);
  n.world(NavAgentType::Flying).SetAreaCost(area, cost);
}

// SetAreaCost gives both meshes the same value, so reading the ground's is enough. Neither call
// triggers a build.
float NavMesh::GetAreaCost(int area) {
  Scene* s = Scene::Active();
  if (!s) return 1.f;
  return NavigationSystem::Of(*s).world(NavAgentType::Ground).AreaCost(area);
}

}  // namespace rts
