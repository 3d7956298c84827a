#pragma once
// A unit's attack: its range type (how close it stops from targets) and the chase order that
// goes through group movement.
#include <string>

#include "combat/attack_entity.h"

namespace rts {

class Unit;
struct UnitAttackRange;

class UnitAttack : public AttackEntity {
  RTS_COMPONENT(UnitAttack)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  std::string rangeTypeCode = "shortrange";  ///< a range type of the attack manager
  bool moveOnAttack = false;                 ///< may attack while moving
  float followDistance = 15;  ///< metres a unit target may get away before it is given up
  bool canTriggerAnimation = true;        ///< the attack animation may be started
  bool triggerAnimationInDelay = false;   ///< start it once reloaded, before delay and trigger

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  int rangeTypeID = -1;  ///< index into the attack manager's range types, resolved at Start
  float chaseTimer = 0;  ///< seconds before a unit standing short of its target asks again

  /// Seconds between two chases of a unit that stands short of its attack position.
  static constexpr float kChaseRetry = 0.5f;

  /// The range type, or null when the code names none. Two attacks share a range type exactly
  /// when this returns the same record. The pointer is for use inside one call.
  const UnitAttackRange* RangeType() const;

  /// The unit is alive and no cooldown time is left.
  bool CanEngage() const override;
  /// The unit reports itself idle.
  bool IsIdle() const override;
  /// Arrived at its attack position; or, attacking while moving, close enough by distance.
  bool IsTargetInRange() const override;
  void OnAttackComplete() override;
  void TriggerAnimation();

  /// The chase: group movement with attack mode None, which ends in SetTargetLocal.
  void SetTarget(FactionEntity& target) override;
  /// Clears the unit's arrival so the chase is judged afresh, then locks the target.
  void SetTargetLocal(FactionEntity& target) override;

  void Awake() override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
  void Start() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 protected:
  /// Gives up a unit target that got away, re-paths after one that moved, then strikes.
  void OnTargetUpdate() override;
  /// Turns the unit toward its target while it stands in range, so that its line of sight
  /// (measured along its facing) can be met whichever way it arrived.
  void FaceTarget(Vec3 targetPos);
  /// Sends the unit after its target again (the chase through group movement).
  void Chase(FactionEntity& target);
};

}  // namespace rts
