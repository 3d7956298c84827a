// The agent is a view on its crowd slot: orders go to the crowd at once, and NavWorld::Update
// reads the crowd back after each step (pose, velocity, remaining distance, arrival).
//
// Stopping: DetourCrowd only slows down within two radii of the path's end. With autoBraking the
// agent's speed cap follows sqrt(2 a d) of the distance d left before the stopping distance, so it
// comes to rest there; without it, it arrives at speed and brakes (overshooting a little).
// Avoidance priority has no direct Detour counterpart: it scales the separation weight, so less
// important agents (higher numbers) give way more.
#include "platform/nav/nav_mesh_agent.h"
#include "platform/frame_timing.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/nav/nav_layer.h"
#include "platform/scene.h"

namespace rts {
namespace {

/// How far from the asked point a destination may be snapped onto the mesh (metres).
constexpr float kDestinationSnap[3] = {5, 10, 5};
/// Remaining distance that counts as arrived when the stopping distance is 0 (metres).
constexpr float kArriveEpsilon = 0.05f;
constexpr float kStallTime = 0.5f;
/// Within this many radii of the end of its path an agent steers without obstacle avoidance.
constexpr float kNoAvoidanceRadii = 3;

float RemainingAlongCorners(const dtCrowdAgent& ag) {
  float d = 0;
  const float* prev = ag.npos;
  for (int k = 0; k < ag.ncorners; ++k) {
    d += dtVdist(prev, &ag.cornerVerts[k * 3]);
    prev = &ag.cornerVerts[k * 3];
  }
  if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
    d += dtVdist(prev, ag.corridor.getTarget());
  return d;
}

}  // namespace

void NavMeshAgent::VisitFields(FieldVisitor& v) {
  v("speed", speed, AtLeast(0));
  v("angularSpeed", angularSpeed, AtLeast(0));
  v("acceleration", acceleration, AtLeast(0));
  v("stoppingDistance", stoppingDistance, AtLeast(0));
  v("autoBraking", autoBraking);
  v("radius", radius, Above(0).AtMost(kMaxAgentRadius));
  v("height", height, Above(0).AtMost(100));
  v("baseOffset", baseOffset);
  v("avoidancePriority", avoidancePriority, Between(0, 99));
  v("areaMask", areaMask);
  v("flying", flying);
}

void NavMeshAgent::VisitState(FieldVisitor& v) {
  v("destination", destination_);
  v("hasDestination", hasDestination_);
  v("stopped", stopped_);
  v("arrived", arrived_);
}

NavWorld* NavMeshAgent::World() const {
  NavWorld* w = scene() ? scene()->GetSystem<NavWorld>() : nullptr;
  // An agent enabled this frame joins its crowd on first use.
  if (w && slot_.index < 0 && !w->pendingAgents_.empty()) w->FlushPending();
  return w;
}

void NavMeshAgent::OnEnable() {
  if (NavWorld* w = World(); w && w->built()) w->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
  if (NavWorld* w = World()) w->RemoveAgent(*this);
  velocity_ = Vec3(0);
}

void NavMeshAgent::ApplyParameters() {
  NavWorld* w = World();
  if (!w || slot_.index < 0) return;
  NavLayer* layer = w->LayerFor(slot_.flying);
  dtCrowdAgentParams p{};
  p.radius = std::max(radius, 0.01f);
  p.height = std::max(height, 0.01f);
  p.maxAcceleration = std::max(acceleration, 0.0f);
  p.maxSpeed = CrowdSpeed();
  // Six neighbours at most are kept. Four radii lets an agent steer round one a body's width
  // ahead; below two it would only see the ones it already touches. Moving units see the ones
  // standing on their spots late and push them aside a little; a pushed unit turns back to
  // face its point (UnitMovement). NavLayer::SeparateOverlaps catches the close neighbours the
  // crowd's grid misses.
  p.collisionQueryRange = p.radius * 4;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 4.0f * static_cast<float>(std::clamp(avoidancePriority, 0, 99) + 1) / 100;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_SEPARATION;
  if (w->avoidanceQuality() > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = static_cast<unsigned char>(slot_.flying ? 0 : layer->CrowdFilterFor(areaMask));
  layer->crowd->updateAgentParameters(slot_.index, &p);
}

float NavMeshAgent::CrowdSpeed() const {
  if (stopped_) return 0;
  float v = std::max(speed, 0.0f);
  if (autoBraking && hasDestination_ && !arrived_ && stoppingDistance > 0 &&
      std::isfinite(remaining_)) {
    float left = std::max(0.0f, remaining_ - stoppingDistance);
    // The small floor keeps it creeping onto the mark instead of stalling just short of it.
    v = std::min(v, std::sqrt(2 * std::max(acceleration, 0.1f) * left) + 0.1f);
  }
  return v;
}

bool NavMeshAgent::isOnNavMesh() const {
  NavWorld* w = World();
  if (!w || slot_.index < 0) return false;
  return w->LayerFor(slot_.flying)->crowd->getAgent(slot_.index)->state ==
         DT_CROWDAGENT_STATE_WALKING;
}

bool NavMeshAgent::RequestPath() {
  FrameTiming::Zone zone(FrameTiming::kCrowd);
  NavWorld* w = World();
  if (!w || slot_.index < 0) return false;
  NavLayer* layer = w->LayerFor(slot_.flying);
  const dtCrowdAgent* ag = layer->crowd->getAgent(slot_.index);
  if (ag->state == DT_CROWDAGENT_STATE_INVALID) return false;
  Vec3 target = destination_;
  if (slot_.flying) target.y = w->settings().flyingPlaneY;
  dtPolyRef ref = 0;
  Vec3 nearest;
  layer->query->findNearestPoly(&target.x, kDestinationSnap,
                                layer->crowd->getFilter(ag->params.queryFilterType), &ref,
                                &nearest.x);
  if (!ref) return false;
  if (!layer->crowd->requestMoveTarget(slot_.index, ref, &nearest.x)) return false;
  destination_ = nearest;
  hasDestination_ = true;
  arrived_ = false;
  remaining_ = bestRemaining_ = std::numeric_limits<float>::infinity();
  stalledFor_ = 0;
  return true;
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  Vec3 keep = destination_;
  destination_ = target;
  if (RequestPath()) return true;
  destination_ = keep;
  return false;
}

void NavMeshAgent::ResetPath() {
  hasDestination_ = false;
  arrived_ = false;
  remaining_ = std::numeric_limits<float>::infinity();
  NavWorld* w = World();
  if (w && slot_.index >= 0) w->LayerFor(slot_.flying)->crowd->resetMoveTarget(slot_.index);
}

void NavMeshAgent::SetStopped(bool stopped) {
  stopped_ = stopped;
  NavWorld* w = World();
  if (w && slot_.index >= 0) BeforeCrowdStep(*w->LayerFor(slot_.flying)->crowd, w->avoidanceQuality());
}

bool NavMeshAgent::Warp(Vec3 position) {
  NavWorld* w = World();
  if (!w || slot_.index < 0) return false;
  NavLayer* layer = w->LayerFor(slot_.flying);
  Vec3 p = position;
  p.y = slot_.flying ? w->settings().flyingPlaneY : p.y - baseOffset;
  dtCrowdAgent* ag = layer->crowd->getEditableAgent(slot_.index);
  dtPolyRef ref = 0;
  Vec3 nearest;
  layer->query->findNearestPoly(&p.x, layer->crowd->getQueryHalfExtents(),
                                layer->crowd->getFilter(ag->params.queryFilterType), &ref,
                                &nearest.x);
  if (!ref) return false;
  // The crowd has no teleport; reset the slot the way dtCrowd::addAgent sets a new one up, so the
  // agent keeps its index (and its place in the stepping order).
  ag->corridor.reset(ref, &nearest.x);
  ag->boundary.reset();
  ag->partial = false;
  ag->topologyOptTime = 0;
  ag->targetReplanTime = 0;
  ag->nneis = 0;
  ag->ncorners = 0;
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->vel, 0, 0, 0);
  dtVcopy(ag->npos, &nearest.x);
  ag->desiredSpeed = 0;
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  ag->targetState = DT_CROWDAGENT_TARGET_NONE;
  velocity_ = Vec3(0);
  transform().SetPosition(nearest + Vec3(0, baseOffset, 0));
  if (hasDestination_ && !arrived_) RequestPath();
  return true;
}

bool NavMeshAgent::hasPath() const {
  NavWorld* w = World();
  if (!w || slot_.index < 0 || !hasDestination_ || arrived_) return false;
  return w->LayerFor(slot_.flying)->crowd->getAgent(slot_.index)->targetState ==
         DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::pathPending() const {
  NavWorld* w = World();
  if (!w || slot_.index < 0 || !hasDestination_ || arrived_) return false;
  unsigned char s = w->LayerFor(slot_.flying)->crowd->getAgent(slot_.index)->targetState;
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

NavPathStatus NavMeshAgent::pathStatus() const { return lastStatus_; }

float NavMeshAgent::remainingDistance() const { return remaining_; }

Vec3 NavMeshAgent::velocity() const { return velocity_; }

void NavMeshAgent::BeforeCrowdStep(dtCrowd& crowd, int avoidanceQuality, bool still) {
  if (slot_.index < 0) return;
  dtCrowdAgent* ag = crowd.getEditableAgent(slot_.index);
  ag->params.maxSpeed = CrowdSpeed();
  // Close to the goal avoidance only holds it off: on a goal by a wall or a building's side the
  // sampled velocities that reach it all count as hitting the edge. Separation and the crowd's
  // collisions still keep it off its neighbours.
  // An agent that wants to stand gets from avoidance the zero it gets without it.
  bool avoid = avoidanceQuality > 0 && !still &&
               !(hasDestination_ && !arrived_ && remaining_ < kNoAvoidanceRadii * radius);
  if (avoid) ag->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  else ag->params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
}

void NavMeshAgent::AfterCrowdStep(dtCrowd& crowd, float dt) {
  if (slot_.index < 0) return;
  const dtCrowdAgent* ag = crowd.getAgent(slot_.index);
  velocity_ = Vec3(ag->vel[0], ag->vel[1], ag->vel[2]);
  if (ag->state != DT_CROWDAGENT_STATE_WALKING) return;

  if (hasDestination_ && !arrived_) {
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
      lastStatus_ = NavPathStatus::PathInvalid;
      remaining_ = std::numeric_limits<float>::infinity();
    } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      lastStatus_ = ag->partial ? NavPathStatus::PathPartial : NavPathStatus::PathComplete;
      remaining_ = RemainingAlongCorners(*ag);
      // An end point on the mesh's edge (a shore, a building's side) is never quite reached:
      // the crowd keeps agents a radius off walls. Within a radius and no longer closing in for
      // half a second counts as arrived.
      if (remaining_ < bestRemaining_ - 0.01f) {
        bestRemaining_ = remaining_;
        stalledFor_ = 0;
      } else if (remaining_ <= radius + stoppingDistance) {
        stalledFor_ += dt;
      }
      if (remaining_ <= std::max(stoppingDistance, kArriveEpsilon) || stalledFor_ >= kStallTime) {
        arrived_ = true;
        crowd.resetMoveTarget(slot_.index);
      }
    }
  }

  // A standing agent leaves its transform untouched: what follows transform changes (physics
  // re-reading colliders, cached matrices) then skips it.
  const Vec3 placed = Vec3(ag->npos[0], ag->npos[1], ag->npos[2]) + Vec3(0, baseOffset, 0);
  Transform& t = transform();
  if (t.position() != placed) t.SetPosition(placed);
  Vec3 flat(velocity_.x, 0, velocity_.z);
  if (glm::dot(flat, flat) > 1e-4f) {
    const Quat now = t.rotation();
    const Quat turned = RotateTowards(now, LookRotation(flat), angularSpeed * dt);
    if (turned != now) t.SetRotation(turned);
  }
}

}  // namespace rts
