#pragma once
// Keeps collector units on the exploited resources: it has the collector kind trained (through
// the unit creator) and, on a timer, sends idle collectors to resources with fewer collectors
// than wanted, capping the share of all collectors that one resource kind may take.
#include <memory>
#include <vector>

#include "economy/resource_type_info.h"
#include "npc/npc_component.h"

namespace rts {

class NPCUnitRegulator;
class Resource;
class Unit;

class NPCResourceCollector : public NPCComponent {
  RTS_COMPONENT(NPCResourceCollector)

 public:
  struct CollectionInfo {
    AssetRef<ResourceTypeInfo> resourceTypeInfo;
    FloatRange instanceCollectorsRatio{0.2f, 0.5f};  ///< of one resource's positions [0, 1]
    FloatRange maxCollectorsRatioRange{0.3f, 0.4f};  ///< of all collectors, per kind [0, 1]
    /// Run-time: the units working on this kind. A set of units rather than a counter, so a
    /// stop that never comes (a resource emptied first, a unit lost) cannot leave it high.
    std::vector<Ref<Unit>> collectors;
    int collectorsAmount() const;

    void Fields(FieldVisitor& v) {
      v("resourceTypeInfo", resourceTypeInfo);
      VisitRange(v, "instanceCollectorsRatio", instanceCollectorsRatio, Between(0, 1));
      VisitRange(v, "maxCollectorsRatioRange", maxCollectorsRatioRange, Between(0, 1));
    }
  };
  struct ResourceToCollectInfo {
    Ref<Resource> resource;
    int collectionInfo = -1;  ///< index in collectionInfoList
  };

  // --- Designer data ---
  AssetRef<NPCUnitRegulator> collectorRegulator;
  std::vector<CollectionInfo> collectionInfoList;
  FloatRange collectionTimerRange{3, 5};  ///< between passes [0, 3600 s]
  bool collectOnDemand = true;

  // --- Run-time state ---
  std::weak_ptr<NPCUnitRegulator> collectorRegulatorIns;  ///< owned by the unit creator
  std::vector<ResourceToCollectInfo> resourcesToCollect;
  float collectionTimer = 0;
  bool isActive = true;

  void ActivateCollectorRegulator();
  void AddResource(Resource* resource);
  void RemoveResource(Resource* resource);
  CollectionInfo* GetCollectionInfo(const std::string& resourceName);
  bool CanCollectResourceType(const CollectionInfo* ci) const;
  bool InResourcesToCollect(const Resource* resource) const;
  ResourceToCollectInfo* GetResourceToCollect(const Resource* resource);
  void UpdateResourcesToCollect(Resource* resource, bool add);
  int GetTargetCollectorsAmount(const ResourceToCollectInfo& rtc) const;
  void OnResourceCollectionRequest(Resource* resource, int targetCollectorsAmount,
                                   bool autoRequest, bool force);
  /// The units the faction has collecting, all kinds together.
  int LiveCollectorCount() const;

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  bool Own(const Unit* unit) const;
  /// Own, and neither dead nor being removed: a unit that may join a collector set.
  bool CountsIn(const Unit* unit) const;
  void OnUnitCreated(Unit* unit);
  void OnUnitCollectionOrder(Unit* unit, Resource* resource);
  void OnUnitStopCollecting(Unit* unit, Resource* resource);
  void OnUnitDead(Unit* unit);
  void OnResourceEmpty(Resource* resource);
  /// Takes the unit out of every kind's set.
  void ForgetCollector(const Unit* unit);
};

}  // namespace rts
