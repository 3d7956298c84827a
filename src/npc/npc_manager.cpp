// The NPC manager.
//
// Init walks the direct children of the manager's object in child order and, on each, looks for
// every NPC component kind in a fixed order. When two children carry the same kind the later one
// is kept; the earlier one has been initialised too, so it would run beside its replacement and
// give the faction's orders twice: it is disabled, with a log line naming both objects.
//
// The kinds that only one faction type trains are not in the shared lists of the unit and army
// creators: a regulator runs a timer and draws from the match's random numbers whether or not
// its faction can train the kind, so every other faction would play differently for a kind it
// never has. The faction's slot hands them over (AddUnitRegulatorsOf) for the buildings of its
// type instead.
//
// When the manager's object is destroyed its children go with it; the creators destroy their
// regulator instances and the placer its placement copies in their own OnDestroy.
#include "npc/npc_manager.h"

#include <fmt/format.h>

#include "combat/unit_attack.h"
#include "entities/building.h"
#include "npc/npc_army_creator.h"
#include "npc/npc_attack_manager.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_defense_manager.h"
#include "npc/npc_population_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_resource_manager.h"
#include "npc/npc_task_manager.h"
#include "npc/npc_territory_manager.h"
#include "npc/npc_unit_creator.h"
#include "npc/npc_upgrade_manager.h"
#include "platform/log.h"
#include "tasks/task_launcher.h"

namespace rts {

void NPCManager::VisitFields(FieldVisitor& v) {
  v("Name", Name, Count(256));
  v("code", code, Count(256));
  v("prefabPath", prefabPath, Count(1024));
  v("unitRegulatorAssets", unitRegulatorAssets, Count(256));
  v("buildingRegulatorAssets", buildingRegulatorAssets, Count(256));
}

void NPCManager::VisitState(FieldVisitor& v) {
  v("buildingCreator_NPC", buildingCreator_NPC);
  v("buildingPlacer_NPC", buildingPlacer_NPC);
  v("buildingConstructor_NPC", buildingConstructor_NPC);
  v("unitCreator_NPC", unitCreator_NPC);
  v("resourceManager_NPC", resourceManager_NPC);
  v("resourceCollector_NPC", resourceCollector_NPC);
  v("territoryManager_NPC", territoryManager_NPC);
  v("populationManager_NPC", populationManager_NPC);
  v("taskManager_NPC", taskManager_NPC);
  v("attackManager_NPC", attackManager_NPC);
  v("defenseManager_NPC", defenseManager_NPC);
  v("armyCreator_NPC", armyCreator_NPC);
  v("unitUpgradeManager_NPC", unitUpgradeManager_NPC);
  v("buildingUpgradeManager_NPC", buildingUpgradeManager_NPC);
  v("FactionMgr", FactionMgr);
}

void NPCManager::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < unitRegulatorAssets.size(); ++i)
    if (!unitRegulatorAssets[i])
      out.push_back({fmt::format("/unitRegulatorAssets/{}", i), "expected a unit regulator"});
  for (std::size_t i = 0; i < buildingRegulatorAssets.size(); ++i)
    if (!buildingRegulatorAssets[i])
      out.push_back({fmt::format("/buildingRegulatorAssets/{}", i), "expected a building regulator"});
}

template <class T>
void NPCManager::Keep(Ref<T>& slot, T* found) {
  if (!found) return;
  if (T* previous = slot.get(); previous && previous != found) {
    previous->SetEnabled(false);
    Log::Error(fmt::format("[NPC Manager]: {} carries a second {} (the one on {} is disabled).",
                           found->gameObject().name(), T::kTypeName,
                           previous->gameObject().name()));
  }
  slot = found;
  if (FactionManager* fm = FactionMgr.get()) found->InitManagers(*this, *fm);
}

void NPCManager::Init() {
  for (const auto& child : gameObject().children()) {
    GameObject& c = *child;
    Keep(buildingCreator_NPC, c.GetComponent<NPCBuildingCreator>());
    Keep(buildingPlacer_NPC, c.GetComponent<NPCBuildingPlacer>());
    Keep(buildingConstructor_NPC, c.GetComponent<NPCBuildingConstructor>());
    Keep(unitCreator_NPC, c.GetComponent<NPCUnitCreator>());
    Keep(resourceManager_NPC, c.GetComponent<NPCResourceManager>());
    Keep(resourceCollector_NPC, c.GetComponent<NPCResourceCollector>());
    Keep(territoryManager_NPC, c.GetComponent<NPCTerritoryManager>());
    Keep(populationManager_NPC, c.GetComponent<NPCPopulationManager>());
    Keep(taskManager_NPC, c.GetComponent<NPCTaskManager>());
    Keep(attackManager_NPC, c.GetComponent<NPCAttackManager>());
    Keep(defenseManager_NPC, c.GetComponent<NPCDefenseManager>());
    Keep(armyCreator_NPC, c.GetComponent<NPCArmyCreator>());
    Keep(unitUpgradeManager_NPC, c.GetComponent<NPCUnitUpgradeManager>());
    Keep(buildingUpgradeManager_NPC, c.GetComponent<NPCBuildingUpgradeManager>());
  }
}

NPCUnitRegulator* NPCManager::GetUnitRegulatorAsset(const Unit* unit) const {
  if (!unit) return nullptr;
  for (const auto& r : unitRegulatorAssets)
    if (const Unit* first = r ? r->FirstPrefab() : nullptr; first && first->GetCode() == unit->GetCode())
      return r.get();
  return nullptr;
}

NPCBuildingRegulator* NPCManager::GetBuildingRegulatorAsset(const Building* building) const {
  if (!building) return nullptr;
  for (const auto& r : buildingRegulatorAssets)
    if (const Building* first = r ? r->FirstPrefab() : nullptr;
        first && first->GetCode() == building->GetCode())
      return r.get();
  return nullptr;
}

void NPCManager::AddUnitRegulatorsOf(const Building& building) {
  const TaskLauncher* launcher = building.GetComponent<TaskLauncher>();
  if (!launcher) return;
  auto addOnce = [](std::vector<AssetRef<NPCUnitRegulator>>& list, NPCUnitRegulator* r) {
    for (const auto& e : list)
      if (e.get() == r) return;
    list.emplace_back(r);
  };
  for (const TaskLauncher::TasksVars& task : launcher->TasksList) {
    if (task.TaskType != TaskTypes::CreateUnit || task.UnitCreationSettings.Prefabs.empty())
      continue;
    const GameObject* prefab = task.UnitCreationSettings.Prefabs.front().get();
    NPCUnitRegulator* regulator = GetUnitRegulatorAsset(prefab ? prefab->GetComponent<Unit>() : nullptr);
    if (!regulator) continue;
    if (NPCUnitCreator* creator = unitCreator_NPC.get())
      addOnce(creator->independentUnitRegulators, regulator);
    if (NPCArmyCreator* army = armyCreator_NPC.get(); army && prefab->GetComponent<UnitAttack>())
      addOnce(army->armyUnitRegulators, regulator);
  }
}

std::vector<NPCComponent*> NPCManager::Components() const {
  std::vector<NPCComponent*> out;
  auto add = [&](NPCComponent* c) {
    if (c) out.push_back(c);
  };
  add(buildingCreator_NPC.get());
  add(buildingPlacer_NPC.get());
  add(buildingConstructor_NPC.get());
  add(unitCreator_NPC.get());
  add(resourceManager_NPC.get());
  add(resourceCollector_NPC.get());
  add(territoryManager_NPC.get());
  add(populationManager_NPC.get());
  add(taskManager_NPC.get());
  add(attackManager_NPC.get());
  add(defenseManager_NPC.get());
  add(armyCreator_NPC.get());
  add(unitUpgradeManager_NPC.get());
  add(buildingUpgradeManager_NPC.get());
  return out;
}

void NPCManager::OnDestroy() {
  if (NPCUnitCreator* u = unitCreator_NPC.get()) u->DestroyActiveRegulators();
  if (NPCBuildingCreator* b = buildingCreator_NPC.get()) b->DestroyActiveRegulators();
}

}  // namespace rts
