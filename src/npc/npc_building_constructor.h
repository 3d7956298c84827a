#pragma once
// Gets the NPC faction's unfinished and damaged buildings built: keeps the list of buildings
// below full health and, on a timer, sends builders to those that have fewer than wanted. Its
// builders come from a unit regulator, so the faction also trains them.
#include <memory>
#include <vector>

#include "npc/npc_component.h"

namespace rts {

class Building;
class FactionEntity;
class NPCUnitRegulator;

class NPCBuildingConstructor : public NPCComponent {
  RTS_COMPONENT(NPCBuildingConstructor)

 public:
  // --- Designer data ---
  AssetRef<NPCUnitRegulator> builderRegulator;  ///< the faction's builder units
  FloatRange constructionTimerRange{4, 7};     ///< between two passes [0, 3600 s]
  int initialQueueID = 1;                      ///< queue new construction tasks enter [0, 100]
  FloatRange targetBuildersRatio{0.5f, 0.8f};  ///< share of worker positions to fill [0, 1]
  bool constructOnDemand = true;

  // --- Run-time state ---
  std::weak_ptr<NPCUnitRegulator> builderRegulatorIns;  ///< owned by the unit creator
  std::vector<Ref<Building>> buildingsToConstruct;
  float constructionTimer = 0;
  bool isActive = false;

  void ActivateBuilderRegulator();
  void OnConstructionStateChange(Building* building, bool add);
  int GetTargetBuildersAmount(const Building& building) const;
  bool IsBuildingUnderConstruction(const Building* building) const;
  void OnBuildingConstructionRequest(Building* building, bool autoRequest, bool force);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  bool Own(const Building* building) const;
  void OnBuildingPlaced(Building* building);
  void OnBuildingHealthUpdated(Building* building, float value, FactionEntity* source);
  void OnBuildingDestroyed(Building* building);
};

}  // namespace rts
