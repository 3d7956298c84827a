#pragma once
// The worker component that gathers resources: it takes a worker position at a resource, collects
// one unit every collectOneUnitDuration seconds and, unless the resource manager credits every
// unit at once (AutoCollect), carries each full load of a type to the nearest drop-off building
// that accepts it and walks back to the same spot.
#include <string>
#include <vector>

#include "economy/resource.h"
#include "economy/unit_component.h"
#include "platform/animator.h"

namespace rts {

class Building;

class ResourceCollector : public UnitComponent<Resource> {
  RTS_COMPONENT(ResourceCollector)

 public:
  enum class DropOffStatus : int { inactive = 0, ready = 1, active = 2, done = 3, goingBack = 4 };

  /// The carried load of one type.
  struct DropOffResource {
    int CurrAmount = 0;
    std::string name;
    void Init(const std::string& typeName) {
      CurrAmount = 0;
      name = typeName;
    }
    /// Credits the load to `factionID` and empties it.
    void AddResource(int factionID);
  };

  /// The prop and animation set used while collecting one type.
  struct CollectionObject {
    AssetRef<ResourceTypeInfo> resourceType;
    Ref<GameObject> obj;
    AssetRef<AnimatorOverrideController> animatorOverrideController;
    const std::string& GetResourceName() const;
    void Fields(FieldVisitor& v) {
      v("resourceType", resourceType);
      v("obj", obj);
      v("animatorOverrideController", animatorOverrideController);
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  int maxCapacity = 7;              ///< units of one type carried before a trip [>= 1]
  Ref<GameObject> dropOffObject;    ///< prop shown while carrying a load
  std::vector<CollectionObject> collectionObjects;

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<DropOffResource> dropOffResources;  ///< one per type, in the manager's order
  Ref<Building> dropOffBuilding;
  DropOffStatus dropOffStatus = DropOffStatus::inactive;
  /// The resource ran out while its last load was on the way: the trip goes on without a
  /// target and ends with the delivery.
  bool finishingTrip = false;

  bool IsDroppingOff() const { return dropOffStatus == DropOffStatus::active; }
  /// Units of type `resourceID` carried now.
  int GetCarried(int resourceID) const;

  void SetTarget(Resource* newTarget, InputMode targetMode) override;
  void SetTargetLocal(Resource* newTarget) override;
  bool Stop() override;

  /// One collected unit joins the load of its type; a full load is sent to drop off.
  void UpdateDropOffResources(int resourceID, int value);
  /// Re-picks the drop-off building for the current target.
  void UpdateDropOffBuilding();
  void SendToDropOff() { SendToDropOffLocal(); }
  void SendToDropOffLocal();
  /// Unloads at the drop-off building and heads back.
  void DropOff();

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 protected:
  bool OnActiveUpdate(float reloadTime, UnitAnimState activeAnimState,
                      const std::vector<AssetRef<AudioClip>>& inProgressAudio,
                      bool breakCondition, bool inProgressEnableCondition,
                      bool inProgressCondition) override;
  void OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                           const std::vector<AssetRef<AudioClip>>& inProgressAudio) override;
  void OnInProgress() override;
  void OnTargetSearch() override;

 private:
  /// The nearest built drop-off building of the unit's faction that accepts `typeName`, from
  /// `from`; a later one wins only when strictly nearer.
  Building* FindDropOffBuilding(const std::string& typeName, Vec3 from) const;
  /// The drop-off building in use has gone or stopped accepting the load: the next suitable one,
  /// else back to the resource to wait (the next collected unit tries again).
  void RerouteTrip();
  /// The trip of `finishingTrip`: delivered on arrival, given up when the unit is sent elsewhere.
  void UpdateFinishingTrip();
  void ShowPlayerMessage(const char* text) const;
  bool IsPlayerUnit() const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::ResourceCollector::DropOffStatus, "inactive", "ready", "active", "done",
               "goingBack");
