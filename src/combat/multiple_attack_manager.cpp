// Multiple attack manager.
//
// Exactly one attack is active: the first attack marked basic (the first attack of all when none
// is), whatever order the components come in. A switch moves the faction's attack power with the
// active attack, so the faction always counts the attack its unit fights with.
#include "combat/multiple_attack_manager.h"

#include <algorithm>

#include "combat/attack_entity.h"
#include "entities/faction_entity.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "platform/scene.h"

namespace rts {

void MultipleAttackManager::Awake() {
  AttackEntities.clear();
  for (AttackEntity* attack : gameObject().GetComponents<AttackEntity>()) AttackEntities.push_back(attack);
  if (AttackEntities.empty()) {
    if (Scene* s = scene()) s->Destroy(*this);
    return;
  }
  activeAttack = nullptr;
  BasicAttackID = -1;
  for (std::size_t i = 0; i < AttackEntities.size(); ++i) {
    AttackEntity& attack = *AttackEntities[i];
    attack.ID = static_cast<int>(i);
    attack.multipleAttackMgr = this;
    if (attack.basic && BasicAttackID < 0) BasicAttackID = static_cast<int>(i);
    attack.isActive = false;
  }
  if (BasicAttackID < 0) {
    BasicAttackID = 0;
    AttackEntities[0]->basic = true;
  }
  // Later attacks marked basic are special attacks now: one basic attack per entity.
  for (std::size_t i = 0; i < AttackEntities.size(); ++i)
    if (static_cast<int>(i) != BasicAttackID) AttackEntities[i]->basic = false;
  SetActiveAttack(BasicAttackID);
}

void MultipleAttackManager::EnableAttackLocal(int ID) {
  if (ID < 0 || ID >= static_cast<int>(AttackEntities.size())) return;
  AttackEntity* next = AttackEntities[ID].get();
  AttackEntity* current = activeAttack.get();
  if (!next || next == current) return;
  FactionEntity* owner = GetComponent<FactionEntity>();
  Unit* unit = dynamic_cast<Unit*>(owner);
  FactionManager* fm = unit && !unit->IsFree() ? unit->FactionMgr.get() : nullptr;
  // Registered units carry their active attack's power in their faction's total.
  const bool registered = fm && std::any_of(fm->Army.begin(), fm->Army.end(),
                                            [&](const Ref<Unit>& u) { return u.get() == unit; });
  if (registered) fm->UpdateCurrentAttackPower(*unit, false);
  if (current) {
    current->Stop();
    current->Reset();
    current->isActive = false;
  }
  SetActiveAttack(ID);
  if (registered) fm->UpdateCurrentAttackPower(*unit, true);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAttackSwitch(next, nullptr);
}

void MultipleAttackManager::SetActiveAttack(int ID) {
  if (ID < 0 || ID >= static_cast<int>(AttackEntities.size())) return;
  AttackEntity* attack = AttackEntities[ID].get();
  if (!attack) return;
  activeAttack = attack;
  attack->isActive = true;
  if (FactionEntity* owner = GetComponent<FactionEntity>()) owner->UpdateAttackComp(attack);
}

void MultipleAttackManager::VisitFields(FieldVisitor& v) {
  v("canSwitchAttacks", canSwitchAttacks);
  v("revertToBasicAttack", revertToBasicAttack);
  v("switchAttackTaskCategory", switchAttackTaskCategory);
}

void MultipleAttackManager::VisitState(FieldVisitor& v) {
  v("AttackEntities", AttackEntities);
  v("BasicAttackID", BasicAttackID);
  v("activeAttack", activeAttack);
}

}  // namespace rts
