#pragma once
// On every building: puts the building on the map (PlaceBuilding) and, while it is a placement
// preview, judges whether its position is valid — inside its faction's territory, fully on the
// ground, near the required resource, touching nothing — and shows it green or red.
#include "economy/resource_type_info.h"
#include "platform/object.h"

namespace rts {

class Border;
class Building;

class BuildingPlacer : public Component {
  RTS_COMPONENT(BuildingPlacer)

 public:
  static constexpr Color kValidColor{0, 1, 0, 0.5f};
  static constexpr Color kInvalidColor{1, 0, 0, 0.5f};

  // --- Designer data ---------------------------------------------------------------------------
  bool placeOutsideBorder = false;  ///< the player may place it anywhere on the ground
  bool placeNearResource = false;   ///< must stand near a resource of resourceType
  AssetRef<ResourceTypeInfo> resourceType;
  float resourceRange = 4;  ///< metres to that resource [>= 0]

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;
  bool NewPos = false;      ///< the preview moved since the last check
  bool CanPlace = false;    ///< the current position is valid
  int collisionAmount = 0;  ///< colliders overlapping the preview

  /// Resets the preview state.
  void Init();
  /// Puts the building on the map unfinished: placed, health 0 without events, BuildingPlaced
  /// raised; a faction's building also hides its model, joins its faction and its territory,
  /// takes the player's selected builders and shows its first construction states.
  void PlaceBuilding();
  /// Runs every validity check now and shows the result.
  void CheckBuildingPos();
  /// Inside the territory of its faction; chooses the building's CurrentCenter: of the faction's
  /// active borders that reach it, the one drawn on top, which must allow its code.
  bool IsBuildingInCenterRange();
  /// Ground within 1 below the base under the centre and the four corners of the boundary box.
  bool IsBuildingOnMap() const;
  bool IsBuildingNearResource() const;
  /// Other buildings and resources whose colliders meet the boundary box (they never trigger:
  /// neither side has a rigid body).
  bool TouchesStaticObstacle() const;
  void TogglePlacementStatus(bool enable);

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Component& otherCollider) override;
  void OnTriggerExit(Component& otherCollider) override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  /// Preview contacts that count: not the building's own colliders, not the ground.
  bool Counts(Component& otherCollider) const;
  void SendSelectedBuilders(Building& b);
};

}  // namespace rts
