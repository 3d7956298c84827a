#pragma once
// Makes a building a place where collectors unload, for every resource type or for a list.
#include <string>
#include <vector>

#include "economy/resource_type_info.h"
#include "platform/object.h"

namespace rts {

class Building;

class BuildingDropOff : public Component {
  RTS_COMPONENT(BuildingDropOff)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool isActive = true;             ///< accepts drop-offs
  Ref<GameObject> dropOffPosition;  ///< where collectors unload; none: around the building
  bool acceptAllResources = true;
  std::vector<AssetRef<ResourceTypeInfo>> acceptedResources;  ///< when not every type

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;

  Vec3 GetDropOffPosition() const;
  /// 0 at a drop-off position, else the building's radius (collectors gather around it).
  float GetDropOffRadius() const;
  bool CanDrop(const std::string& name) const;
  /// The building is complete: it joins its faction's drop-off buildings and every active
  /// collector of the faction re-picks where it unloads.
  void Init();

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override { v("building", building); }
};

}  // namespace rts
