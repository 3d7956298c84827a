/*
 * Gates a building's attack by its state and by distance: each target update rechecks the range,
 * then either runs the base attack step or stops.
 */
#include "combat/building_attack.h"

#include "entities/building.h"
#include "entities/building_health.h"

namespace rts {

void BuildingAttack::Awake() {
  AttackEntity::Awake();
  building = GetComponent<Building>();
}

bool BuildingAttack::CanEngage() const {
  const Building* b = building.get();
  return b && b->IsBuilt && !(b->HealthComp && b->HealthComp->IsDead()) && coolDownTimer <= 0;
}

// Measured between transform positions, height included. The limit itself is in range: with
// searchRange 10, a target exactly 10 away still passes.
bool BuildingAttack::IsTargetInRange() const {
  const FactionEntity* target = Target.get();
  const Building* b = building.get();
  return target && b &&
         glm::distance(b->transform().position(), target->transform().position()) <= searchRange;
}

void BuildingAttack::OnTargetUpdate() {
  if (IsTargetInRange())
    AttackEntity::OnTargetUpdate();
  else
    Stop();
}

void BuildingAttack::VisitState(FieldVisitor& v) {
  AttackEntity::VisitState(v);
  v("building", building);
}

}  // namespace rts
