// Selection entities.
//
// Binding: a faction entity, in its Awake, stores itself here and calls UpdateMainObject with its
// own object (resources will do the same once they exist). The first-frame step puts the object
// on the default layer and makes its collider a kinematic trigger, so that the click ray finds it
// and nothing bumps into it.
#include "selection/selection_entity.h"

#include "camera/minimap_icon_manager.h"
#include "common/audio_manager.h"
#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_placement.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "match/game_manager.h"
#include "transport/portal.h"
#include "platform/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "selection/selection_manager.h"

namespace rts {
namespace {

// Ids outside the faction list give the default colour instead of an out-of-range read: with four
// factions, 0 to 3 have a colour, -1 and 4 do not.
Color SlotColor(int factionID) {
  const GameManager* gm = GameManager::Instance.get();
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size())) return Color{};
  return gm->Factions[factionID].FactionColor;
}

void PlaySelectionAudio(AudioClip* clip) {
  const GameManager* gm = GameManager::Instance.get();
  AudioManager::PlayAudio(gm ? gm->GeneralAudioSource.get() : nullptr, clip, false);
}

}  // namespace

void SelectionEntity::Start() {
  gameObject().SetLayer(Layers::kDefault);
  if (Collider* c = GetComponent<Collider>()) {
    c->SetTrigger(true);
    c->SetEnabled(true);
  }
  Rigidbody* body = GetComponent<Rigidbody>();
  // A body placed on the object by its designer is reused; one is added only where none exists.
  // Either way the two settings below are forced.
  if (!body) body = &gameObject().AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
}

void SelectionEntity::ToggleMinimapIcon(bool show) {
  if (GameObject* icon = minimapIcon.get()) icon->SetActive(show);
}

void SelectionEntity::UpdateMinimapIconColor() {
  GameObject* icon = minimapIcon.get();
  if (!icon) return;
  Renderer* r = icon->GetComponent<Renderer>();
  if (!r) return;
  const MinimapIconManager* icons = MinimapIconManager::instance.get();
  // The condition groups as (IsFree() && icons): a free entity without an icon manager falls back
  // to its own GetMinimapIconColor.
  r->material().color = IsFree() && icons ? icons->FreeFactionIconColor : GetMinimapIconColor();
}

// Gives the icon up for reuse. The reference is cleared last, so a second call stops at the null
// check and the same icon is not pooled twice.
void SelectionEntity::DisableMinimapIcon() {
  GameObject* icon = minimapIcon.get();
  if (!icon) return;
  icon->SetActive(false);
  icon->SetParent(nullptr, true);
  if (MinimapIconManager* icons = MinimapIconManager::instance.get())
    icons->InactiveMinimapIcons.push_back(icon);
  minimapIcon = nullptr;
}

void SelectionEntity::Select() {
  // Only the conditions common to all kinds are tested here. Each OnSelected tests its own
  // CanSelect again, which adds the bound object and, for units and buildings, ownership. Code
  // that calls OnSelected directly bypasses the pointer and placement tests.
  if (!canSelect || Input::IsPointerOverUI() || BuildingPlacement::IsBuilding) return;
  OnSelected();
}

void SelectionEntity::VisitFields(FieldVisitor& v) {
  v("canSelect", canSelect);
  v("selectOwnerOnly", selectOwnerOnly);
  v("minimapIconSize", minimapIconSize, Above(0));
}

// The derived VisitState methods call this first and then add the reference to their own main
// object.
void SelectionEntity::VisitState(FieldVisitor& v) {
  v("FactionEntity", FactionEntityRef);
  v("minimapIcon", minimapIcon);
}

// --- Units -----------------------------------------------------------------------------------

void UnitSelection::UpdateMainObject(GameObject& mainObject) {
  // Unset when the object has no Unit. The methods below all accept that: no main object, default
  // colour, not selectable, not free.
  unit = mainObject.GetComponent<Unit>();
}
GameObject* UnitSelection::GetMainObject() const {
  return unit ? &unit->gameObject() : nullptr;
}
Color UnitSelection::GetMinimapIconColor() const {
  return unit ? SlotColor(unit->FactionID()) : Color{};
}
bool UnitSelection::CanSelect() const {
  // With selectOwnerOnly a free unit is refused too, whatever its faction id. Without it, units of
  // other factions can be selected.
  return canSelect && unit &&
         (!selectOwnerOnly || (!unit->IsFree() && unit->FactionID() == GameManager::PlayerFactionID));
}
void UnitSelection::OnSelected() {
  if (!CanSelect()) return;
  Unit& u = *unit;
  // The click is handed to the unit itself, whereas buildings and resources are passed to the
  // selection manager from here.
  u.OnMouseClick();
  const bool dead = u.HealthComp && u.HealthComp->IsDead();
  // Only a living unit of the player answers with its sound; a click on a free unit or another
  // faction's unit stays silent.
  if (!u.IsFree() && u.FactionID() == GameManager::PlayerFactionID && !dead)
    PlaySelectionAudio(u.GetSelectionAudio());
}
bool UnitSelection::IsSelected() const {
  const SelectionManager* sel = SelectionManager::instance.get();
  // An unbound unit is passed as null, for which IsUnitSelected answers false.
  return sel && sel->IsUnitSelected(unit.get());
}
void UnitSelection::Deselect() {
  // Needs no IsSelected test, unlike the building and resource forms: DeselectUnit looks this unit
  // up in the list and leaves the others selected.
  if (SelectionManager* sel = SelectionManager::instance.get())
    if (Unit* u = unit.get()) sel->DeselectUnit(*u);
}
bool UnitSelection::IsFree() const { return unit && unit->IsFree(); }
void UnitSelection::VisitState(FieldVisitor& v) {
  SelectionEntity::VisitState(v);
  v("unit", unit);
}

// --- Buildings -------------------------------------------------------------------------------

void BuildingSelection::UpdateMainObject(GameObject& mainObject) {
  building = mainObject.GetComponent<Building>();
}
GameObject* BuildingSelection::GetMainObject() const {
  return building ? &building->gameObject() : nullptr;
}
Color BuildingSelection::GetMinimapIconColor() const {
  return building ? SlotColor(building->FactionID()) : Color{};
}
bool BuildingSelection::CanSelect() const {
  // A building must also have been placed, so one still being positioned can't be picked.
  return canSelect && building && building->Placed &&
         (!selectOwnerOnly ||
          (!building->IsFree() && building->FactionID() == GameManager::PlayerFactionID));
}
void BuildingSelection::OnSelected() {
  if (!CanSelect()) return;
  Building& b = *building;
  if (SelectionManager* sel = SelectionManager::instance.get()) sel->SelectBuilding(b);
  // Read after SelectBuilding, which refuses a destroyed building without telling the caller; the
  // sound therefore has its own test. Unlike units, buildings of other factions are heard too.
  const bool destroyed = b.HealthComp && b.HealthComp->IsDestroyed;
  if (!destroyed) PlaySelectionAudio(b.GetSelectionAudio());
  // A portal gets the click in addition to the building's selection, after it.
  if (Portal* portal = b.GetComponent<Portal>()) portal->OnMouseClick();
}
bool BuildingSelection::IsSelected() const {
  const SelectionManager* sel = SelectionManager::instance.get();
  return sel && sel->IsBuildingSelected(building.get());
}
void BuildingSelection::Deselect() {
  if (SelectionManager* sel = SelectionManager::instance.get())
    if (IsSelected()) sel->DeselectBuilding();
}
bool BuildingSelection::IsFree() const { return building && building->IsFree(); }
void BuildingSelection::VisitState(FieldVisitor& v) {
  SelectionEntity::VisitState(v);
  v("building", building);
}

// --- Resources -------------------------------------------------------------------------------

void ResourceSelection::UpdateMainObject(GameObject& mainObject) {
  resource = mainObject.GetComponent<Resource>();
}
GameObject* ResourceSelection::GetMainObject() const {
  return resource ? &resource->gameObject() : nullptr;
}
Color ResourceSelection::GetMinimapIconColor() const {
  const Resource* r = resource.get();
  // The colour comes from the resource type and not from a faction slot, so the resource's
  // FactionID plays no part in it.
  return r && r->resourceType ? r->resourceType->MinimapIconColor : Color{};
}
void ResourceSelection::OnSelected() {
  if (!CanSelect()) return;
  Resource& r = *resource;
  // Ends a running order flash before SelectResource switches the selection plane on.
  r.DisableSelectionFlash();
  if (SelectionManager* sel = SelectionManager::instance.get()) sel->SelectResource(r);
  // A resource without a type is still selected; it just has no clip to pass.
  PlaySelectionAudio(r.resourceType ? r.resourceType->SelectionAudio.get() : nullptr);
}
bool ResourceSelection::IsSelected() const {
  const SelectionManager* sel = SelectionManager::instance.get();
  return sel && sel->IsResourceSelected(resource.get());
}
void ResourceSelection::Deselect() {
  if (SelectionManager* sel = SelectionManager::instance.get())
    if (IsSelected()) sel->DeselectResource();
}
void ResourceSelection::VisitState(FieldVisitor& v) {
  SelectionEntity::VisitState(v);
  v("resource", resource);
}

}  // namespace rts
