#pragma once
// On every building: puts the building on the map (PlaceBuilding) and, during placement, holds
// whether its current position is valid. The validity checks (territory, ground, nearby
// resource, overlaps) come with player building placement.
#include "platform/object.h"

namespace rts {

class Building;

class BuildingPlacer : public Component {
  RTS_COMPONENT(BuildingPlacer)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool placeOutsideBorder = false;  ///< may stand anywhere on the ground, outside every border
  bool placeNearResource = false;   ///< must stand near a resource of the required type
  float resourceRange = 4;          ///< metres to that resource

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;
  bool NewPos = false;      ///< the preview moved since the last check
  bool CanPlace = false;    ///< the current position is valid
  int collisionAmount = 0;  ///< colliders overlapping the preview

  /// Puts the building on the map unfinished: placed, health 0 without events, BuildingPlaced
  /// raised; a faction's building also hides its model, joins its faction and shows its first
  /// construction states.
  void PlaceBuilding();

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
