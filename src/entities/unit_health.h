#pragma once
// A unit's health: full at creation, the took-damage animation, stopping or striking back when
// hit, and the unit's removal from its faction when it dies.
#include "entities/faction_entity_health.h"

namespace rts {

class Unit;

class UnitHealth : public FactionEntityHealth {
  RTS_COMPONENT(UnitHealth)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool stopMovingOnDamage = false;       ///< taking damage stops the unit
  bool enableDamageAnimation = false;    ///< taking damage plays the took-damage animation
  float damageAnimationDuration = 0.2f;  ///< seconds [>= 0]

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  bool damageAnimationActive = false;
  float damageAnimationTimer = 0;  ///< seconds left of the damage animation

  bool IsDamageAnimationActive() const { return damageAnimationTimer > 0; }
  bool IsDamageAnimationEnabled() const { return enableDamageAnimation; }

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 protected:
  void OnHealthUpdated(int value, FactionEntity* source) override;
  void OnEntityDestroyed(bool upgrade) override;

 private:
  /// Escape comes after the damage animation, and never for a dead unit.
  void TriggerEscape();
};

}  // namespace rts
