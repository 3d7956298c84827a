#pragma once
// The scene-wide building service: creates buildings on the map and finds buildings by code
// and distance.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class Border;
class Building;

class BuildingManager : public Component {
  RTS_COMPONENT(BuildingManager)

 public:
  static inline SceneSingleton<BuildingManager> instance;

  /// Creates a building from `buildingTemplate` (a Building on a template object) at
  /// `placementPosition` for `factionID`. Placed by default, it is placed and completed in its
  /// first frame; otherwise it stands unfinished at 0 health at once.
  /// `buildingCenter` is the territory it is placed in (none for capitals and buildings that
  /// may stand outside every border).
  static Building* CreatePlacedInstance(const Building* buildingTemplate, Vec3 placementPosition,
                                        Border* buildingCenter, int factionID,
                                        bool placedByDefault) {
    return CreatePlacedInstanceLocal(buildingTemplate, placementPosition, buildingCenter,
                                     factionID, placedByDefault);
  }
  static Building* CreatePlacedInstance(const Building* buildingTemplate, Vec3 placementPosition,
                                        int factionID, bool placedByDefault) {
    return CreatePlacedInstanceLocal(buildingTemplate, placementPosition, nullptr, factionID,
                                     placedByDefault);
  }
  /// Null without a template or an active scene.
  static Building* CreatePlacedInstanceLocal(const Building* buildingTemplate,
                                             Vec3 placementPosition, Border* buildingCenter,
                                             int factionID, bool placedByDefault);

  // Missing (destroyed) entries are skipped.
  /// The buildings with `code`, in list order.
  static std::vector<Ref<Building>> FilterBuildingList(const std::vector<Ref<Building>>& buildings,
                                                       const std::string& code);
  /// The nearest building whose code is in `codes`; a later one wins only when strictly nearer.
  static Building* GetClosestBuilding(Vec3 pos, const std::vector<std::string>& codes,
                                      const std::vector<Ref<Building>>& buildings);
  static Building* GetClosestBuilding(Vec3 pos, const std::vector<Ref<Building>>& buildings);

  void Awake() override;
};

}  // namespace rts
