/*
 * Carries a finished upgrade over into the NPC's components, with one overload for buildings and
 * one for units. Both first tell the matching upgrade manager, then look up the regulator
 * templates of the source and target kinds. If both exist, the source's live regulator is
 * destroyed, each component that pointed at the source template is pointed at the target and
 * reactivated, and the creator activates the target last. Both templates are checked before any
 * regulator is touched, so a failed lookup leaves the old one running.
 */
#include "npc/npc_upgrade_launch.h"

#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/unit.h"
#include "npc/npc_army_creator.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_manager.h"
#include "npc/npc_population_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_task_manager.h"
#include "npc/npc_territory_manager.h"
#include "npc/npc_unit_creator.h"
#include "npc/npc_upgrade_manager.h"
#include "platform/log.h"

namespace rts {

// The upgrade manager and the constructor are served before the lookups, because their clean-up is
// due even for a kind without a regulator.
void LaunchNPCUpgrade(NPCManager& npc, const BuildingUpgrade& upgrade, int upgradeID) {
  if (NPCBuildingUpgradeManager* upgrades = npc.buildingUpgradeManager_NPC.get())
    upgrades->OnUpgradeCompleted(upgrade);
  // The replaced buildings leave play without a destruction event: the constructor lets go of
  // them now, as it would of destroyed ones.
  if (NPCBuildingConstructor* constructor = npc.buildingConstructor_NPC.get()) {
    // A copy, since letting go of a building may change the constructor's own list.
    const auto list = constructor->buildingsToConstruct;
    for (const Ref<Building>& r : list)
      if (Building* b = r.get(); b && (!b->HealthComp || b->HealthComp->IsDestroyed)) {
        constructor->OnConstructionStateChange(b, false);
        if (NPCTaskManager* tasks = npc.taskManager_NPC.get()) tasks->RemoveTasks(b);
      }
  }
  NPCBuildingRegulator* source = npc.GetBuildingRegulatorAsset(upgrade.GetSource());
  NPCBuildingRegulator* target = npc.GetBuildingRegulatorAsset(upgrade.GetTarget(upgradeID));
  NPCBuildingCreator* creator = npc.buildingCreator_NPC.get();
  // A kind without a regulator is one the NPC never builds (the capital, which every faction
  // starts with): no regulator refers to it, so there is nothing to swap and nothing failed.
  if (!source) return;
  if (!target) {
    Log::Error("[Upgrade Manager] Can not find a valid NPC Building Regulator for the upgrade target.");
    return;
  }
  // The old regulator goes before the placer is cleared and the target starts, so it cannot ask
  // for more of the replaced kind in between.
  if (creator) creator->DestroyActiveRegulator(source);
  if (NPCBuildingPlacer* placer = npc.buildingPlacer_NPC.get()) {
    placer->DropJobsWithoutCopy();
    placer->DropJobsOfKind(upgrade.GetSource()->GetCode());
  }
  if (NPCPopulationManager* population = npc.populationManager_NPC.get();
      population && population->populationBuilding.get() == source) {
    // The field is set before the activation, which takes no argument and so depends on what the
    // component holds.
    population->populationBuilding = target;
    population->ActivatePopulationBuilding();
  }
  // The territory manager holds its live centre regulator only weakly, and the creator has just
  // dropped the old one, so a new activation is needed.
  if (NPCTerritoryManager* territory = npc.territoryManager_NPC.get();
      territory && territory->centerRegulator.get() == source) {
    territory->centerRegulator = target;
    territory->ActivateCenterRegulator();
  }
  if (creator) creator->ActivateBuildingRegulator(target);
}

void LaunchNPCUpgrade(NPCManager& npc, const UnitUpgrade& upgrade, int upgradeID) {
  if (NPCUnitUpgradeManager* upgrades = npc.unitUpgradeManager_NPC.get())
    upgrades->OnUpgradeCompleted(upgrade);
  NPCUnitRegulator* source = npc.GetUnitRegulatorAsset(upgrade.GetSource());
  // Unlike for buildings, a missing source is reported as an error here.
  if (!source) {
    Log::Error("[Upgrade Manager] Can not find a valid NPC Unit Regulator for the upgrade source.");
    return;
  }
  NPCUnitRegulator* target = npc.GetUnitRegulatorAsset(upgrade.GetTarget(upgradeID));
  if (!target) {
    Log::Error("[Upgrade Manager] Can not find a valid NPC Unit Regulator for the upgrade target.");
    return;
  }
  NPCUnitCreator* creator = npc.unitCreator_NPC.get();
  if (creator) creator->DestroyActiveRegulator(source);
  if (NPCBuildingConstructor* constructor = npc.buildingConstructor_NPC.get();
      constructor && constructor->builderRegulator.get() == source) {
    constructor->builderRegulator = target;
    constructor->ActivateBuilderRegulator();
  }
  if (NPCResourceCollector* collector = npc.resourceCollector_NPC.get();
      collector && collector->collectorRegulator.get() == source) {
    collector->collectorRegulator = target;
    collector->ActivateCollectorRegulator();
  }
  if (NPCArmyCreator* army = npc.armyCreator_NPC.get()) {
    auto& list = army->armyUnitRegulators;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const AssetRef<NPCUnitRegulator>& r) { return r.get() == source; });
    // Only an army that used the source kind gets the target; it joins at the end of the list, so
    // the order of kinds can change.
    if (it != list.end()) {
      list.erase(it);
      list.push_back(target);
      army->ActivateArmyUnitRegulators();
    }
  }
  // Covers kinds no component above refers to. If the target is already active, the creator
  // returns the existing instance and adds no second one.
  if (creator) creator->ActivateUnitRegulator(target);
}

}  // namespace rts
