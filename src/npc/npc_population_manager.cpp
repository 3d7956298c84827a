// The population manager. It reads the slot's maximum population before the first frame, so
// its first decisions see the real capacity rather than 0.
//
// Free slots are checked when the maximum changes and also when units take slots: with only the
// first, a faction whose last population building finished while it had room to spare never
// asks again once units fill that room without a creation being refused (its workers at their
// maximum, no army launcher yet), and stays at a full population for good. Slots are taken
// before the unit's cost is charged, so that check waits for the next frame: made at once, it
// would pay for a building with what the unit is about to take.
#include "npc/npc_population_manager.h"

#include <fmt/format.h>

#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_manager.h"
#include "platform/log.h"
#include "platform/random.h"

namespace rts {

void NPCPopulationManager::VisitFields(FieldVisitor& v) {
  v("populationBuilding", populationBuilding);
  VisitRange(v, "targetPopulationRange", targetPopulationRange, Between(0, 10000));
  v("populationOnDemand", populationOnDemand);
  v("minFreePopulationSlots", minFreePopulationSlots, Between(0, 1000));
}

void NPCPopulationManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("targetPopulation", targetPopulation);
  v("maxPopulation", maxPopulation);
  v("isActive", isActive);
  v("freeSlotsCheckDue", freeSlotsCheckDue);
}

void NPCPopulationManager::OnEnable() {
  CustomEvents::MaxPopulationUpdated.Subscribe(
      PopulationEventHandler::Bind<&NPCPopulationManager::OnMaxPopulationUpdated>(this));
  CustomEvents::CurrentPopulationUpdated.Subscribe(
      PopulationEventHandler::Bind<&NPCPopulationManager::OnCurrentPopulationUpdated>(this));
}

void NPCPopulationManager::OnDisable() {
  CustomEvents::MaxPopulationUpdated.Unsubscribe(
      PopulationEventHandler::Bind<&NPCPopulationManager::OnMaxPopulationUpdated>(this));
  CustomEvents::CurrentPopulationUpdated.Unsubscribe(
      PopulationEventHandler::Bind<&NPCPopulationManager::OnCurrentPopulationUpdated>(this));
}

GameManager::FactionInfo* NPCPopulationManager::Slot() const {
  // The faction ID is used as the index into the game manager's Factions. The result is null
  // without a game manager or when the ID is outside the list, so callers test it first.
  GameManager* gm = GameManager::Instance.get();
  const int id = FactionID();
  if (!gm || id < 0 || id >= static_cast<int>(gm->Factions.size())) return nullptr;
  return &gm->Factions[static_cast<std::size_t>(id)];
}

void NPCPopulationManager::Start() {
  // Drawn once and kept for the match. The cast cuts the fraction off: a draw of 47.9 gives a
  // target of 47.
  targetPopulation =
      static_cast<int>(Random::Range(targetPopulationRange.min, targetPopulationRange.max));
  if (const GameManager::FactionInfo* slot = Slot()) maxPopulation = slot->GetMaxPopulation();
}

void NPCPopulationManager::ActivatePopulationBuilding() {
  if (!populationBuilding) {
    Log::Error(fmt::format("[NPC Population Manager] NPC Faction ID: {} has no population "
                           "building regulator: its faction type names no population building.",
                           FactionID()));
    return;
  }
  NPCManager* manager = npcMgr.get();
  if (NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr)
    creator->ActivateBuildingRegulator(populationBuilding.get());
  // Opens the gates in EnsurePopulationBuilding, CheckFreePopulationSlots and
  // OnAddPopulationRequest, which do nothing until it is set.
  isActive = true;
}

void NPCPopulationManager::EnsurePopulationBuilding() {
  if (!isActive || !populationBuilding) return;
  NPCManager* manager = npcMgr.get();
  NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr;
  if (!creator) return;
  // One centre with an active regulator is enough. Only when none has it is it activated again,
  // and then for the capital's centre alone.
  for (auto& c : creator->buildingCenterRegulators)
    if (creator->IsRegulatorActive(populationBuilding.get(), c)) return;
  if (auto* first = creator->GetCapitalRegualtor())
    creator->ActivateBuildingRegulator(populationBuilding.get(), *first);
}

void NPCPopulationManager::OnMaxPopulationUpdated(GameManager::FactionInfo* slot, int /*value*/) {
  // The event also arrives for other factions' slots, so the slot's faction manager is compared
  // with this one.
  if (!slot || !factionMgr || slot->FactionMgr.get() != factionMgr.get()) return;
  maxPopulation = slot->GetMaxPopulation();
  CheckFreePopulationSlots(slot->GetMaxPopulation() - slot->GetCurrentPopulation());
}

void NPCPopulationManager::OnCurrentPopulationUpdated(GameManager::FactionInfo* slot, int value) {
  // Only slots taken can bring the free ones down to the threshold.
  if (value <= 0 || !slot || !factionMgr || slot->FactionMgr.get() != factionMgr.get()) return;
  freeSlotsCheckDue = true;
}

void NPCPopulationManager::Update() {
  if (!freeSlotsCheckDue) return;
  freeSlotsCheckDue = false;
  if (const GameManager::FactionInfo* slot = Slot())
    CheckFreePopulationSlots(slot->GetMaxPopulation() - slot->GetCurrentPopulation());
}

void NPCPopulationManager::CheckFreePopulationSlots(int slotsLeft) {
  // With a target of 45, a maximum of 40 and minFreePopulationSlots at 3, 3 free slots lead to a
  // request and 4 do not. Once the maximum is 45 nothing is requested, however few slots are free.
  if (isActive && maxPopulation < targetPopulation && slotsLeft <= minFreePopulationSlots)
    RequestPopulationBuilding();
}

bool NPCPopulationManager::OnAddPopulationRequest() {
  // Refusals made here come before the draws below, so they use up no random numbers.
  if (!isActive || !populationOnDemand.enabled || maxPopulation >= targetPopulation) return false;
  const float u = Random::Range(0.0f, 1.0f);
  // The threshold is itself drawn for each request. With a threshold of 0.6, u = 0.55 is accepted
  // and u = 0.65 is refused. True means only that the request was passed on.
  if (u > populationOnDemand.acceptanceRange.getRandomValue()) return false;
  RequestPopulationBuilding();
  return true;
}

void NPCPopulationManager::RequestPopulationBuilding() {
  NPCManager* manager = npcMgr.get();
  if (NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr)
    creator->OnCreateBuildingRequest(const_cast<NPCBuildingRegulator*>(populationBuilding.get()),
                                     false, nullptr, true);
}

}  // namespace rts
