#include "platform/nav/nav_mesh_agent.h"

namespace rts {

void NavMeshAgent::VisitFields(FieldVisitor& v) {
  v("agentType", agentType);
  v("baseOffset", baseOffset);
  v("speed", speed);
  v("angularSpeed", angularSpeed);
  v("acceleration", acceleration);
  v("stoppingDistance", stoppingDistance);
  v("autoBraking", autoBraking);
  v("radius", radius);
  v("height", height);
  v("avoidancePriority", avoidancePriority);
  v("obstacleAvoidanceType", obstacleAvoidanceType);
  v("areaMask", areaMask);
  v("updatePosition", updatePosition);
  v("updateRotation", updateRotation);
}

void NavMeshAgent::VisitState(FieldVisitor& v) { v("isStopped", isStopped); }

NavAgentConfig NavMeshAgent::Config() const {
  NavAgentConfig c;
  c.radius = radius;
  c.height = height;
  c.speed = speed;
  c.acceleration = acceleration;
  c.stoppingDistance = stoppingDistance;
  c.autoBraking = autoBraking;
  c.avoidancePriority = avoidancePriority;
  c.areaMask = areaMask;
  c.avoidance = obstacleAvoidanceType;
  return c;
}

NavWorld* NavMeshAgent::World() const {
  if (!system_.value || id_.value < 0) return nullptr;
  return &system_.value->world(placedType_.value);
}

void NavMeshAgent::OnEnable() {
  if (Scene* s = scene()) NavigationSystem::Of(*s).Register(*this);
}

void NavMeshAgent::OnDisable() {
  if (system_.value) system_.value->Unregister(*this);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  requested_.value = target;
  if (!system_.value) return false;
  system_.value->EnsureBuilt();
  NavWorld* w = World();
  if (!w) return false;
  w->SetStopped(id_.value, isStopped);
  return w->SetDestination(id_.value, target);
}

Vec3 NavMeshAgent::destination() const {
  NavWorld* w = World();
  return w && w->hasPath(id_.value) ? w->destination(id_.value) : transform().position();
}

void NavMeshAgent::ResetPath() {
  if (NavWorld* w = World()) w->ResetPath(id_.value);
}

bool NavMeshAgent::Warp(Vec3 position) {
  if (system_.value) system_.value->EnsureBuilt();
  NavWorld* w = World();
  if (!w || !w->Warp(id_.value, position)) return false;
  Vec3 p = w->position(id_.value);
  written_.value = p;
  if (updatePosition) transform().SetPosition(p + Vec3(0, baseOffset, 0));
  return true;
}

bool NavMeshAgent::CalculatePath(Vec3 target, NavMeshPath& path) {
  path.corners.clear();
  path.status = NavMeshPathStatus::PathInvalid;
  if (system_.value) system_.value->EnsureBuilt();
  NavWorld* w = World();
  if (!w || !w->isOnMesh(id_.value)) return false;
  path.status = w->CalculatePath(w->position(id_.value), target, areaMask, &path.corners);
  return path.status != NavMeshPathStatus::PathInvalid;
}

bool NavMeshAgent::hasPath() const {
  NavWorld* w = World();
  return w && w->hasPath(id_.value);
}
bool NavMeshAgent::pathPending() const {
  NavWorld* w = World();
  return w && w->pathPending(id_.value);
}
NavMeshPathStatus NavMeshAgent::pathStatus() const {
  NavWorld* w = World();
  return w ? w->pathStatus(id_.value) : NavMeshPathStatus::PathInvalid;
}
float NavMeshAgent::remainingDistance() const {
  NavWorld* w = World();
  return w ? w->remainingDistance(id_.value) : 0.f;
}
Vec3 NavMeshAgent::velocity() const {
  NavWorld* w = World();
  return w ? w->velocity(id_.value) : Vec3(0);
}
Vec3 NavMeshAgent::desiredVelocity() const {
  NavWorld* w = World();
  return w ? w->desiredVelocity(id_.value) : Vec3(0);
}
Vec3 NavMeshAgent::nextPosition() const {
  NavWorld* w = World();
  return w ? w->position(id_.value) : transform().position() - Vec3(0, baseOffset, 0);
}
bool NavMeshAgent::isOnNavMesh() const {
  NavWorld* w = World();
  return w && w->isOnMesh(id_.value);
}

}  // namespace rts
