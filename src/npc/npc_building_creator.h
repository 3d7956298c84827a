#pragma once
// Decides which buildings the NPC faction places, and in which territory: per building centre
// one regulator instance per building kind, each with a timer that asks for one more building
// while the kind is below its minimum there. It picks the template, checks the price and the
// object to build around, and hands the job to the building placer.
#include <memory>
#include <vector>

#include "npc/npc_building_regulator.h"
#include "npc/npc_component.h"
#include "platform/math.h"

namespace rts {

class Border;
class ResourceManager;

class NPCBuildingCreator : public NPCComponent {
  RTS_COMPONENT(NPCBuildingCreator)

 public:
  struct ActiveBuildingRegulator {
    std::shared_ptr<NPCBuildingRegulator> instance;  ///< the live copy for this centre, owned here
    float spawnTimer = 0;
    const NPCBuildingRegulator* source = nullptr;  ///< the template
  };
  struct BuildingCenterRegulator {
    Ref<Building> buildingCenter;
    std::vector<ActiveBuildingRegulator> activeBuildingRegulators;
  };

  // --- Designer data ---
  /// Activated for every building centre; the faction slot appends its type's extra buildings.
  std::vector<AssetRef<NPCBuildingRegulator>> independentBuildingRegulators;

  // --- Run-time state ---
  std::vector<BuildingCenterRegulator> buildingCenterRegulators;  ///< in activation order
  bool isActive = false;
  bool init = false;  ///< the faction's first border activation has been handled
  Ref<ResourceManager> resourceMgr;

  void Activate() { isActive = true; }
  /// For every centre, in centre order.
  void ActivateBuildingRegulator(const NPCBuildingRegulator* buildingRegulator);
  std::shared_ptr<NPCBuildingRegulator> ActivateBuildingRegulator(
      const NPCBuildingRegulator* buildingRegulator, BuildingCenterRegulator& centerRegulator);
  ActiveBuildingRegulator* IsRegulatorActive(const NPCBuildingRegulator* nbr,
                                             BuildingCenterRegulator& centerRegulator);
  void DestroyActiveRegulators();
  void DestroyActiveRegulator(const NPCBuildingRegulator* nbr);
  /// The first centre entry (the capital's while it stands); null before any border.
  BuildingCenterRegulator* GetCapitalRegualtor();
  /// The first instance of the template, in centre order, below its maximum whose territory
  /// allows one more of its code.
  NPCBuildingRegulator* GetActiveInstance(const NPCBuildingRegulator* source);
  /// sourceRegulator: `regulator` is a template, resolved with GetActiveInstance, and the
  /// building goes to that instance's centre.
  void OnCreateBuildingRequest(NPCBuildingRegulator* regulator, bool autoRequest,
                               Building* buildingCenter, bool sourceRegulator);
  /// One building of the instance in `buildingCenter`'s territory, built around a site point
  /// instead of the instance's placement option. False when nothing was handed to the placer
  /// (no instance, at its maximum, not affordable, or the territory takes no more of it).
  bool OnCreateBuildingRequestAt(NPCBuildingRegulator* instance, bool autoRequest,
                                 Building* buildingCenter, const Vec3& site);
  Building* GetFreeBuildingCenter(const Building& buildingToPlace) const;
  /// The centre entry of a building, or null.
  BuildingCenterRegulator* FindCenter(const Building* center);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  void OnBorderActivated(Border* border);
  void OnBorderDeactivated(Border* border);
  void OnBuildingStartPlacement(Building* building);
  void OnBuildingPlaced(Building* building);
  void OnBuildingStopPlacement(Building* building);
  void OnBuildingDestroyed(Building* building);
  /// The border's centre building when it is this faction's, else null.
  Building* OwnCenter(const Border* border) const;
  /// The template to place for a request, or null when the request is dropped.
  const Building* PickAffordable(NPCBuildingRegulator* instance, bool autoRequest);
  template <class F>
  void ForEachInstance(F&& f) {
    std::vector<std::shared_ptr<NPCBuildingRegulator>> list;
    for (auto& c : buildingCenterRegulators)
      for (auto& a : c.activeBuildingRegulators) list.push_back(a.instance);
    for (auto& r : list) f(*r);
  }
};

}  // namespace rts
