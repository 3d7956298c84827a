// The territory manager.
//
// Territory is added when a border of the faction is activated and taken away when that same
// border is deactivated (a centre destroyed or upgraded away). A centre destroyed before it was
// built never had a border, so it takes nothing away.
//
// Expansion: while the covered share is below its minimum the expansion timer runs; each time
// it runs out, and the share is below the maximum too, it asks for one more centre, unless one
// is already on its way (being placed or under construction), so a slow builder does not lead to
// a string of centres ordered at once.
#include "npc/npc_territory_manager.h"

#include <numbers>

#include "entities/border.h"
#include "entities/building.h"
#include "entities/terrain_manager.h"
#include "match/custom_events.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_manager.h"
#include "platform/log.h"
#include "platform/time.h"

namespace rts {

void NPCTerritoryManager::VisitFields(FieldVisitor& v) {
  v("centerRegulator", centerRegulator);
  v("expandOnDemand", expandOnDemand);
  VisitRange(v, "territoryRatio", territoryRatio, Between(0, 1));
  VisitRange(v, "expandReloadRange", expandReloadRange, Between(0, 3600));
}

void NPCTerritoryManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("currentTerritoryRatio", currentTerritoryRatio);
  v("expandTimer", expandTimer);
  v("isActive", isActive);
  // Handles differ from one match to the next in one process: only their number is state.
  int counted = static_cast<int>(countedBorders.size());
  v("countedBorders", counted);
}

void NPCTerritoryManager::InitManagers(NPCManager& manager, FactionManager& faction) {
  NPCComponent::InitManagers(manager, faction);
  terrainMgr = TerrainManager::Instance.get();
}

void NPCTerritoryManager::Awake() {
  currentTerritoryRatio = 0;
  isActive = true;
  expandTimer = expandReloadRange.getRandomValue();
}

void NPCTerritoryManager::OnEnable() { Subscribe(true); }
void NPCTerritoryManager::OnDisable() { Subscribe(false); }

void NPCTerritoryManager::Subscribe(bool on) {
  CustomEvents::BorderActivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCTerritoryManager::OnBorderActivated>(this), on);
  CustomEvents::BorderDeactivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCTerritoryManager::OnBorderDeactivated>(this), on);
}

void NPCTerritoryManager::ActivateCenterRegulator() {
  if (!centerRegulator) {
    Log::Error("The building center regulator hasn't been assigned in the NPC Territory Manager "
               "component!");
    return;
  }
  NPCManager* manager = npcMgr.get();
  NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr;
  if (!creator) return;
  if (auto* capital = creator->GetCapitalRegualtor())
    centerRegulatorIns = creator->ActivateBuildingRegulator(centerRegulator.get(), *capital);
}

void NPCTerritoryManager::EnsureCenterRegulator() {
  if (!centerRegulator || !centerRegulatorIns.expired()) return;
  ActivateCenterRegulator();
}

bool NPCTerritoryManager::Own(const Border* border) const {
  const Building* b = border ? border->building.get() : nullptr;
  return b && factionMgr && !b->IsFree() && b->FactionID() == FactionID();
}

void NPCTerritoryManager::OnBorderActivated(Border* border) {
  if (!Own(border)) return;
  for (std::uint32_t h : countedBorders)
    if (h == border->handle()) return;
  countedBorders.push_back(border->handle());
  UpdateCurrentTerritory(std::numbers::pi_v<float> * border->GetSize() * border->GetSize());
}

void NPCTerritoryManager::OnBorderDeactivated(Border* border) {
  if (!border) return;
  auto it = std::find(countedBorders.begin(), countedBorders.end(), border->handle());
  if (it == countedBorders.end()) return;
  countedBorders.erase(it);
  UpdateCurrentTerritory(-std::numbers::pi_v<float> * border->GetSize() * border->GetSize());
}

void NPCTerritoryManager::UpdateCurrentTerritory(float value) {
  const TerrainManager* terrain = terrainMgr.get();
  if (!terrain || terrain->mapSize <= 0) return;
  currentTerritoryRatio += value / terrain->mapSize;
  if (value > 0 && HasReachedMinTerritory()) isActive = false;
  if (value <= 0 && !HasReachedMinTerritory()) isActive = true;
}

void NPCTerritoryManager::OnExpandRequest(bool autoRequest) {
  if (!autoRequest && !expandOnDemand) return;
  NPCManager* manager = npcMgr.get();
  NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr;
  std::shared_ptr<NPCBuildingRegulator> ins = centerRegulatorIns.lock();
  auto* capital = creator ? creator->GetCapitalRegualtor() : nullptr;
  if (!ins || !capital) return;
  creator->OnCreateBuildingRequest(ins.get(), false, capital->buildingCenter.get(), false);
}

void NPCTerritoryManager::Update() {
  if (!isActive || !npcMgr) return;
  if (expandTimer > 0) {
    expandTimer -= Time::deltaTime;
    return;
  }
  expandTimer = expandReloadRange.getRandomValue();
  if (HasReachedMaxTerritory()) return;
  if (std::shared_ptr<NPCBuildingRegulator> ins = centerRegulatorIns.lock()) {
    if (ins->pendingAmount > 0) return;
    for (const Ref<Building>& b : ins->currentInstances)
      if (b && !b->IsBuilt) return;  // one on its way already
  }
  OnExpandRequest(true);
}

}  // namespace rts
