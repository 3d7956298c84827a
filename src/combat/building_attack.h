#pragma once
// A building's attack: it stands still and engages what comes within its search range.
#include "combat/attack_entity.h"

namespace rts {

class Building;

class BuildingAttack : public AttackEntity {
  RTS_COMPONENT(BuildingAttack)

 public:
  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;

  /// Alive, built and no cooldown time left.
  bool CanEngage() const override;
  /// A building searches whenever it has no target.
  bool IsIdle() const override { return true; }
  /// Within searchRange of the building.
  bool IsTargetInRange() const override;
  void SetTarget(FactionEntity& target) override { SetTargetLocal(target); }

  void Awake() override;
  void VisitState(FieldVisitor& v) override;

 protected:
  void OnTargetUpdate() override;
};

}  // namespace rts
