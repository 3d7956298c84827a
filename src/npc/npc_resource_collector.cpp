// The NPC resource collector.
//
// Collectors per kind are kept as the set of units working on it: a collection order puts the
// unit in its kind's set, a stop (or the unit's death) takes it out. Counting orders and stops
// with an integer fails because a resource that runs dry is announced before the last collector
// stops on it, after the resource has left the list the stop is matched against. A resource that
// joins the list brings the faction's units already collecting it into the set.
#include "npc/npc_resource_collector.h"

#include <fmt/format.h>

#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/worker_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "match/custom_events.h"
#include "npc/npc_manager.h"
#include "npc/npc_resource_manager.h"
#include "npc/npc_unit_creator.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace rts {

int NPCResourceCollector::CollectionInfo::collectorsAmount() const {
  // Entries whose unit no longer exists stay in the list until ForgetCollector next sweeps it, so
  // they are skipped here instead of taking the list's size.
  int n = 0;
  for (const Ref<Unit>& u : collectors)
    if (u) ++n;
  return n;
}

void NPCResourceCollector::VisitFields(FieldVisitor& v) {
  v("collectorRegulator", collectorRegulator);
  v("collectionInfoList", collectionInfoList, Count(64));
  VisitRange(v, "collectionTimerRange", collectionTimerRange, Between(0, 3600));
  v("collectOnDemand", collectOnDemand);
}

void NPCResourceCollector::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("collectionTimer", collectionTimer);
  v("isActive", isActive);
  const std::size_t n = v.BeginArray("collectors", collectionInfoList.size());
  // Bounded by both the visitor's count and the list's own size, so a differing count never
  // indexes past the end.
  for (std::size_t i = 0; i < n && i < collectionInfoList.size(); ++i) {
    v.Element(i);
    v("", collectionInfoList[i].collectors);
  }
  v.EndArray();
  const std::size_t m = v.BeginArray("resourcesToCollect", resourcesToCollect.size());
  for (std::size_t i = 0; i < m && i < resourcesToCollect.size(); ++i) {
    v.Element(i);
    v("", resourcesToCollect[i].resource);
  }
  v.EndArray();
}

void NPCResourceCollector::OnEnable() { Subscribe(true); }
void NPCResourceCollector::OnDisable() { Subscribe(false); }

// Both directions go through this one list, so a handler added here is also taken off the bus in
// OnDisable.
void NPCResourceCollector::Subscribe(bool on) {
  CustomEvents::UnitCreated.SetSubscribed(
      UnitEventHandler::Bind<&NPCResourceCollector::OnUnitCreated>(this), on);
  CustomEvents::UnitDead.SetSubscribed(
      UnitEventHandler::Bind<&NPCResourceCollector::OnUnitDead>(this), on);
  CustomEvents::UnitCollectionOrder.SetSubscribed(
      UnitResourceEventHandler::Bind<&NPCResourceCollector::OnUnitCollectionOrder>(this), on);
  CustomEvents::UnitStopCollecting.SetSubscribed(
      UnitResourceEventHandler::Bind<&NPCResourceCollector::OnUnitStopCollecting>(this), on);
  CustomEvents::ResourceEmpty.SetSubscribed(
      ResourceEventHandler::Bind<&NPCResourceCollector::OnResourceEmpty>(this), on);
}

void NPCResourceCollector::Start() {
  ActivateCollectorRegulator();
  collectionTimer = collectionTimerRange.getRandomValue();
}

void NPCResourceCollector::ActivateCollectorRegulator() {
  if (!collectorRegulator) {
    Log::Error(fmt::format("[NPC Resource Collector] NPC Faction ID: {} NPC Resource Collector "
                           "component doesn't have a collector regulator assigned!",
                           FactionID()));
    return;
  }
  NPCManager* manager = npcMgr.get();
  // The creator makes the working instance from the shared template and owns it; this class holds
  // only a weak reference. While that reference is empty the live count is 0 and collection
  // requests send nobody.
  if (NPCUnitCreator* creator = manager ? manager->unitCreator_NPC.get() : nullptr)
    collectorRegulatorIns = creator->ActivateUnitRegulator(collectorRegulator.get());
}

bool NPCResourceCollector::Own(const Unit* unit) const {
  return unit && factionMgr && !unit->IsFree() && unit->FactionID() == FactionID();
}

bool NPCResourceCollector::CountsIn(const Unit* unit) const {
  if (!Own(unit) || unit->destroyed()) return false;
  const UnitHealth* health = unit->HealthComp.get();
  // A unit without a health component counts as alive.
  return !health || !health->IsDead();
}

void NPCResourceCollector::ForgetCollector(const Unit* unit) {
  // Clears the unit from every kind, which keeps it in at most one set, and drops entries whose
  // unit is gone in the same sweep.
  for (CollectionInfo& ci : collectionInfoList)
    std::erase_if(ci.collectors, [&](const Ref<Unit>& u) { return !u || u.get() == unit; });
}

void NPCResourceCollector::OnUnitCreated(Unit* unit) {
  if (Own(unit) && unit->CollectorComp) isActive = true;
}

void NPCResourceCollector::OnUnitCollectionOrder(Unit* unit, Resource* resource) {
  if (!Own(unit)) return;
  // Leaving the old set first means a unit moved from one kind to another is not counted twice,
  // and a repeated order for the same kind still leaves one entry.
  ForgetCollector(unit);
  // An order can still reach a unit that has died this frame; its death has been counted out.
  if (!CountsIn(unit)) return;
  // An order to a resource that is not listed leaves the unit in no set at all.
  const ResourceToCollectInfo* rtc = GetResourceToCollect(resource);
  if (rtc && rtc->collectionInfo >= 0)
    collectionInfoList[static_cast<std::size_t>(rtc->collectionInfo)].collectors.push_back(unit);
}

void NPCResourceCollector::OnUnitStopCollecting(Unit* unit, Resource* /*resource*/) {
  if (!Own(unit)) return;
  // A unit that stopped may be free for new work, so Update is allowed to run.
  isActive = true;
  ForgetCollector(unit);
}

void NPCResourceCollector::OnUnitDead(Unit* unit) {
  // No ownership test is needed: a unit of another faction is simply not found in the sets.
  if (unit) ForgetCollector(unit);
}

void NPCResourceCollector::OnResourceEmpty(Resource* resource) { RemoveResource(resource); }

void NPCResourceCollector::AddResource(Resource* resource) {
  if (!resource || InResourcesToCollect(resource)) return;
  UpdateResourcesToCollect(resource, true);
  isActive = true;
  // Units of the faction already at it (sent there before it was listed) join its kind's set.
  const ResourceToCollectInfo* rtc = GetResourceToCollect(resource);
  const WorkerManager* workers = resource->WorkerMgr.get();
  // The entry is null when no kind matched the resource's name, since UpdateResourcesToCollect
  // then adds nothing.
  if (!rtc || rtc->collectionInfo < 0 || !workers) return;
  for (Unit* u : workers->GetAll())
    if (CountsIn(u) && u->CollectorComp && u->CollectorComp->GetTarget() == resource) {
      ForgetCollector(u);
      collectionInfoList[static_cast<std::size_t>(rtc->collectionInfo)].collectors.push_back(u);
    }
}

void NPCResourceCollector::UpdateResourcesToCollect(Resource* resource, bool add) {
  if (add) {
    for (std::size_t i = 0; i < collectionInfoList.size(); ++i) {
      const ResourceTypeInfo* type = collectionInfoList[i].resourceTypeInfo.get();
      // Kinds are matched by resource name and the first match wins. The entry stores the kind's
      // index in collectionInfoList, so reordering that list during a match would point entries at
      // the wrong kind.
      if (type && type->Name == resource->GetResourceName()) {
        resourcesToCollect.push_back({resource, static_cast<int>(i)});
        return;
      }
    }
    return;
  }
  // Erasing one entry is enough, because AddResource refuses a resource that is already listed.
  auto it = std::find_if(resourcesToCollect.begin(), resourcesToCollect.end(),
                         [&](const ResourceToCollectInfo& r) { return r.resource.get() == resource; });
  if (it != resourcesToCollect.end()) resourcesToCollect.erase(it);
}

void NPCResourceCollector::RemoveResource(Resource* resource) {
  if (!resource || !InResourcesToCollect(resource)) return;
  // The entry goes before the resource manager is told, so a second call for the same resource
  // stops at the check above. The collector sets are left alone: units leave them through their
  // own stop, death or next order.
  UpdateResourcesToCollect(resource, false);
  NPCManager* manager = npcMgr.get();
  if (NPCResourceManager* rm = manager ? manager->resourceManager_NPC.get() : nullptr)
    rm->OnExploitedResourceEmpty(resource);
}

NPCResourceCollector::CollectionInfo* NPCResourceCollector::GetCollectionInfo(
    const std::string& resourceName) {
  for (CollectionInfo& ci : collectionInfoList)
    if (ci.resourceTypeInfo && ci.resourceTypeInfo->Name == resourceName) return &ci;
  // The pointer returned above points into collectionInfoList and is valid only while that list is
  // not resized.
  return nullptr;
}

bool NPCResourceCollector::InResourcesToCollect(const Resource* resource) const {
  for (const ResourceToCollectInfo& r : resourcesToCollect)
    if (resource && r.resource.get() == resource) return true;
  return false;
}

NPCResourceCollector::ResourceToCollectInfo* NPCResourceCollector::GetResourceToCollect(
    const Resource* resource) {
  for (ResourceToCollectInfo& r : resourcesToCollect)
    if (resource && r.resource.get() == resource) return &r;
  return nullptr;
}

int NPCResourceCollector::LiveCollectorCount() const {
  std::shared_ptr<NPCUnitRegulator> ins = collectorRegulatorIns.lock();
  if (!ins) return 0;
  int n = 0;
  // Only units in play are counted; creations still pending in the regulator are not in this list.
  for (const Ref<Unit>& u : ins->currentInstances)
    if (u) ++n;
  return n;
}

bool NPCResourceCollector::CanCollectResourceType(const CollectionInfo* ci) const {
  if (!ci) return false;
  const float m = ci->maxCollectorsRatioRange.getRandomValue();
  // The ratio is drawn anew on each call and the comparison is strict. With 10 live collectors and
  // a ratio of 0.5 the limit is 5: a kind with 4 collectors may get more, one with 5 may not. With
  // no live collectors the answer is false.
  return m * static_cast<float>(LiveCollectorCount()) > static_cast<float>(ci->collectorsAmount());
}

int NPCResourceCollector::GetTargetCollectorsAmount(const ResourceToCollectInfo& rtc) const {
  if (rtc.collectionInfo < 0 || !rtc.resource) return 0;
  const CollectionInfo& ci = collectionInfoList[static_cast<std::size_t>(rtc.collectionInfo)];
  const WorkerManager* workers = rtc.resource->WorkerMgr.get();
  const int n = workers ? workers->GetAvailableSlots() : 0;
  const int t = static_cast<int>(ci.instanceCollectorsRatio.getRandomValue() * static_cast<float>(n));
  // The product is cut to a whole number and raised to at least 1. A ratio of 0.5 gives 2 for 5
  // slots (2.5) and 1 for 3 slots (1.5); 0 slots or no worker manager also gives 1. Zero is
  // returned only for an entry without a kind or resource.
  return t < 2 ? 1 : t;
}

void NPCResourceCollector::Update() {
  if (!isActive) return;
  if (collectionTimer > 0) {
    // The frame that takes the timer to zero or below still returns; the pass runs on the next
    // one.
    collectionTimer -= Time::deltaTime;
    return;
  }
  collectionTimer = collectionTimerRange.getRandomValue();
  std::erase_if(resourcesToCollect, [](const ResourceToCollectInfo& r) { return !r.resource; });
  // The loop walks a copy, because orders given inside it can lead to handlers that add or remove
  // entries in resourcesToCollect, which would invalidate the iteration.
  const auto list = resourcesToCollect;
  for (const ResourceToCollectInfo& rtc : list) {
    if (rtc.collectionInfo < 0) continue;
    // Asked again for each resource with a fresh draw, so two resources of one kind can get
    // different answers in the same pass.
    if (!CanCollectResourceType(&collectionInfoList[static_cast<std::size_t>(rtc.collectionInfo)]))
      continue;
    const int target = GetTargetCollectorsAmount(rtc);
    const WorkerManager* workers = rtc.resource ? rtc.resource->WorkerMgr.get() : nullptr;
    if (workers && workers->currWorkers < target) {
      // Sent as an automatic request, which ignores collectOnDemand, and without force, so only
      // idle units are taken.
      OnResourceCollectionRequest(rtc.resource.get(), target, true, false);
      isActive = true;
    }
  }
}

void NPCResourceCollector::OnResourceCollectionRequest(Resource* resource, int targetCollectorsAmount,
                                                       bool autoRequest, bool force) {
  if (!autoRequest && !collectOnDemand) return;
  if (!resource || resource->destroyed() || resource->IsEmpty()) return;
  const WorkerManager* workers = resource->WorkerMgr.get();
  // With a target of 4 and 1 current worker, 3 are missing. A result of zero or less ends the loop
  // below before any order is given.
  int missing = targetCollectorsAmount - (workers ? workers->currWorkers : 0);
  std::shared_ptr<NPCUnitRegulator> ins = collectorRegulatorIns.lock();
  if (!ins) return;
  for (Unit* u : ins->GetIdleUnitsFirst()) {
    if (missing <= 0) break;
    ResourceCollector* collector = u ? u->CollectorComp.get() : nullptr;
    // Busy units are taken only with force. A unit already heading for this resource is passed
    // over, so it does not use up one of the missing places.
    if (!collector || !(u->IsIdle() || force) || collector->GetTarget() == resource) continue;
    collector->SetTarget(resource, InputMode::none);
    // Counted down per order given, not per arrival. If too few units qualify, the remaining
    // places stay open until another request.
    --missing;
  }
}

}  // namespace rts
