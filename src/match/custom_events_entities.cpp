// The event bus's raise operations for units, buildings and attacks (the rest are in
// custom_events.cpp).
#include <fmt/format.h>

#include "combat/attack_entity.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "platform/log.h"

namespace rts {
namespace {

/// "Unit 'name' (Faction ID 1) what" and the building form.
std::string EntityLine(std::string_view kind, const FactionEntity* e, std::string_view what) {
  return fmt::format("{} '{}' (Faction ID {}) {}", kind, e->GetName(), e->FactionID(), what);
}

}  // namespace

void CustomEvents::OnUnitCreated(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "created"));
  UnitCreated.Raise(unit);
}

void CustomEvents::OnUnitDead(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "dead"));
  UnitDead.Raise(unit);
}

void CustomEvents::OnUnitMoveAttempt(Unit* unit) {
  if (DebugEnabled) Log::Info(fmt::format("Player attempted to move Unit: '{}'", unit->GetName()));
  UnitMoveAttempt.Raise(unit);
}

void CustomEvents::OnUnitHealthUpdated(Unit* unit, float healthPoints, FactionEntity* source) {
  if (DebugEnabled)
    Log::Info(EntityLine("Unit", unit, fmt::format("health has been updated by {}", healthPoints)));
  UnitHealthUpdated.Raise(unit, healthPoints, source);
}

void CustomEvents::OnUnitConverted(Unit* converter, Unit* targetUnit) {
  if (DebugEnabled) Log::Info(fmt::format("{} has been converted.", targetUnit->GetName()));
  UnitConverted.Raise(converter, targetUnit);
}

void CustomEvents::OnUnitSelected(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "selected"));
  UnitSelected.Raise(unit);
}

void CustomEvents::OnUnitDeselected(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "deselected"));
  UnitDeselcted.Raise(unit);
}

void CustomEvents::OnAttackTargetLocked(AttackEntity* attackComp, FactionEntity* target) {
  if (DebugEnabled) {
    const FactionEntity* owner = attackComp->Owner();
    Log::Info(fmt::format("Faction Entity '{}' (Faction ID: {}) just locked attack victim: {}",
                          owner ? owner->GetName() : std::string(), owner ? owner->FactionID() : -1,
                          target->GetName()));
  }
  AttackTargetLocked.Raise(attackComp, target);
}

void CustomEvents::OnBuildingPlaced(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "placed"));
  BuildingPlaced.Raise(building);
}

void CustomEvents::OnBuildingBuilt(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "built"));
  BuildingBuilt.Raise(building);
}

void CustomEvents::OnBuildingDestroyed(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "destroyed"));
  BuildingDestroyed.Raise(building);
}

void CustomEvents::OnBuildingHealthUpdated(Building* building, float value, FactionEntity* source) {
  if (DebugEnabled)
    Log::Info(
        EntityLine("Building", building, fmt::format("health has been updated by: {}", value)));
  BuildingHealthUpdated.Raise(building, value, source);
}

}  // namespace rts
