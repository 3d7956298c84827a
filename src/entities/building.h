#pragma once
// The faction entity that stands still: capitals, houses, barracks, towers. It carries the
// building's price, requirements, population bonus, collection bonus, spawn and rally points,
// and runs its lifecycle:
//
//   preview   InitPlacementInstance: not placed, not selectable, navigation obstacle off
//   placed    BuildingPlacer::PlaceBuilding: health 0 and rising with builders, model hidden,
//             registered with its faction, BuildingPlaced raised
//   built     maximum health (BuildingHealth::CompleteConstruction, then OnBuilt): model shown,
//             population and bonuses on, BuildingBuilt raised
//   destroyed zero health or upgrade (BuildingHealth): off its faction's lists, population and
//             bonuses off if it had been built; a capital's loss may defeat its faction
//
// A building created placedByDefault goes through placed and built in its first frame.
#include <string>
#include <vector>

#include "economy/resource_manager.h"
#include "economy/resource_type_info.h"
#include "entities/faction_entity.h"

namespace rts {

class Border;
class BuildingDropOff;
class BuildingHealth;
class BuildingPlacer;
class Collider;
class Resource;
class ResourceGenerator;
class WorkerManager;
class NavMeshObstacle;
class Unit;

class Building : public FactionEntity {
  RTS_COMPONENT(Building)

 public:
  /// One placement requirement: a completed building of any of these kinds.
  struct RequiredBuilding {
    std::vector<TemplateRef> buildingList;  ///< acceptable building templates
    std::string name;                       ///< shown when the requirement is missing
    const std::vector<TemplateRef>& GetBuildingList() const { return buildingList; }
    const std::string& GetName() const { return name; }
    void Fields(FieldVisitor& v) {
      v("buildingList", buildingList);
      v("name", name);
    }
  };

  /// Seconds taken off collecting one unit of a type in the building's territory while it stands
  /// built.
  struct BonusResource {
    AssetRef<ResourceTypeInfo> resourceType;
    float durationReduction = 1;  ///< seconds
    std::string GetResourceTypeName() const { return resourceType ? resourceType->Name : ""; }
    float GetBonus() const { return -durationReduction; }
    void Fields(FieldVisitor& v) {
      v("resourceType", resourceType);
      v("durationReduction", durationReduction);
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  int taskPanelCategory = 0;
  std::vector<RequiredBuilding> requiredBuildings;
  std::vector<ResourceManager::Resources> resources;  ///< price
  float radius = 5;       ///< footprint radius: units sent to it gather on this circle [> 0]
  int addPopulation = 0;  ///< maximum population added while built
  std::vector<BonusResource> bonusResources;
  bool placedByDefault = false;   ///< created already built (scene buildings, capitals, upgrades)
  Ref<GameObject> spawnPosition;  ///< where its units appear
  Ref<GameObject> gotoPosition;   ///< rally-point marker, shown while selected and built

  // --- Run-time state --------------------------------------------------------------------------
  bool FactionCapital = false;  ///< set by the game manager
  bool IsBuilt = false;
  bool Placed = false;         ///< stands on the map (no longer a preview)
  Ref<GameObject> RallyPoint;  ///< where new units are sent; starts as gotoPosition
  Ref<BuildingPlacer> PlacerComp;
  Ref<BuildingHealth> HealthComp;
  Ref<NavMeshObstacle> NavObstacle;
  Ref<Collider> BoundaryCollider;  ///< the first collider on the building's own object
  Ref<Border> BorderComp;          ///< its own territory, on building centres
  Ref<BuildingDropOff> DropOffComp;
  Ref<WorkerManager> WorkerMgr;    ///< builder positions
  Ref<ResourceGenerator> GeneratorComp;
  /// The territory the building belongs to; a centre's own border once it is built.
  Ref<Border> CurrentCenter;
  /// The resources its collection bonus was applied to: switching it off reverts exactly these.
  std::vector<Ref<Resource>> bonusResourcesApplied;

  int GetTaskPanelCategory() const { return taskPanelCategory; }
  const std::vector<RequiredBuilding>& GetRequiredBuildings() const { return requiredBuildings; }
  const std::vector<ResourceManager::Resources>& GetResources() const { return resources; }
  float GetRadius() const { return radius; }
  bool PlacedByDefault() const { return placedByDefault; }
  GameObject* GotoPosition() const { return gotoPosition.get(); }

  /// Buildings carry no unit attack; any attack given is refused.
  void UpdateAttackComp(AttackEntity* attackEntity) override;

  /// Prepares a placement preview for `factionID` in `buildingCenter`'s territory (or none).
  void InitPlacementInstance(int factionID, Border* buildingCenter = nullptr);
  /// Construction complete (after IsBuilt is set): population and bonuses switch on.
  void OnBuilt();
  void ToggleResourceBonus(bool enable);
  /// Takes this building's population bonus back from its faction.
  void RemovePopulationSlots();
  /// Sends a unit this building created to the rally point.
  void SendUnitToRallyPoint(Unit& unit);
  /// The spawn point's x and z with the ground height there.
  Vec3 GetSpawnPosition() const;

  void Awake() override;
  void Start() override;
  /// Its builders stop at once.
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
