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

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  int rangeTypeID = -1;  ///< index into the attack manager's range types, resolved at Start

  /// The range type, or null when the code names none. Two attacks share a range type exactly
  /// when this returns the same record. The pointer is for use inside one call.
  const UnitAttackRange* RangeType() const;

  /// The unit is alive.
  bool CanEngage() const;
  /// The unit reports itself idle.
  bool IsIdle() const;

  /// The chase: group movement with attack mode None, which ends in SetTargetLocal.
  void SetTarget(FactionEntity& target) override;
  /// Clears the unit's arrival so the chase is judged afresh, then locks the target.
  void SetTargetLocal(FactionEntity& target) override;

  void Awake() override;
  void Start() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
