// The event bus's raise operations for units, buildings and attacks (the rest are in
// custom_events.cpp).
//
// The payload is only read to write the debug line. A raiser may pass an entity that is already
// gone (a target destroyed in the same frame), so a missing entity is written with an empty name
// and faction ID -1 instead of taking the game down when debugging is switched on.
#include <fmt/format.h>

#include "combat/attack_entity.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "platform/log.h"

namespace rts {
namespace {

// Writes an optional debug line, then raises the static event with the pointers it was given.
// EntityLine makes the common text, PairLine builds on it for a unit acting on a second entity,
// and AttackLine first looks up the attack's owner; all three end in NameOf and FactionIDOf, which
// handle null. Handlers run inside the call and after the line is written, so what a handler logs
// follows the line of its cause. DebugEnabled gates only the logging, not the raise.
std::string_view NameOf(const FactionEntity* e) { return e ? std::string_view(e->GetName()) : ""; }
int FactionIDOf(const FactionEntity* e) { return e ? e->FactionID() : -1; }

/// "Unit 'name' (Faction ID 1) what" and the building form.
std::string EntityLine(std::string_view kind, const FactionEntity* e, std::string_view what) {
  // The kind is plain text that is not checked against the entity, so the caller has to pass the
  // word that fits.
  return fmt::format("{} '{}' (Faction ID {}) {}", kind, NameOf(e), FactionIDOf(e), what);
}

/// "Unit 'name' (Faction ID 1) what: 'other'".
std::string PairLine(const Unit* unit, std::string_view what, const FactionEntity* other) {
  // The inner text is finished first and passed on as an argument, so braces in an entity's name
  // are not read as format fields. The temporary string lives until EntityLine has returned, which
  // keeps the string_view to it valid. Healer 'Priest' of faction 1 and target 'Knight' give "Unit
  // 'Priest' (Faction ID 1) started healing unit: 'Knight'".
  return EntityLine("Unit", unit, fmt::format("{}: '{}'", what, NameOf(other)));
}

/// "Faction Entity 'owner' (Faction ID: 1) what", the owner being the attack's carrier.
std::string AttackLine(const AttackEntity* attackComp, std::string_view what) {
  // A null component and a component without an owner both give a null owner, so both log '' and
  // -1.
  const FactionEntity* owner = attackComp ? attackComp->Owner() : nullptr;
  return fmt::format("Faction Entity '{}' (Faction ID: {}) {}", NameOf(owner), FactionIDOf(owner),
                     what);
}

}  // namespace

// --- Units ---------------------------------------------------------------------------------

void CustomEvents::OnUnitCreated(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "created"));
  UnitCreated.Raise(unit);
}

void CustomEvents::OnUnitDead(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "dead"));
  // The raise comes last: the unit is not read here again after the handlers have had their turn
  // with it.
  UnitDead.Raise(unit);
}

void CustomEvents::OnUnitSelected(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "selected"));
  UnitSelected.Raise(unit);
}

void CustomEvents::OnUnitDeselected(Unit* unit) {
  if (DebugEnabled) Log::Info(EntityLine("Unit", unit, "deselected"));
  UnitDeselcted.Raise(unit);
}

void CustomEvents::OnUnitMoveAttempt(Unit* unit) {
  // This line carries no faction ID, so it uses NameOf directly instead of EntityLine.
  if (DebugEnabled) Log::Info(fmt::format("Player attempted to move Unit: '{}'", NameOf(unit)));
  UnitMoveAttempt.Raise(unit);
}

void CustomEvents::OnUnitHealthUpdated(Unit* unit, float healthPoints, FactionEntity* source) {
  // The source is left out of the text and reaches only the handlers. A change of -2.5 on 'Archer'
  // of faction 1 logs "Unit 'Archer' (Faction ID 1) health has been updated by -2.5".
  if (DebugEnabled)
    Log::Info(EntityLine("Unit", unit, fmt::format("health has been updated by {}", healthPoints)));
  UnitHealthUpdated.Raise(unit, healthPoints, source);
}

void CustomEvents::OnUnitStartBuilding(Unit* unit, Building* building) {
  if (DebugEnabled) Log::Info(PairLine(unit, "started constructing building", building));
  UnitStartBuilding.Raise(unit, building);
}

void CustomEvents::OnUnitStopBuilding(Unit* unit, Building* building) {
  if (DebugEnabled) Log::Info(PairLine(unit, "stopped constructing building", building));
  UnitStopBuilding.Raise(unit, building);
}

void CustomEvents::OnUnitBuildingOrder(Unit* unit, Building* building) {
  if (DebugEnabled) Log::Info(PairLine(unit, "has been orderd to construct", building));
  UnitBuildingOrder.Raise(unit, building);
}

void CustomEvents::OnUnitStartHealing(Unit* healer, Unit* targetUnit) {
  if (DebugEnabled) Log::Info(PairLine(healer, "started healing unit", targetUnit));
  UnitStartHealing.Raise(healer, targetUnit);
}

void CustomEvents::OnUnitStopHealing(Unit* healer, Unit* targetUnit) {
  if (DebugEnabled) Log::Info(PairLine(healer, "stopped healing unit", targetUnit));
  UnitStopHealing.Raise(healer, targetUnit);
}

void CustomEvents::OnUnitStartConverting(Unit* converter, Unit* targetUnit) {
  if (DebugEnabled) Log::Info(PairLine(converter, "started converting unit", targetUnit));
  UnitStartConverting.Raise(converter, targetUnit);
}

void CustomEvents::OnUnitStopConverting(Unit* converter, Unit* targetUnit) {
  if (DebugEnabled) Log::Info(PairLine(converter, "stopped converting unit", targetUnit));
  UnitStopConverting.Raise(converter, targetUnit);
}

void CustomEvents::OnUnitConverted(Unit* converter, Unit* targetUnit) {
  // Only the target is named; who converted it is known to the handlers alone. The name has no
  // quotes here, so a null target leaves a line that starts with a space.
  if (DebugEnabled) Log::Info(fmt::format("{} has been converted.", NameOf(targetUnit)));
  UnitConverted.Raise(converter, targetUnit);
}

// --- Attacks -------------------------------------------------------------------------------

void CustomEvents::OnAttackSwitch(AttackEntity* attackComp, FactionEntity* target) {
  if (DebugEnabled) Log::Info(AttackLine(attackComp, "has changed its attack type."));
  // The target is passed on as it came, so handlers must expect null here.
  AttackSwitch.Raise(attackComp, target);
}

void CustomEvents::OnAttackTargetLocked(AttackEntity* attackComp, FactionEntity* target) {
  // The faction ID in the line is the owner's; the target adds just its name, as in "Faction
  // Entity 'Archer' (Faction ID: 1) just locked attack victim: Tower".
  if (DebugEnabled)
    Log::Info(AttackLine(attackComp, fmt::format("just locked attack victim: {}", NameOf(target))));
  AttackTargetLocked.Raise(attackComp, target);
}

void CustomEvents::OnAttackPerformed(AttackEntity* attackComp, FactionEntity* target) {
  if (DebugEnabled)
    Log::Info(
        AttackLine(attackComp, fmt::format("just performed attack on victim: {}", NameOf(target))));
  AttackPerformed.Raise(attackComp, target);
}

void CustomEvents::OnAttackerInRange(AttackEntity* attackComp, FactionEntity* target) {
  if (DebugEnabled)
    Log::Info(AttackLine(attackComp, fmt::format("is in attack range of: {}", NameOf(target))));
  AttackerInRange.Raise(attackComp, target);
}

// --- Buildings -----------------------------------------------------------------------------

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

void CustomEvents::OnBuildingSelected(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "selected"));
  BuildingSelected.Raise(building);
}

void CustomEvents::OnBuildingDeselected(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "deselected"));
  BuildingDeselected.Raise(building);
}

void CustomEvents::OnBuildingStartPlacement(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "started getting placed."));
  BuildingStartPlacement.Raise(building);
}

void CustomEvents::OnBuildingStopPlacement(Building* building) {
  if (DebugEnabled) Log::Info(EntityLine("Building", building, "stopped getting placed."));
  // No state is kept between start and stop, so calls are not paired up: two stops in a row raise
  // the event twice.
  BuildingStopPlacement.Raise(building);
}

void CustomEvents::OnBuildingHealthUpdated(Building* building, float value, FactionEntity* source) {
  // As for units, the source goes to the handlers but not into the text. The wording has a colon
  // after "by" that the unit line lacks, which matters when searching a log for both.
  if (DebugEnabled)
    Log::Info(
        EntityLine("Building", building, fmt::format("health has been updated by: {}", value)));
  BuildingHealthUpdated.Raise(building, value, source);
}

}  // namespace rts
