// Unit movement.
//
// Standing (idle rotation) -> CheckPathLocal -> moving (or, with no path, standing again with
// every job cancelled) -> arrived, stuck or stopped -> standing. While standing, the target-
// position marker sits on the ground under the unit; while moving, at the agent's destination.
// Death freezes the component: the per-frame step does nothing and Stop is ignored.
//
// A new order to a unit that is already moving locks the animator state while the old jobs are
// cancelled, so the animator goes from moving to moving without an idle frame in between.
#include "entities/unit_movement.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "combat/converter.h"
#include "combat/healer.h"
#include "combat/unit_attack.h"
#include "economy/builder.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "common/audio_manager.h"
#include "entities/building.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "match/game_manager.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "transport/apc.h"
#include "transport/portal.h"

namespace rts {
namespace {

constexpr float kAgentAngularSpeed = 999;
constexpr float kAgentAcceleration = 200;
constexpr int kMovingAvoidancePriority = 50;
constexpr int kStandingAvoidancePriority = 0;
/// A standing unit moved further than this since it was aimed turns to its point again
/// [metres]. Smaller moves are the crowd's settling and change the facing by nothing visible.
constexpr float kReaimDistance = 0.05f;

}  // namespace

void UnitMovement::Awake() {
  unit = GetComponent<Unit>();
  navAgent = GetComponent<NavMeshAgent>();
  if (NavMeshAgent* agent = navAgent.get()) {
    agent->speed = speed;
    agent->baseOffset = yOffset;
    agent->angularSpeed = kAgentAngularSpeed;
    agent->acceleration = kAgentAcceleration;
    agent->autoBraking = false;
  }
  if (Collider* marker = targetPositionCollider.get())
    marker->gameObject().SetParent(nullptr, true);
  isMoving = false;
}

void UnitMovement::OnDestroy() {
  // The marker left the unit's tree at creation; it goes with the unit however the unit goes.
  if (Collider* marker = targetPositionCollider.get())
    if (Scene* s = scene()) s->Destroy(marker->gameObject());
}

bool UnitMovement::IsDead() const {
  const Unit* u = unit.get();
  return u && u->HealthComp && u->HealthComp->IsDead();
}

Collider* UnitMovement::GetTargetPositionCollider() const { return targetPositionCollider.get(); }

std::uint32_t UnitMovement::GetAgentAreaMask() const {
  const NavMeshAgent* agent = navAgent.get();
  return agent ? agent->areaMask : kAllNavAreas;
}

float UnitMovement::GetAgentRadius() const {
  const NavMeshAgent* agent = navAgent.get();
  return agent ? agent->radius : 0.f;
}

Vec3 UnitMovement::GetGroundPosition() const {
  Vec3 p = transform().position();
  p.y = TerrainManager::SampleHeightAt(p);
  return p;
}

void UnitMovement::ReloadMvtCheck() {
  mvtCheckTimer = kMvtCheckInterval;
  lastPosition = transform().position();
  const NavMeshAgent* agent = navAgent.get();
  lastRemaining = agent ? agent->remainingDistance() : std::numeric_limits<float>::infinity();
}

bool UnitMovement::MadeNoHeadway() const {
  if (Distance(transform().position(), lastPosition) <= kStuckDistance) return true;
  // A unit held off its spot by units standing on theirs walks round them without ever getting
  // there: it moves, but its path does not get shorter.
  const NavMeshAgent* agent = navAgent.get();
  const float remaining = agent ? agent->remainingDistance() : lastRemaining;
  return std::isfinite(lastRemaining) && std::isfinite(remaining) &&
         lastRemaining - remaining <= kStuckDistance;
}

void UnitMovement::UpdateRotationTarget(Vec3 target) {
  Vec3 direction = target - transform().position();
  direction.y = 0;
  rotationTarget = direction == Vec3(0, 0, 0) ? IdentityQuat() : LookRotation(direction);
  rotationTargetPoint = target;
  rotationTargetFrom = transform().position();
}

void UnitMovement::ReaimIfPushed() {
  const Vec3 at = transform().position();
  if (DistanceXZ(at, rotationTargetFrom) <= kReaimDistance) return;
  Vec3 direction = rotationTargetPoint - at;
  direction.y = 0;
  // Pushed right onto the point, no way is towards it: keep the facing it had.
  if (direction == Vec3(0, 0, 0)) return;
  rotationTarget = LookRotation(direction);
  rotationTargetFrom = at;
}

void UnitMovement::CheckPathLocal(Vec3 targetPosition, GameObject* targetObject, Vec3 lookAt,
                                  float stoppingDistance, InputMode targetMode) {
  pathRequested = false;
  targetAPC = nullptr;
  targetPortal = nullptr;
  if (targetObject && targetMode == InputMode::APC)
    targetAPC = targetObject->GetComponent<APC>();
  else if (targetObject && targetMode == InputMode::portal)
    targetPortal = targetObject->GetComponent<Portal>();
  if (NavMeshAgent* agent = navAgent.get()) {
    pathRequested = agent->SetDestination(targetPosition);
    agent->SetStopped(true);
  }
  OnPathComplete(targetPosition, targetObject, lookAt, stoppingDistance, targetMode);
}

void UnitMovement::OnPathComplete(Vec3 /*targetPosition*/, GameObject* targetObject, Vec3 lookAt,
                                  float stoppingDistance, InputMode /*targetMode*/) {
  Unit* u = unit.get();
  NavMeshAgent* agent = navAgent.get();
  if (!u) return;
  // The path itself is planned by the crowd in its next step; a destination the agent refused
  // (no navigable point near it, or the agent is off the mesh) means there is none.
  if (!agent || !pathRequested) {
    DropOrder();
    return;
  }

  agent->avoidancePriority = kMovingAvoidancePriority;
  ReloadMvtCheck();
  lookAtTarget = lookAt;
  lookAtTransform = targetObject;
  agent->stoppingDistance = stoppingDistance;
  agent->ApplyParameters();
  agent->SetStopped(false);
  DestinationReached = false;
  isMoving = true;
  if (Collider* marker = targetPositionCollider.get())
    marker->transform().SetPosition(agent->destination());

  if (u->GetCurrAnimatorState() == UnitAnimState::moving) u->LockAnimState = true;
  CancelObsoleteJobs(targetObject);
  u->LockAnimState = false;
  u->SetAnimState(UnitAnimState::moving);
  AudioManager::PlayAudio(&u->gameObject(), mvtAudio.get(), true);
}

void UnitMovement::DropOrder() {
  Unit* u = unit.get();
  if (!u) return;
  Stop();
  u->CancelJob(Unit::jobType::all);
  if (u->FactionID() == GameManager::PlayerFactionID && !u->IsFree())
    if (GameManager* gm = GameManager::Instance.get())
      AudioManager::PlayAudio(gm->GeneralAudioSource.get(), invalidMvtPathAudio.get(), false);
}

void UnitMovement::CancelObsoleteJobs(GameObject* targetObject) {
  Unit* u = unit.get();
  if (!targetObject || !targetObject->activeInHierarchy()) {
    u->CancelJob(Unit::jobType::all);
    return;
  }
  using job = Unit::jobType;
  std::array<bool, 5> keep{};  // indexed by jobType
  if (FactionEntity* entity = targetObject->GetComponent<FactionEntity>()) {
    if (const UnitAttack* attack = u->AttackComp.get(); attack && attack->Target.get() == entity)
      keep[static_cast<int>(job::attack)] = true;
    const bool ownFaction =
        !entity->IsFree() && !u->IsFree() && entity->FactionID() == u->FactionID();
    if (entity->Type == FactionEntityTypes::building && ownFaction) {
      if (const ResourceCollector* collector = u->CollectorComp.get();
          collector && collector->IsDroppingOff())
        keep[static_cast<int>(job::collecting)] = true;
    }
    // A builder on its way keeps its job, also to a free building it may construct.
    if (entity->Type == FactionEntityTypes::building && (ownFaction || entity->IsFree())) {
      if (const Builder* builder = u->BuilderComp.get();
          builder && builder->GetTarget() == entity)
        keep[static_cast<int>(job::building)] = true;
    } else if (entity->Type == FactionEntityTypes::unit) {
      // Healers and converters stop at their own distance from the unit they work on.
      float stopAt = -1;
      if (ownFaction) {
        keep[static_cast<int>(job::healing)] = true;
        if (const Healer* healer = u->HealerComp.get()) stopAt = healer->GetStoppingDistance();
      } else if (const Converter* converter = u->ConverterComp.get();
                 converter && converter->GetTarget() == entity) {
        keep[static_cast<int>(job::converting)] = true;
        stopAt = converter->GetStoppingDistance();
      }
      if (NavMeshAgent* agent = navAgent.get(); agent && stopAt >= 0) {
        agent->stoppingDistance = stopAt;
        agent->ApplyParameters();
      }
    }
  } else if (const Resource* resource = targetObject->GetComponent<Resource>()) {
    if (const ResourceCollector* collector = u->CollectorComp.get();
        collector && collector->GetTarget() == resource)
      keep[static_cast<int>(job::collecting)] = true;
  }
  static constexpr std::array<job, 5> kOrder{job::attack, job::healing, job::converting,
                                             job::building, job::collecting};
  std::vector<job> cancel;
  for (job j : kOrder)
    if (!keep[static_cast<int>(j)]) cancel.push_back(j);
  u->CancelJob(cancel);
}

void UnitMovement::Stop() {
  if (IsDead() || !isMoving) return;
  isMoving = false;
  NavMeshAgent* agent = navAgent.get();
  if (agent && gameObject().activeInHierarchy()) agent->SetStopped(true);
  if (agent) {
    agent->avoidancePriority = kStandingAvoidancePriority;
    agent->ApplyParameters();
  }
  if (Unit* u = unit.get()) {
    u->SetAnimState(UnitAnimState::idle);
    AudioManager::StopAudio(&u->gameObject());
  }
  targetAPC = nullptr;
  targetPortal = nullptr;
  UpdateRotationTarget(lookAtTarget);
  if (Collider* marker = targetPositionCollider.get())
    marker->transform().SetPosition(GetGroundPosition());
}

void UnitMovement::Update() {
  if (IsDead()) return;
  if (!isMoving) {
    if (!canIdleRotate || rotationTarget == IdentityQuat()) return;
    if (GameObject* target = lookAtTransform.get())
      UpdateRotationTarget(target->transform().position());
    else
      ReaimIfPushed();
    // Once turned the whole way the slerp gives back the rotation it was given: writing that
    // would only mark the transform moved, and physics would re-read the unit's colliders.
    const Quat now = transform().rotation();
    const Quat turned =
        glm::slerp(now, rotationTarget, std::clamp(Time::deltaTime * rotationDamping, 0.f, 1.f));
    if (turned != now) transform().SetRotation(turned);
    return;
  }
  NavMeshAgent* agent = navAgent.get();
  if (!agent) {
    Stop();
    return;
  }
  if (agent->hasPath() || agent->pathPending()) {
    if (mvtCheckTimer > 0) mvtCheckTimer -= Time::deltaTime;
    if (mvtCheckTimer <= 0) {
      if (MadeNoHeadway()) {
        Stop();
        if (Unit* u = unit.get()) u->CancelJob(Unit::jobType::all);
        ReloadMvtCheck();
        return;
      }
      ReloadMvtCheck();
    }
    // The distance on the ground is at least the one across it: only a unit that close asks
    // for the ground height under it (a ray) to tell.
    if (!DestinationReached &&
        DistanceXZ(transform().position(), agent->destination()) <= agent->stoppingDistance)
      DestinationReached =
          Distance(GetGroundPosition(), agent->destination()) <= agent->stoppingDistance;
    if (DestinationReached) Arrive();
    return;
  }
  if (agent->pathStatus() == NavPathStatus::PathInvalid) {
    // The crowd found no way there after all.
    DropOrder();
    return;
  }
  {
    // The agent ended its path. It also ends one whose last stretch it cannot cover (the end
    // lies against a wall, or among units standing on their own spots) once it stops closing in
    // within a radius of it; on a complete path that counts as arrival.
    if (!DestinationReached)
      DestinationReached =
          agent->pathStatus() == NavPathStatus::PathComplete ||
          Distance(GetGroundPosition(), agent->destination()) <= agent->stoppingDistance;
  }
  Arrive();
}

void UnitMovement::Arrive() {
  Ref<APC> apc = targetAPC;
  Ref<Portal> portal = targetPortal;
  Stop();
  Unit* u = unit.get();
  if (!u || !DestinationReached) return;
  if (APC* carrier = apc.get())
    carrier->Add(*u);
  else if (Portal* gate = portal.get())
    gate->Teleport(*u);
}

void UnitMovement::CheckContent(std::vector<ContentProblem>& out) const {
  if (speed < 0)
    out.push_back({"/speed", fmt::format("expected a speed of 0 or more, got {}", speed)});
  if (rotationDamping < 0)
    out.push_back({"/rotationDamping",
                   fmt::format("expected a turn rate of 0 or more, got {}", rotationDamping)});
}

void UnitMovement::VisitFields(FieldVisitor& v) {
  v("canMove", canMove);
  v("canFly", canFly);
  v("yOffset", yOffset);
  v("speed", speed, AtLeast(0));
  v("canIdleRotate", canIdleRotate);
  v("rotationDamping", rotationDamping);
  v("targetPositionCollider", targetPositionCollider);
  v("mvtOrderAudio", mvtOrderAudio);
  v("mvtAudio", mvtAudio);
  v("invalidMvtPathAudio", invalidMvtPathAudio);
}

void UnitMovement::VisitState(FieldVisitor& v) {
  v("unit", unit);
  v("navAgent", navAgent);
  v("isMoving", isMoving);
  v("lastMvtTargetMode", lastMvtTargetMode);
  v("mvtCheckTimer", mvtCheckTimer);
  v("lastPosition", lastPosition);
  v("lastRemaining", lastRemaining);
  v("DestinationReached", DestinationReached);
  v("rotationTarget", rotationTarget);
  v("rotationTargetPoint", rotationTargetPoint);
  v("rotationTargetFrom", rotationTargetFrom);
  v("lookAtTarget", lookAtTarget);
  v("lookAtTransform", lookAtTransform);
  v("targetAPC", targetAPC);
  v("targetPortal", targetPortal);
}

}  // namespace rts
