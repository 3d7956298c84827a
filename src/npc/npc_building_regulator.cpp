// Counting buildings of one kind in one territory.
//
// Placement copies count as pending from BuildingStartPlacement until the real building is placed
// (BuildingPlaced) or the placement is abandoned (BuildingStopPlacement). A building counted here
// leaves the count when it is destroyed whatever territory it stands in by then, so a building
// never stays counted after it is gone.
#include "npc/npc_building_regulator.h"

#include "entities/border.h"
#include "entities/building_health.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_manager.h"

namespace rts {

void NPCBuildingRegulator::VisitFields(FieldVisitor& v) {
  NPCRegulator<Building>::VisitFields(v);
  v("placementOption", placementOption);
  v("placementOptionInfo", placementOptionInfo, Count(256));
  v("buildAroundDistance", buildAroundDistance, Between(0, 100));
}

void NPCBuildingRegulator::Init(NPCManager& manager, NPCBuildingCreator& creator,
                                Building* center) {
  InitItem(manager, manager.FactionMgr.get());
  buildingCenter = center;
  buildingCreator_NPC = &creator;
  const FactionManager* fm = factionMgr.get();
  if (!fm) return;
  for (const Ref<Building>& r : fm->Buildings)
    if (Building* b = r.get(); b && b->GetCode() == code && InCenter(b) && !Counts(b)) {
      ++amount;
      currentInstances.push_back(b);
    }
}

bool NPCBuildingRegulator::InCenter(const Building* building) const {
  const Border* border = building ? building->CurrentCenter.get() : nullptr;
  return border && buildingCenter && border->building.get() == buildingCenter.get();
}

bool NPCBuildingRegulator::IsValidBuilding(const Building* building) const {
  if (!building) return false;
  const FactionManager* fm = factionMgr.get();
  const bool kind = (fm && !building->IsFree() && building->FactionID() == fm->FactionID &&
                     building->GetCode() == code) ||
                    Counts(building);
  return kind && InCenter(building);
}

void NPCBuildingRegulator::RemoveItem(Building* building) {
  NPCRegulator<Building>::RemoveItem(building);
  if (!HasReachedMinAmount())
    if (NPCBuildingCreator* creator = buildingCreator_NPC.get()) creator->Activate();
}

void NPCBuildingRegulator::OnBuildingStartPlacement(Building* building) {
  if (!IsValidBuilding(building)) return;
  ++amount;
  ++pendingAmount;
}

void NPCBuildingRegulator::OnBuildingPlaced(Building* building) {
  if (!IsValidBuilding(building) || Counts(building) || building->destroyed()) return;
  if (const BuildingHealth* health = building->HealthComp.get(); health && health->IsDead()) return;
  currentInstances.push_back(building);
  if (pendingAmount > 0)
    --pendingAmount;
  else
    ++amount;  // placed without a placement copy of ours (a player-style placement, a script)
}

void NPCBuildingRegulator::OnBuildingStopPlacement(Building* building) {
  if (IsValidBuilding(building) && !Counts(building)) RemoveItem(nullptr);
}

void NPCBuildingRegulator::OnBuildingDestroyed(Building* building) {
  if (building && Counts(building)) RemoveItem(building);
}

}  // namespace rts
