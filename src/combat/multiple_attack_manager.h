#pragma once
// Several attacks on one entity: exactly one is active, the others are switched off; switching
// goes through EnableAttack (task buttons, commands, the revert after a special attack).
#include <vector>

#include "platform/object.h"

namespace rts {

class AttackEntity;

class MultipleAttackManager : public Component {
  RTS_COMPONENT(MultipleAttackManager)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool canSwitchAttacks = true;     ///< the player may switch
  bool revertToBasicAttack = true;  ///< a special attack hands back after each completed attack
  int switchAttackTaskCategory = 0; ///< HUD panel category of the switch buttons

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<Ref<AttackEntity>> AttackEntities;  ///< in component order
  int BasicAttackID = 0;
  Ref<AttackEntity> activeAttack;

  bool CanSwitchAttacks() const { return canSwitchAttacks; }
  bool RevertToBasic() const { return revertToBasicAttack; }
  int GetTaskCategory() const { return switchAttackTaskCategory; }

  void EnableAttack(int ID) { EnableAttackLocal(ID); }
  /// Switches the active attack off (target, reload) and `ID` on; ignores an index outside the
  /// list or the attack already active.
  void EnableAttackLocal(int ID);
  void SetActiveAttack(int ID);

  /// Collects the attacks and activates the basic one. Done in the creation step, so that the
  /// unit's first-frame registration with its faction counts the basic attack's power.
  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
