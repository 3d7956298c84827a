/*
 * Raises the minimum amounts of the faction's soldier regulators step by step. Start activates the
 * regulators through the unit creator, and Update then works on the shared instances kept here
 * until a pass finds none left to raise.
 */
#include "npc/npc_army_creator.h"

#include "npc/npc_manager.h"
#include "npc/npc_unit_creator.h"

namespace rts {

void NPCArmyCreator::VisitFields(FieldVisitor& v) {
  v("armyUnitRegulators", armyUnitRegulators, Count(64));
  v("forceArmyCreation", forceArmyCreation);
  VisitRange(v, "forceCreationReloadRange", forceCreationReloadRange, Between(0, 3600));
}

void NPCArmyCreator::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("isActive", isActive);
  v("forceCreationTimer", forceCreationTimer);
  const std::size_t n = v.BeginArray("armyUnitRegulatorIns", armyUnitRegulatorIns.size());
  for (std::size_t i = 0; i < n && i < armyUnitRegulatorIns.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord("")) {
      // An empty slot is written as 0 so that the element count still matches.
      int minAmount = armyUnitRegulatorIns[i] ? armyUnitRegulatorIns[i]->minAmount : 0;
      v("minAmount", minAmount);
      v.EndRecord();
    }
  }
  v.EndArray();
}

void NPCArmyCreator::Start() {
  isActive = !forceArmyCreation;
  ActivateArmyUnitRegulators();
}

void NPCArmyCreator::ActivateArmyUnitRegulators() {
  // With no kinds listed, instances from an earlier activation stay; otherwise the list is rebuilt
  // from scratch, which avoids duplicates.
  if (armyUnitRegulators.empty()) return;
  armyUnitRegulatorIns.clear();
  NPCManager* manager = npcMgr.get();
  NPCUnitCreator* creator = manager ? manager->unitCreator_NPC.get() : nullptr;
  if (!creator) return;
  for (const auto& t : armyUnitRegulators)
    if (auto instance = creator->ActivateUnitRegulator(t.get()))
      armyUnitRegulatorIns.push_back(std::move(instance));
  isActive = true;
}

void NPCArmyCreator::Update() {
  if (!isActive || forceArmyCreation) return;
  // Assumed finished until some instance is raised in this pass.
  isActive = false;
  for (const auto& instance : armyUnitRegulatorIns)
    if (instance && instance->GetMinAmount() < instance->GetMaxAmount()) {
      instance->IncMinAmount();
      isActive = true;
    }
}

}  // namespace rts
