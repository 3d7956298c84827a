#pragma once
// One computer-run faction's controller: a scene object whose direct children carry the NPC
// components. The manager finds them, hands them their faction, and looks regulator templates up
// by entity code; the components make every decision.
#include <string>
#include <vector>

#include "npc/npc_building_regulator.h"
#include "npc/npc_unit_regulator.h"
#include "platform/object.h"

namespace rts {

class FactionManager;
class NPCComponent;
class NPCBuildingCreator;
class NPCBuildingPlacer;
class NPCBuildingConstructor;
class NPCUnitCreator;
class NPCResourceManager;
class NPCResourceCollector;
class NPCTerritoryManager;
class NPCPopulationManager;
class NPCTaskManager;
class NPCAttackManager;
class NPCDefenseManager;
class NPCArmyCreator;
class NPCUnitUpgradeManager;
class NPCBuildingUpgradeManager;

class NPCManager : public Component {
  RTS_COMPONENT(NPCManager)

 public:
  // --- Designer data ---
  std::string Name = "New NPC Manager";  ///< listed in the setup menu's difficulty choice
  std::string code = "new_npc_manager";  ///< not read in a match
  std::string prefabPath = "Assets/Veldor/AI/NPC Managers";  ///< not read in a match
  std::vector<AssetRef<NPCUnitRegulator>> unitRegulatorAssets;
  std::vector<AssetRef<NPCBuildingRegulator>> buildingRegulatorAssets;

  // --- Run-time state: the components, found by Init ---
  Ref<NPCBuildingCreator> buildingCreator_NPC;
  Ref<NPCBuildingPlacer> buildingPlacer_NPC;
  Ref<NPCBuildingConstructor> buildingConstructor_NPC;
  Ref<NPCUnitCreator> unitCreator_NPC;
  Ref<NPCResourceManager> resourceManager_NPC;
  Ref<NPCResourceCollector> resourceCollector_NPC;
  Ref<NPCTerritoryManager> territoryManager_NPC;
  Ref<NPCPopulationManager> populationManager_NPC;
  Ref<NPCTaskManager> taskManager_NPC;
  Ref<NPCAttackManager> attackManager_NPC;
  Ref<NPCDefenseManager> defenseManager_NPC;
  Ref<NPCArmyCreator> armyCreator_NPC;
  Ref<NPCUnitUpgradeManager> unitUpgradeManager_NPC;
  Ref<NPCBuildingUpgradeManager> buildingUpgradeManager_NPC;
  Ref<FactionManager> FactionMgr;  ///< set by the faction slot before Init

  /// Finds the components on the direct children and initialises them.
  void Init();
  /// The first template whose first entity has the unit's code; null when none or no unit.
  NPCUnitRegulator* GetUnitRegulatorAsset(const Unit* unit) const;
  NPCBuildingRegulator* GetBuildingRegulatorAsset(const Building* building) const;
  /// Gives the unit creator (and, for units with an attack, the army creator) this manager's
  /// regulators for the units that `building`'s creation tasks train. Called before the first
  /// frame for the buildings only the faction's type has; kinds without a regulator are skipped.
  void AddUnitRegulatorsOf(const Building& building);

  /// Every NPC component of this manager (for checks and reports).
  std::vector<NPCComponent*> Components() const;

  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  /// Keeps `found` in `slot` and initialises it; a component already kept for that kind is
  /// disabled (with a log line) so it never runs beside its replacement.
  template <class T>
  void Keep(Ref<T>& slot, T* found);
};

}  // namespace rts
