// Resource collector.
//
// With AutoCollect off a collector goes round: collecting (inactive) -> full (ready) -> walking to
// the drop-off building (active, ticks paused) -> unloaded (done) -> walking back (goingBack) ->
// collecting again. Loads are counted per type; a load of another type stays carried until the
// next unload.
//
// Ends of a trip that the round itself does not cover:
// - the resource runs out while its last load is on the way (the last unit filled it): the trip
//   goes on without a target (finishingTrip) and ends with the delivery;
// - the collector is sent elsewhere, stuck, or its job cancelled during a trip: it keeps its load
//   for the next unload and its status goes back to inactive;
// - the drop-off building goes (destroyed, or no longer accepting) while the unit walks to it:
//   the next suitable one is taken, else the unit goes back to its resource and waits, repeating
//   the attempt, with the player's message, on each collected unit.
// In every case the worker position is freed and UnitStopCollecting raised when the work stops.
#include "economy/resource_collector.h"

#include <fmt/format.h>

#include "economy/building_drop_off.h"
#include "economy/resource_manager.h"
#include "economy/worker_manager.h"
#include "entities/building.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "orders/movement_manager.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

const std::string kNoName;
const std::vector<AssetRef<AudioClip>> kNoClips;

}  // namespace

void ResourceCollector::DropOffResource::AddResource(int factionID) {
  if (ResourceManager* mgr = ResourceManager::instance.get())
    mgr->AddGatheredResource(factionID, name, CurrAmount);
  CurrAmount = 0;
}

const std::string& ResourceCollector::CollectionObject::GetResourceName() const {
  return resourceType ? resourceType->Name : kNoName;
}

int ResourceCollector::GetCarried(int resourceID) const {
  if (resourceID < 0 || resourceID >= static_cast<int>(dropOffResources.size())) return 0;
  return dropOffResources[resourceID].CurrAmount;
}

bool ResourceCollector::IsPlayerUnit() const {
  const Unit* u = unit.get();
  return u && !u->IsFree() && u->FactionID() == GameManager::PlayerFactionID;
}

void ResourceCollector::ShowPlayerMessage(const char* text) const {
  if (!IsPlayerUnit()) return;
  if (UIManager* ui = UIManager::instance.get())
    ui->ShowPlayerMessage(text, UIManager::MessageTypes::Error);
}

void ResourceCollector::Start() {
  // Replaces the base step: collectors of every faction keep their automatic search setting.
  const ResourceManager* mgr = ResourceManager::instance.get();
  if (!mgr || mgr->AutoCollect) return;
  dropOffResources.clear();
  for (const ResourceManager::ResourcesVars& type : mgr->ResourcesInfo) {
    DropOffResource load;
    load.Init(type.TypeInfo ? type.TypeInfo->Name : kNoName);
    dropOffResources.push_back(load);
  }
  if (GameObject* prop = dropOffObject.get()) prop->SetActive(false);
}

void ResourceCollector::SetTarget(Resource* newTarget, InputMode /*targetMode*/) {
  // The order's mode is always collect.
  SetTargetLocal(newTarget);
}

void ResourceCollector::SetTargetLocal(Resource* newTarget) {
  Unit* u = unit.get();
  if (!u || !newTarget || newTarget->IsEmpty()) return;
  if (newTarget == target.get() && dropOffStatus != DropOffStatus::done) return;
  MovementManager* mvtMgr = MovementManager::Instance.get();
  WorkerManager* workers = newTarget->WorkerMgr.get();

  if (newTarget == target.get()) {
    // Back from an unload to the spot it had.
    if (mvtMgr && workers)
      mvtMgr->MoveLocal(*u, workers->GetWorkerPos(u->LastWorkerPosID), newTarget->GetRadius(),
                        &newTarget->gameObject(), InputMode::resource);
    dropOffStatus = DropOffStatus::goingBack;
    return;
  }

  if (!workers || !workers->HasFreePosition()) return;
  if (newTarget->FactionID != u->FactionID() && !newTarget->CanCollectOutsideBorder()) return;

  Stop();
  if (finishingTrip) {
    // A new order ends the last trip of an emptied resource; the load is kept.
    finishingTrip = false;
    dropOffStatus = DropOffStatus::inactive;
  }
  AssignTarget(newTarget);
  const ResourceManager* mgr = ResourceManager::instance.get();
  if (mgr && !mgr->AutoCollect) UpdateDropOffBuilding();

  inProgressObject = nullptr;
  for (const CollectionObject& c : collectionObjects) {
    if (c.GetResourceName() != newTarget->GetResourceName()) continue;
    inProgressObject = c.obj;
    u->SetAnimatorOverrideController(c.animatorOverrideController.get());
  }

  const std::optional<Vec3> spot = workers->Add(*u);
  if (!spot) {
    Stop();
    return;
  }
  if (mvtMgr)
    mvtMgr->MoveLocal(*u, *spot, newTarget->GetRadius(), &newTarget->gameObject(),
                      InputMode::resource);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitCollectionOrder(u, newTarget);
}

bool ResourceCollector::OnActiveUpdate(float, UnitAnimState, const std::vector<AssetRef<AudioClip>>&,
                                       bool, bool, bool) {
  Resource* r = target.get();
  Unit* u = unit.get();
  const ResourceManager* mgr = ResourceManager::instance.get();
  const bool autoCollect = !mgr || mgr->AutoCollect;
  const bool empty = r->IsEmpty();
  if (empty && dropOffStatus == DropOffStatus::active) {
    // The walk to the drop-off goes on: the load is delivered, not dropped.
    Stop();
    return false;
  }
  const std::vector<AssetRef<AudioClip>>* clips = &kNoClips;
  if (mgr && r->ID >= 0 && r->ID < static_cast<int>(mgr->ResourcesInfo.size()))
    if (const ResourceTypeInfo* type = mgr->ResourcesInfo[r->ID].TypeInfo.get())
      clips = &type->CollectionAudio;
  const bool canStart = autoCollect || dropOffStatus == DropOffStatus::inactive ||
                        dropOffStatus == DropOffStatus::goingBack;
  if (!UnitComponent::OnActiveUpdate(r->GetCollectOneUnitDuration(), UnitAnimState::collecting,
                                     *clips, empty, canStart,
                                     dropOffStatus != DropOffStatus::active))
    return false;
  if (dropOffStatus != DropOffStatus::active) return true;

  const Building* b = dropOffBuilding.get();
  const BuildingDropOff* dropOff = b ? b->DropOffComp.get() : nullptr;
  if (!b || !b->IsBuilt || !dropOff || !dropOff->CanDrop(r->GetResourceName())) {
    RerouteTrip();
    return true;
  }
  if (u && u->MovementComp && u->MovementComp->DestinationReached) {
    DropOff();
    inProgress = false;
    if (GameObject* prop = dropOffObject.get()) prop->SetActive(false);
  }
  return true;
}

void ResourceCollector::RerouteTrip() {
  Resource* r = target.get();
  Unit* u = unit.get();
  if (!r || !u) return;
  dropOffBuilding = FindDropOffBuilding(r->GetResourceName(), u->transform().position());
  if (dropOffBuilding) {
    SendToDropOffLocal();
    return;
  }
  ShowPlayerMessage(
      "Unit can't drop off resources as there's no suitable drop off building on the map!");
  // Back to its spot to wait: collecting there, each full unit tries again.
  inProgress = false;
  if (GameObject* prop = dropOffObject.get()) prop->SetActive(false);
  if (MovementManager* mvtMgr = MovementManager::Instance.get())
    if (WorkerManager* workers = r->WorkerMgr.get())
      mvtMgr->MoveLocal(*u, workers->GetWorkerPos(u->LastWorkerPosID), r->GetRadius(),
                        &r->gameObject(), InputMode::resource);
  dropOffStatus = DropOffStatus::goingBack;
}

void ResourceCollector::OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                                            const std::vector<AssetRef<AudioClip>>& clips) {
  UnitComponent::OnInProgressEnabled(reloadTime, activeAnimState, clips);
  if (dropOffStatus != DropOffStatus::goingBack)
    if (CustomEvents* bus = CustomEvents::instance.get())
      bus->OnUnitStartCollecting(unit.get(), target.get());
  dropOffStatus = DropOffStatus::inactive;
}

void ResourceCollector::OnInProgress() {
  Resource* r = target.get();
  Unit* u = unit.get();
  if (!r) return;
  if (r->TreasureComp)
    r->DestroyResource(u);
  else if (r->GetAmount() > 0 || r->IsInfinite())
    r->AddAmount(-1, u);
}

void ResourceCollector::UpdateDropOffResources(int resourceID, int value) {
  if (resourceID < 0 || resourceID >= static_cast<int>(dropOffResources.size())) return;
  DropOffResource& load = dropOffResources[resourceID];
  load.CurrAmount += value;
  if (load.CurrAmount < maxCapacity) return;
  dropOffStatus = DropOffStatus::ready;
  if (Unit* u = unit.get()) u->SetAnimState(UnitAnimState::idle);
  SendToDropOff();
  AudioManager::StopAudio(&gameObject());
  if (GameObject* prop = inProgressObject.get()) prop->SetActive(false);
  if (GameObject* prop = dropOffObject.get()) prop->SetActive(true);
}

Building* ResourceCollector::FindDropOffBuilding(const std::string& typeName, Vec3 from) const {
  const Unit* u = unit.get();
  const FactionManager* fm = u ? u->FactionMgr.get() : nullptr;
  if (!fm) return nullptr;
  Building* best = nullptr;
  float bestDistance = 0;
  for (const Ref<Building>& ref : fm->DropOffBuildings) {
    Building* b = ref.get();
    if (!b || !b->IsBuilt) continue;
    const BuildingDropOff* dropOff = b->DropOffComp.get();
    if (!dropOff || !dropOff->CanDrop(typeName)) continue;
    const float d = Distance(b->transform().position(), from);
    if (!best || d < bestDistance) {
      best = b;
      bestDistance = d;
    }
  }
  return best;
}

void ResourceCollector::UpdateDropOffBuilding() {
  Resource* r = target.get();
  if (!r) return;
  Building* choice = FindDropOffBuilding(r->GetResourceName(), r->transform().position());
  if (!choice) ShowPlayerMessage("No suitable drop off building is on the map!");
  dropOffBuilding = choice;
  if (dropOffStatus == DropOffStatus::ready && choice) SendToDropOff();
}

void ResourceCollector::SendToDropOffLocal() {
  Building* b = dropOffBuilding.get();
  Unit* u = unit.get();
  if (!b || !u) {
    ShowPlayerMessage(
        "Unit can't drop off resources as there's no suitable drop off building on the map!");
    return;
  }
  AudioManager::StopAudio(&gameObject());
  dropOffStatus = DropOffStatus::active;
  const BuildingDropOff* dropOff = b->DropOffComp.get();
  const Vec3 at = dropOff ? dropOff->GetDropOffPosition() : b->transform().position();
  const float radius = dropOff ? dropOff->GetDropOffRadius() : b->GetRadius();
  if (MovementManager* mvtMgr = MovementManager::Instance.get())
    mvtMgr->MoveLocal(*u, at, radius, &b->gameObject(), InputMode::building);
}

void ResourceCollector::DropOff() {
  const Unit* u = unit.get();
  const int faction = u ? u->FactionID() : -1;
  for (DropOffResource& load : dropOffResources) load.AddResource(faction);
  dropOffStatus = DropOffStatus::done;
  SetTarget(target.get(), InputMode::none);
}

bool ResourceCollector::Stop() {
  Resource* old = target.get();
  Unit* u = unit.get();
  const Building* b = dropOffBuilding.get();
  const UnitMovement* mvt = u ? u->MovementComp.get() : nullptr;
  // Still walking to a drop-off building that takes the load: the trip can be finished.
  const bool heading = dropOffStatus == DropOffStatus::active && b && mvt && mvt->IsMoving() &&
                       mvt->lookAtTransform.get() == &b->gameObject();
  if (!UnitComponent::Stop()) {
    if (finishingTrip && !heading) {
      finishingTrip = false;
      dropOffStatus = DropOffStatus::inactive;
      if (GameObject* prop = dropOffObject.get()) prop->SetActive(false);
    }
    return false;
  }
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitStopCollecting(u, old);
  if (old && u)
    if (WorkerManager* workers = old->WorkerMgr.get()) workers->Remove(*u);
  inProgressObject = nullptr;
  if (heading) {
    finishingTrip = true;
    if (u) u->SetAnimState(UnitAnimState::moving);
  } else {
    dropOffStatus = DropOffStatus::inactive;
    if (GameObject* prop = dropOffObject.get()) prop->SetActive(false);
  }
  if (u) u->ResetAnimatorOverrideController();
  return true;
}

void ResourceCollector::UpdateFinishingTrip() {
  Unit* u = unit.get();
  const UnitMovement* mvt = u ? u->MovementComp.get() : nullptr;
  const Building* b = dropOffBuilding.get();
  const bool stillThere = b && b->IsBuilt && b->DropOffComp && b->DropOffComp->isActive;
  const bool arrived = mvt && !mvt->IsMoving() && mvt->DestinationReached;
  if (stillThere && arrived) {
    const int faction = u->FactionID();
    for (DropOffResource& load : dropOffResources) load.AddResource(faction);
  } else if (stillThere && mvt && mvt->IsMoving() && mvt->lookAtTransform.get() == &b->gameObject()) {
    return;  // on the way
  }
  // Delivered, or given up (sent elsewhere, stuck, the building gone): the load stays carried.
  finishingTrip = false;
  dropOffStatus = DropOffStatus::inactive;
  if (GameObject* prop = dropOffObject.get()) prop->SetActive(false);
}

void ResourceCollector::Update() {
  if (finishingTrip && !target) {
    UpdateFinishingTrip();
    return;
  }
  UnitComponent::Update();
}

void ResourceCollector::OnTargetSearch() {
  const Unit* u = unit.get();
  const ResourceManager* mgr = ResourceManager::instance.get();
  if (!u || !mgr) return;
  const Vec3 at = transform().position();
  for (const Ref<Resource>& ref : mgr->AllResources) {
    Resource* r = ref.get();
    if (!r || !r->gameObject().activeInHierarchy() || r->FactionID != u->FactionID() ||
        r->IsEmpty() || Distance(r->transform().position(), at) >= autoBehavior.GetSearchRange())
      continue;
    // One with every position taken would refuse the order: look further.
    if (!r->WorkerMgr || !r->WorkerMgr->HasFreePosition()) continue;
    SetTarget(r, InputMode::none);
    return;
  }
}

void ResourceCollector::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < collectionObjects.size(); ++i)
    if (!collectionObjects[i].resourceType.IsSet() &&
        collectionObjects[i].resourceType.name().empty())
      out.push_back({fmt::format("/collectionObjects/{}/resourceType", i),
                     "expected the name of a ResourceTypeInfo asset (required)"});
}

void ResourceCollector::VisitFields(FieldVisitor& v) {
  UnitComponent::VisitFields(v);
  v("maxCapacity", maxCapacity, Between(1, 1000000));
  v("dropOffObject", dropOffObject);
  v("collectionObjects", collectionObjects);
}

void ResourceCollector::VisitState(FieldVisitor& v) {
  UnitComponent::VisitState(v);
  const std::size_t n = v.BeginArray("dropOffResources", dropOffResources.size());
  dropOffResources.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      v("CurrAmount", dropOffResources[i].CurrAmount);
      v("name", dropOffResources[i].name);
      v.EndRecord();
    }
  }
  v.EndArray();
  v("dropOffBuilding", dropOffBuilding);
  v("dropOffStatus", dropOffStatus);
  v("finishingTrip", finishingTrip);
  v("currentProp", inProgressObject);
}

}  // namespace rts
