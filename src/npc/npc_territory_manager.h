#pragma once
// Owns the faction's building-centre regulator and tracks how much of the map its borders
// cover. While the covered share is below its minimum, an expansion timer asks the building
// creator for one more centre each time it runs out.
#include <cstdint>
#include <memory>
#include <vector>

#include "npc/npc_component.h"

namespace rts {

class Border;
class NPCBuildingRegulator;
class TerrainManager;

class NPCTerritoryManager : public NPCComponent {
  RTS_COMPONENT(NPCTerritoryManager)

 public:
  // --- Designer data ---
  /// Set at match set-up from the faction type's centre building.
  AssetRef<NPCBuildingRegulator> centerRegulator;
  bool expandOnDemand = true;
  FloatRange territoryRatio{0.1f, 0.5f};      ///< min and max share of the map [0, 1]
  FloatRange expandReloadRange{2, 7};         ///< expansion timer reload [0, 3600 s]

  // --- Run-time state ---
  std::weak_ptr<NPCBuildingRegulator> centerRegulatorIns;  ///< owned by the building creator
  float currentTerritoryRatio = 0;
  float expandTimer = 0;
  bool isActive = true;  ///< the territory is below its minimum share
  Ref<TerrainManager> terrainMgr;
  std::vector<std::uint32_t> countedBorders;  ///< handles of the borders added to the ratio

  void InitManagers(NPCManager& manager, FactionManager& faction) override;
  void ActivateCenterRegulator();
  /// Makes sure the centre regulator lives in some centre (the capital's may have gone).
  void EnsureCenterRegulator();
  void UpdateCurrentTerritory(float value);
  bool HasReachedMinTerritory() const { return currentTerritoryRatio >= territoryRatio.min; }
  bool HasReachedMaxTerritory() const { return currentTerritoryRatio >= territoryRatio.max; }
  /// Asks the building creator for one more centre in the capital's territory.
  void OnExpandRequest(bool autoRequest);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  bool Own(const Border* border) const;
  void OnBorderActivated(Border* border);
  void OnBorderDeactivated(Border* border);
};

}  // namespace rts
