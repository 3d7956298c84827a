// The NPC resource manager. Centre entries follow the faction's borders (activated, then
// deactivated), as the building creator's do. A resource that runs dry leaves the centre's lists
// for good (reserve or exploited), so no list keeps a resource that has gone.
#include "npc/npc_resource_manager.h"

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "npc/npc_manager.h"
#include "npc/npc_resource_collector.h"
#include "platform/random.h"

namespace rts {

// Splits the resources inside each of the faction's borders into exploited and reserve lists, one
// entry per building centre, and keeps them current. Border activation fills an entry and hands
// its exploited resources to the resource collector. When one of those runs dry, a reserve of the
// same kind from the same entry replaces it and goes to the collector too. Border deactivation
// drops the entry and stops the faction's units collecting there. These steps run from the events
// subscribed in OnEnable; Start only sets the need ratio.
void NPCResourceManager::VisitFields(FieldVisitor& v) {
  VisitRange(v, "resourceNeedRatioRange", resourceNeedRatioRange, Between(0, 10));
  VisitRange(v, "resourceExploitRatioRange", resourceExploitRatioRange, Between(0, 1));
}

void NPCResourceManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  const std::size_t n = v.BeginArray("factionResources", factionResources.size());
  for (std::size_t i = 0; i < n && i < factionResources.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord("")) {
      v("buildingCenter", factionResources[i].buildingCenter);
      v("idleResources", factionResources[i].idleResources);
      v("exploitedResources", factionResources[i].exploitedResources);
      v.EndRecord();
    }
  }
  v.EndArray();
}

void NPCResourceManager::OnEnable() { Subscribe(true); }
void NPCResourceManager::OnDisable() { Subscribe(false); }

void NPCResourceManager::Subscribe(bool on) {
  CustomEvents::BorderActivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCResourceManager::OnBorderActivated>(this), on);
  CustomEvents::BorderDeactivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCResourceManager::OnBorderDeactivated>(this), on);
  CustomEvents::ResourceEmpty.SetSubscribed(
      ResourceEventHandler::Bind<&NPCResourceManager::OnResourceEmpty>(this), on);
}

void NPCResourceManager::Start() {
  resourceMgr = ResourceManager::instance.get();
  const float r = resourceNeedRatioRange.getRandomValue();
  ResourceManager* resources = resourceMgr.get();
  const int id = FactionID();
  // A draw below 1 leaves the need ratio untouched: 0.9 is ignored, 1.1 is applied. The id is
  // range-checked because it indexes the per-faction table directly.
  if (resources && r >= 1 && id >= 0 &&
      id < static_cast<int>(resources->FactionResourcesInfo.size()))
    resources->FactionResourcesInfo[id].SetResourceNeedRatio(r);
}

void NPCResourceManager::OnBorderActivated(Border* border) {
  Building* center = border ? border->building.get() : nullptr;
  if (!center || !factionMgr || center->IsFree() || center->FactionID() != FactionID()) return;
  // A repeated activation of a known centre is ignored; otherwise its resources would be drawn and
  // listed twice.
  for (const FactionResources& f : factionResources)
    if (f.buildingCenter.get() == center) return;
  FactionResources entry;
  entry.buildingCenter = center;
  NPCManager* manager = npcMgr.get();
  NPCResourceCollector* collector = manager ? manager->resourceCollector_NPC.get() : nullptr;
  for (const Ref<Resource>& r : border->GetResourcesInRange()) {
    Resource* res = r.get();
    if (!res) continue;
    const float u = Random::Range(0.0f, 1.0f);
    // The threshold is drawn afresh for each resource. With a threshold of 0.9, a resource whose u
    // is 0.85 is exploited and one whose u is 0.95 is held in reserve.
    if (u <= resourceExploitRatioRange.getRandomValue()) {
      entry.exploitedResources.push_back(res);
      if (collector) collector->AddResource(res);
    } else {
      entry.idleResources.push_back(res);
    }
  }
  factionResources.push_back(std::move(entry));
}

void NPCResourceManager::OnResourceEmpty(Resource* resource) {
  if (!resource) return;
  // Reserves are cleared of the resource first, so the replacement search cannot pick it again
  // even if it left play without being empty.
  for (FactionResources& f : factionResources)
    std::erase_if(f.idleResources, [&](const Ref<Resource>& r) { return !r || r.get() == resource; });
  // An exploited resource of a kind the collector does not take is not in its list, so the
  // collector never reports it: bring its replacement in from here.
  OnExploitedResourceEmpty(resource);
}

// A second call for the same resource finds it in no exploited list and does nothing, so one loss
// never uses up two reserves.
void NPCResourceManager::OnExploitedResourceEmpty(Resource* resource) {
  if (!resource) return;
  for (FactionResources& f : factionResources) {
    auto it = std::find_if(f.exploitedResources.begin(), f.exploitedResources.end(),
                           [&](const Ref<Resource>& r) { return r.get() == resource; });
    if (it == f.exploitedResources.end()) continue;
    f.exploitedResources.erase(it);
    // Null references must go before the search below, which dereferences each one; empty reserves
    // go too, as they could replace nothing.
    std::erase_if(f.idleResources, [](const Ref<Resource>& r) { return !r || r->IsEmpty(); });
    const std::string& name = resource->GetResourceName();
    auto spare = std::find_if(f.idleResources.begin(), f.idleResources.end(),
                              [&](const Ref<Resource>& r) { return r->GetResourceName() == name; });
    if (spare == f.idleResources.end()) return;
    Resource* next = spare->get();
    f.idleResources.erase(spare);
    f.exploitedResources.push_back(next);
    NPCManager* manager = npcMgr.get();
    if (NPCResourceCollector* c = manager ? manager->resourceCollector_NPC.get() : nullptr)
      c->AddResource(next);
    return;
  }
}

void NPCResourceManager::OnBorderDeactivated(Border* border) {
  const Building* center = border ? border->building.get() : nullptr;
  auto it = std::find_if(factionResources.begin(), factionResources.end(),
                         [&](const FactionResources& f) {
                           // Without the null check, a missing centre would match an entry whose
                           // own centre reference has become null.
                           return center && f.buildingCenter.get() == center;
                         });
  if (it == factionResources.end()) return;
  // Copied because the erase destroys the original while its list is still needed. With the entry
  // already gone, a resource reported empty during the loop brings in no replacement for this
  // centre.
  const FactionResources entry = *it;
  factionResources.erase(it);
  NPCManager* manager = npcMgr.get();
  NPCResourceCollector* collector = manager ? manager->resourceCollector_NPC.get() : nullptr;
  for (const Ref<Resource>& r : entry.exploitedResources) {
    Resource* res = r.get();
    if (!res) continue;
    if (collector) collector->UpdateResourcesToCollect(res, false);
    if (WorkerManager* workers = res->WorkerMgr.get())
      for (Unit* u : workers->GetAll()) {
        // Units of other factions working the same resource are left alone.
        if (!u || u->FactionID() != FactionID()) continue;
        if (UnitMovement* m = u->MovementComp.get()) m->Stop();
        u->CancelJob(Unit::jobType::collecting);
      }
  }
}

}  // namespace rts
