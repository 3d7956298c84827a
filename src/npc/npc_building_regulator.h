#pragma once
// The regulator of one building kind in one building centre's territory, and where new
// buildings of the kind go.
#include <string>

#include "entities/building.h"
#include "npc/npc_regulator.h"

namespace rts {

class NPCBuildingCreator;

class NPCBuildingRegulator : public NPCRegulator<Building> {
  RTS_ASSET(NPCBuildingRegulator)

 public:
  enum class placementOptions : int { aroundCenter = 0, aroundBuilding = 1, aroundResource = 2 };

  // --- Designer data ---
  placementOptions placementOption = placementOptions::aroundCenter;
  /// aroundBuilding: the code to build next to; aroundResource: the resource name.
  std::string placementOptionInfo;
  float buildAroundDistance = 1;  ///< first offset from the object built around [0, 100 m]

  // --- Run-time state ---
  Ref<Building> buildingCenter;  ///< the centre whose territory this instance regulates
  Ref<NPCBuildingCreator> buildingCreator_NPC;

  /// Called once by the building creator on a fresh copy of a template. Counts the faction's
  /// buildings of the code that stand in this centre's territory.
  void Init(NPCManager& manager, NPCBuildingCreator& creator, Building* center);
  /// Of the faction, of this code (or counted here already), and in this centre's territory.
  bool IsValidBuilding(const Building* building) const;
  void RemoveItem(Building* building) override;

  // Events, handed on by the building creator.
  void OnBuildingStartPlacement(Building* building);
  void OnBuildingPlaced(Building* building);
  void OnBuildingStopPlacement(Building* building);
  void OnBuildingDestroyed(Building* building);

  void VisitFields(FieldVisitor& v) override;

 private:
  bool InCenter(const Building* building) const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::NPCBuildingRegulator::placementOptions, "aroundCenter", "aroundBuilding",
               "aroundResource");
