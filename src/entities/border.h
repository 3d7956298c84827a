#pragma once
// A building centre's territory: a circle of radius `size` around it, active from the moment the
// centre is built until it is destroyed. It claims the free resources inside it for the centre's
// faction (at most one border owns a resource), counts the buildings placed in it against its
// per-type limits, and shows a flat disc in the faction colour. Where territories of one faction
// overlap, the border activated first is drawn on top and owns the overlap for placement.
#include <string>
#include <vector>

#include "match/faction_type_info.h"
#include "platform/object.h"

namespace rts {

class Building;
class Resource;

class Border : public Component {
  RTS_COMPONENT(Border)

 public:
  /// At most `maxAmount` buildings of the prefab's code in this territory.
  struct BuildingInBorder {
    TemplateRef prefab;                       ///< a building template: the type limited
    AssetRef<FactionTypeInfo> factionType;    ///< the faction type it is meant for; none: all
    int maxAmount = 10;                       ///< [>= 0]
    int currAmount = 0;                       ///< run-time: registered buildings of the code
    std::string GetPrefabCode() const;
    std::string GetFactionCode() const { return factionType ? factionType->Code : ""; }
    void UpdateCurrAmount(bool inc) { currAmount += inc ? 1 : -1; }
    bool IsMaxAmountReached() const { return currAmount >= maxAmount; }
    void Fields(FieldVisitor& v) {
      v("prefab", prefab);
      v("factionType", factionType);
      v("maxAmount", maxAmount, Between(0, 10000));
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  bool spawnObj = true;       ///< create the territory disc at activation
  TemplateRef obj;            ///< the disc template (a MeshRenderer on its root)
  float height = 20;          ///< world height of the disc [metres]
  float colorTransparency = 1;  ///< alpha of the disc colour [0, 1]
  float size = 10;            ///< territory radius [> 0, metres]
  float sizeMultiplier = 2;   ///< disc scale per metre of radius [> 0]
  std::vector<BuildingInBorder> buildingsInBorder;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;  ///< the centre
  bool IsActive = false;
  Ref<GameObject> Obj;     ///< the disc instance
  std::vector<Ref<Building>> buildingsInRange;
  std::vector<Ref<Resource>> resourcesInRange;

  float GetSize() const { return size; }
  /// The centre is built: disc, resources claimed, listed in AllBorders, BorderActivated.
  void Activate();
  /// The centre is gone: the buildings of the territory lose their centre and bonuses, the
  /// resources are released to the neighbouring borders, the disc is removed.
  void Deactivate();
  void CheckAllResources();
  /// Claims `r` when it is free and strictly inside.
  void CheckResource(Resource& r);
  /// `r` leaves this territory (it left play).
  void ReleaseResource(const Resource& r);
  void RegisterBuilding(Building& newBuilding);
  void UnegisterBuilding(const Building& oldBuilding);
  bool AllowBuildingInBorder(const std::string& code) const;
  std::vector<Ref<Building>> GetBuildingsInRange() const { return buildingsInRange; }
  std::vector<Ref<Resource>> GetResourcesInRange() const { return resourcesInRange; }
  /// Drops the limit entries meant for another faction type than the centre's.
  void CheckBuildings();
  /// The sorting order the placement overlap rule reads: the disc's, else the template's.
  int SortingOrder() const;

  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
