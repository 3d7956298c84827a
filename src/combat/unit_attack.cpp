// Unit attack.
//
// The chase goes through group movement, which places the attacker at its range type's stopping
// distance and ends in SetTargetLocal. Without moveOnAttack the unit is in range exactly when its
// movement reports the attack position reached.
#include "combat/unit_attack.h"

#include <fmt/format.h>

#include "combat/attack_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_movement.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/time.h"

namespace rts {

void UnitAttack::Awake() {
  AttackEntity::Awake();
  unit = GetComponent<Unit>();
}

void UnitAttack::Start() {
  // Starting from -1 makes a missing attack manager end in the same error as an unknown code, and
  // keeps RangeType on its lookup by code.
  rangeTypeID = -1;
  if (AttackManager* mgr = AttackManager::instance.get())
    rangeTypeID = mgr->GetRangeTypeID(rangeTypeCode);
  if (rangeTypeID < 0)
    Log::Error(
        fmt::format("[Unit Attack]: '{}' names the range type '{}', which the attack "
                    "manager does not have.",
                    gameObject().name(), rangeTypeCode));
}

const UnitAttackRange* UnitAttack::RangeType() const {
  AttackManager* mgr = AttackManager::instance.get();
  if (!mgr) return nullptr;
  if (rangeTypeID >= 0 && rangeTypeID < static_cast<int>(mgr->rangeTypes.size()))
    return &mgr->rangeTypes[rangeTypeID];
  // An order given before this attack's first frame finds the type by its code.
  return mgr->GetRangeType(rangeTypeCode);
}

bool UnitAttack::CanEngage() const {
  const Unit* u = unit.get();
  return u && !(u->HealthComp && u->HealthComp->IsDead()) && coolDownTimer <= 0;
}

bool UnitAttack::IsIdle() const {
  const Unit* u = unit.get();
  return u && u->IsIdle();
}

bool UnitAttack::IsTargetInRange() const {
  const FactionEntity* target = Target.get();
  const Unit* u = unit.get();
  if (!target || !u) return false;
  const UnitMovement* mvt = u->MovementComp.get();
  // A unit with no movement component can never report an arrival, so it counts as in range
  // wherever it stands.
  if (!moveOnAttack) return !mvt || mvt->DestinationReached;
  const UnitAttackRange* range = RangeType();
  const MovementManager* mvtMgr = MovementManager::Instance.get();
  // The reach adds the movement tolerance, the range type's stopping distance for this kind of
  // target and its extra offset: 0.5 + 3 + 2 lets the unit strike up to 5.5 metres away, measured
  // between the two positions. A missing manager or range type adds 0.
  const float reach = (mvtMgr ? mvtMgr->MvtStoppingDistance : 0) +
                      (range ? range->GetStoppingDistance(target->Type == FactionEntityTypes::unit) +
                                   range->GetMoveOnAttackOffset()
                             : 0);
  return glm::distance(u->transform().position(), target->transform().position()) <= reach;
}

void UnitAttack::Chase(FactionEntity& target) {
  Unit* u = unit.get();
  MovementManager* mvtMgr = MovementManager::Instance.get();
  if (!u || !mvtMgr) return;
  // Cleared before the order goes out, so an arrival from the previous path can't pass as having
  // reached the new attack position.
  if (UnitMovement* mvt = u->MovementComp.get()) mvt->DestinationReached = false;
  mvtMgr->LaunchAttackLocal(*u, target.gameObject(), MovementManager::AttackModes::Change);
}

// The order matters: first give up a target that escaped, then follow one that moved, then retry a
// unit that stopped short, and only then face and strike. Only the first two steps are limited to
// unit targets; the retry serves every kind.
void UnitAttack::OnTargetUpdate() {
  Unit* u = unit.get();
  FactionEntity* target = Target.get();
  if (!u || !target) return;
  UnitMovement* mvt = u->MovementComp.get();
  const Vec3 targetPos = target->transform().position();
  if (target->Type == FactionEntityTypes::unit) {
    const float distance = glm::distance(u->transform().position(), targetPos);
    // Applies only once the target has been in range and when no search centre is set. The larger
    // distance wins: with followDistance 15 and an engagement begun at 20 metres, the target is
    // kept up to 20, since a limit of 15 would drop it too early.
    if (!SearchRangeCenter && wasInTargetRange &&
        distance > std::max(followDistance, initialEngagementDistance)) {
      Stop();
      return;
    }
    const UnitAttackRange* range = RangeType();
    // Small moves of the target don't cause a new path; without a range type the threshold is 2
    // metres.
    const float updateDistance = range ? range->GetUpdateMvtDistance() : 2.f;
    if (mvt && glm::distance(targetPos, lastTargetPosition) >= updateDistance) {
      Chase(*target);
      // The chase order can clear or replace the target, and the steps below still hold the old
      // pointer, so the frame ends here if it changed.
      if (Target.get() != target) return;
    }
  }
  // A unit that stands short of its spot (the ring round the target was full, or the crowd held
  // it off) asks again, but not every frame: each ask searches rings of spots round the target.
  if (chaseTimer > 0) chaseTimer -= Time::deltaTime;
  if (mvt && !mvt->DestinationReached && !mvt->IsMoving() && chaseTimer <= 0) {
    // Set before the chase so that an order that fails also waits; a blocked unit asks at most
    // about twice a second.
    chaseTimer = kChaseRetry;
    Chase(*target);
    if (Target.get() != target) return;
  }
  // Without moveOnAttack the unit must also have stopped, so an arrival flag alone doesn't let it
  // strike in motion.
  if ((!moveOnAttack && mvt && mvt->IsMoving()) || !IsTargetInRange()) return;
  FaceTarget(targetPos);
  // Starts at most once per attack: TriggerAnimation clears canTriggerAnimation and
  // OnAttackComplete sets it again. With triggerAnimationInDelay the end of the reload is enough;
  // otherwise the delay must have run out and the attack been triggered too.
  if (reloadTimer <= 0 && canTriggerAnimation &&
      (triggerAnimationInDelay || (delayTimer <= 0 && triggered)))
    TriggerAnimation();
  AttackEntity::OnTargetUpdate();
}

void UnitAttack::FaceTarget(Vec3 targetPos) {
  Unit* u = unit.get();
  if (!u) return;
  Vec3 direction = targetPos - u->transform().position();
  // Dropping the height difference keeps the unit upright when its target stands higher or lower.
  direction.y = 0;
  // Directly above or below the target no heading is left, and normalizing a zero vector would
  // give an invalid rotation.
  if (glm::length(direction) < 1e-4f) return;
  const UnitMovement* mvt = u->MovementComp.get();
  const float damping = mvt ? mvt->rotationDamping : 10.f;
  const Quat look = LookRotation(glm::normalize(direction));
  // Turns by a share of the remaining angle each frame: damping 10 at 0.02 seconds covers 0.2 of
  // it. A 0.2 second frame would give 2, and the clamp to 1 stops the turn at the target instead
  // of overshooting.
  u->transform().SetRotation(glm::slerp(u->transform().rotation(), look,
                                        std::clamp(Time::deltaTime * damping, 0.f, 1.f)));
}

void UnitAttack::TriggerAnimation() {
  if (Unit* u = unit.get()) u->SetAnimState(UnitAnimState::attacking);
  canTriggerAnimation = false;
}

void UnitAttack::OnAttackComplete() {
  AttackEntity::OnAttackComplete();
  canTriggerAnimation = true;
}

void UnitAttack::SetTarget(FactionEntity& target) {
  Unit* u = unit.get();
  MovementManager* mvtMgr = MovementManager::Instance.get();
  if (u && mvtMgr)
    mvtMgr->LaunchAttack(*u, target.gameObject(), MovementManager::AttackModes::None);
}

void UnitAttack::SetTargetLocal(FactionEntity& target) {
  // Without moveOnAttack this flag alone decides the range test, so one left set by an earlier
  // move would let the unit strike the new target from where it stands.
  if (Unit* u = unit.get())
    if (UnitMovement* mvt = u->MovementComp.get()) mvt->DestinationReached = false;
  AttackEntity::SetTargetLocal(target);
}

void UnitAttack::CheckContent(std::vector<ContentProblem>& out) const {
  AttackEntity::CheckContent(out);
}

void UnitAttack::VisitFields(FieldVisitor& v) {
  AttackEntity::VisitFields(v);
  v("rangeTypeCode", rangeTypeCode);
  v("moveOnAttack", moveOnAttack);
  v("followDistance", followDistance, AtLeast(0));
  v("canTriggerAnimation", canTriggerAnimation);
  v("triggerAnimationInDelay", triggerAnimationInDelay);
}

void UnitAttack::VisitState(FieldVisitor& v) {
  AttackEntity::VisitState(v);
  v("unit", unit);
  v("rangeTypeID", rangeTypeID);
  v("chaseTimer", chaseTimer);
}

}  // namespace rts
