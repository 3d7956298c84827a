#include "combat/attack_entity.h"

#include <algorithm>

#include "entities/faction_entity.h"
#include "match/custom_events.h"

namespace rts {

void AttackEntity::Awake() { owner_ = GetComponent<FactionEntity>(); }

bool AttackEntity::CanAttackFaction(int factionID) const {
  const FactionEntity* owner = owner_.get();
  return engageFriendly || !owner || factionID != owner->FactionID();
}

bool AttackEntity::CanEngageTarget(const FactionEntity& target) const {
  if (engageAllTypes) return true;
  if (target.Type == FactionEntityTypes::building && !engageBuildings) return false;
  if (target.Type == FactionEntityTypes::unit && !engageUnits) return false;
  const bool listed =
      std::find(codesList.begin(), codesList.end(), target.GetCode()) != codesList.end();
  return engageInList ? listed : !listed;
}

void AttackEntity::SetTargetLocal(FactionEntity& target) {
  lastTargetPosition = target.transform().position();
  if (Target.get() == &target) return;
  Target = &target;
  wasInTargetRange = false;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAttackTargetLocked(this, &target);
}

void AttackEntity::Stop() { Target = nullptr; }

void AttackEntity::Reset() {
  Target = nullptr;
  wasInTargetRange = false;
}

void AttackEntity::VisitFields(FieldVisitor& v) {
  v("isActive", isActive);
  v("code", code);
  v("basic", basic);
  v("attackPower", attackPower, Between(0, 10000));
  v("engageAllTypes", engageAllTypes);
  v("engageUnits", engageUnits);
  v("engageBuildings", engageBuildings);
  v("engageInList", engageInList);
  v("codesList", codesList);
  v("engageOnAssign", engageOnAssign);
  v("engageWhenAttacked", engageWhenAttacked);
  v("engageFriendly", engageFriendly);
  v("orderAudio", orderAudio);
}

void AttackEntity::VisitState(FieldVisitor& v) {
  v("ID", ID);
  v("Target", Target);
  v("lastTargetPosition", lastTargetPosition);
  v("wasInTargetRange", wasInTargetRange);
  v("owner", owner_);
}

}  // namespace rts
