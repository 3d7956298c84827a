#include "entities/unit_manager.h"

#include "entities/building.h"
#include "entities/unit.h"
#include "match/game_manager.h"
#include "platform/scene.h"
#include "selection/selection_manager.h"

namespace rts {

void UnitManager::Awake() { Instance.Claim(*this); }

void UnitManager::OnEnable() {
  CustomEvents::UnitConverted.Subscribe(
      UnitConvertingEventHandler::Bind<&UnitManager::OnUnitConverted>(this));
}

void UnitManager::OnDisable() {
  CustomEvents::UnitConverted.Unsubscribe(
      UnitConvertingEventHandler::Bind<&UnitManager::OnUnitConverted>(this));
}

void UnitManager::OnUnitConverted(Unit* /*converter*/, Unit* converted) {
  SelectionManager* selection = SelectionManager::instance.get();
  if (!converted || !selection || !selection->IsUnitSelected(converted)) return;
  // A selection never mixes factions: the unit stays selected alone when it joined the player or
  // was the only one selected, and leaves the selection otherwise.
  if (converted->FactionID() == GameManager::PlayerFactionID ||
      selection->SelectedUnits.size() == 1)
    selection->SelectUnit(*converted, false);
  else
    selection->DeselectUnit(*converted);
}

Unit* UnitManager::CreateUnitLocal(const Unit* unitTemplate, Vec3 spawnPosition, int factionID,
                                   Building* createdBy, bool freeUnit) {
  if (!unitTemplate) return nullptr;
  Scene* s = scene();
  if (!s) return nullptr;
  const GameObject& original = unitTemplate->gameObject();
  GameObject& copy = s->Instantiate(original, spawnPosition, original.transform().rotation());
  Unit* unit = copy.GetComponent<Unit>();
  if (!unit) return nullptr;
  unit->free = freeUnit;
  if (!freeUnit) unit->factionID = factionID;
  unit->Creator = createdBy;
  // A faction unit is made by a task, which reserved its population when it was queued.
  unit->populationReserved = !freeUnit;
  return unit;
}

void UnitManager::VisitFields(FieldVisitor& v) {
  v("FreeUnits", FreeUnits);
  v("FreeUnitSelectionColor", FreeUnitSelectionColor);
  v("DefaultAnimController", DefaultAnimController);
}

}  // namespace rts
