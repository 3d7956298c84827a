#pragma once
// Owns the faction's building-centre regulator and tracks how much of the map its borders
// cover. It also decides when the faction opens a new territory and where: while the covered
// share is below its maximum an expansion timer asks for one more centre, placed towards the
// nearest free deposit. The timer runs fast while the share is below its minimum or a resource
// kind the collector takes is running dry in the territory, slowly otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "npc/npc_component.h"
#include "platform/math.h"

namespace rts {

class Border;
class Building;
class NPCBuildingRegulator;
class Resource;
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
  /// Expansion timer reload while the share is above its minimum and nothing runs dry.
  FloatRange growReloadRange{60, 120};        ///< [0, 3600 s]
  /// Building centres kept at most, the capital and those on their way included.
  int maxCenters = 4;  ///< [1, 64]
  /// A collected kind whose remaining amount in the territory is at or below this runs dry.
  int lowResourceAmount = 150;  ///< [0, 1000000]

  // --- Run-time state ---
  std::weak_ptr<NPCBuildingRegulator> centerRegulatorIns;  ///< owned by the building creator
  float currentTerritoryRatio = 0;
  float expandTimer = 0;
  bool isActive = true;  ///< the territory is below its minimum share
  Ref<TerrainManager> terrainMgr;
  std::vector<std::uint32_t> countedBorders;  ///< handles of the borders added to the ratio
  Ref<Resource> expandTarget;   ///< the deposit the centre being placed is meant to reach
  std::vector<Ref<Resource>> blockedTargets;  ///< their sites failed since the last new border

  void InitManagers(NPCManager& manager, FactionManager& faction) override;
  void ActivateCenterRegulator();
  /// Makes sure the centre regulator lives in some centre (the capital's may have gone).
  void EnsureCenterRegulator();
  void UpdateCurrentTerritory(float value);
  bool HasReachedMinTerritory() const { return currentTerritoryRatio >= territoryRatio.min; }
  bool HasReachedMaxTerritory() const { return currentTerritoryRatio >= territoryRatio.max; }
  /// Asks the building creator for one more centre: towards the nearest free deposit when
  /// there is one, else (while below the minimum share) anywhere in the capital's territory.
  void OnExpandRequest(bool autoRequest);

  struct ExpansionSite {
    Resource* target = nullptr;  ///< the free deposit to reach
    Building* center = nullptr;  ///< the territory the new centre goes in
    Vec3 site{0, 0, 0};          ///< the point its placement circles
  };
  /// The collected kinds whose remaining amount in the faction's territory is at or below
  /// lowResourceAmount (none there at all counts too), in the collector's order.
  std::vector<std::string> DryKinds() const;
  /// Where the next centre should go: the free deposit of a collected kind (a dry kind when
  /// one is free) nearest to one of the faction's centres, and a site in that centre's
  /// territory on the way to it. No target when none is free.
  ExpansionSite ChooseExpansionSite() const;
  /// A centre is being placed or built.
  bool CenterOnItsWay() const;
  /// Built centres plus those on their way.
  int CenterCount() const;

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
  void OnBuildingPlaced(Building* building);
  void OnBuildingStopPlacement(Building* building);
  bool IsCenterKind(const Building* building) const;
};

}  // namespace rts
