#include "combat/unit_attack.h"

#include <fmt/format.h>

#include "combat/attack_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_movement.h"
#include "orders/movement_manager.h"
#include "platform/log.h"

namespace rts {

void UnitAttack::Awake() {
  AttackEntity::Awake();
  unit = GetComponent<Unit>();
}

void UnitAttack::Start() {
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
  return u && !(u->HealthComp && u->HealthComp->IsDead());
}

bool UnitAttack::IsIdle() const {
  const Unit* u = unit.get();
  return u && u->IsIdle();
}

void UnitAttack::SetTarget(FactionEntity& target) {
  Unit* u = unit.get();
  MovementManager* mvtMgr = MovementManager::Instance.get();
  if (u && mvtMgr)
    mvtMgr->LaunchAttack(*u, target.gameObject(), MovementManager::AttackModes::None);
}

void UnitAttack::SetTargetLocal(FactionEntity& target) {
  if (Unit* u = unit.get())
    if (UnitMovement* mvt = u->MovementComp.get()) mvt->DestinationReached = false;
  AttackEntity::SetTargetLocal(target);
}

void UnitAttack::VisitFields(FieldVisitor& v) {
  AttackEntity::VisitFields(v);
  v("rangeTypeCode", rangeTypeCode);
  v("moveOnAttack", moveOnAttack);
  v("followDistance", followDistance);
}

void UnitAttack::VisitState(FieldVisitor& v) {
  AttackEntity::VisitState(v);
  v("unit", unit);
  v("rangeTypeID", rangeTypeID);
}

}  // namespace rts
