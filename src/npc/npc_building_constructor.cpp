// The building constructor.
//
// A destroyed building leaves the construction list at once (BuildingDestroyed), and any entry
// whose building has left play is dropped on the next pass, so the list and the task queues
// never keep a building that is gone and the constructor goes idle once nothing is left to do.
#include "npc/npc_building_constructor.h"

#include <fmt/format.h>

#include "economy/builder.h"
#include "economy/worker_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "match/custom_events.h"
#include "npc/npc_manager.h"
#include "npc/npc_task_manager.h"
#include "npc/npc_unit_creator.h"
#include "platform/log.h"
#include "platform/time.h"

namespace rts {

// The limits given here match the ones noted beside the fields in the header, so change both
// together.
void NPCBuildingConstructor::VisitFields(FieldVisitor& v) {
  v("builderRegulator", builderRegulator);
  VisitRange(v, "constructionTimerRange", constructionTimerRange, Between(0, 3600));
  v("initialQueueID", initialQueueID, Between(0, 100));
  VisitRange(v, "targetBuildersRatio", targetBuildersRatio, Between(0, 1));
  v("constructOnDemand", constructOnDemand);
}

// The builder regulator reference is not visited, because Start obtains it again through
// ActivateBuilderRegulator.
void NPCBuildingConstructor::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("buildingsToConstruct", buildingsToConstruct);
  v("constructionTimer", constructionTimer);
  v("isActive", isActive);
}

// The constructor starts idle with a delay already drawn; the delay only begins to run down once a
// building enters the list and sets isActive.
void NPCBuildingConstructor::Awake() {
  constructionTimer = constructionTimerRange.getRandomValue();
  isActive = false;
}

void NPCBuildingConstructor::OnEnable() { Subscribe(true); }
void NPCBuildingConstructor::OnDisable() { Subscribe(false); }

// Enabling and disabling go through the same three bindings, so a handler added here must be added
// for both directions at once.
void NPCBuildingConstructor::Subscribe(bool on) {
  CustomEvents::BuildingPlaced.SetSubscribed(
      BuildingEventHandler::Bind<&NPCBuildingConstructor::OnBuildingPlaced>(this), on);
  CustomEvents::BuildingHealthUpdated.SetSubscribed(
      BuildingHealthEventHandler::Bind<&NPCBuildingConstructor::OnBuildingHealthUpdated>(this), on);
  CustomEvents::BuildingDestroyed.SetSubscribed(
      BuildingEventHandler::Bind<&NPCBuildingConstructor::OnBuildingDestroyed>(this), on);
}

void NPCBuildingConstructor::Start() { ActivateBuilderRegulator(); }

// When the regulator, the manager or the unit creator is missing, builderRegulatorIns stays empty
// and construction requests stop at its lock() without sending anyone.
void NPCBuildingConstructor::ActivateBuilderRegulator() {
  if (!builderRegulator) {
    Log::Error(fmt::format("[NPC Building Constructor] NPC Faction ID: {} NPC Building "
                           "Constructor component doesn't have a builder regulator assigned!",
                           FactionID()));
    return;
  }
  NPCManager* manager = npcMgr.get();
  if (NPCUnitCreator* creator = manager ? manager->unitCreator_NPC.get() : nullptr)
    builderRegulatorIns = creator->ActivateUnitRegulator(builderRegulator.get());
}

bool NPCBuildingConstructor::Own(const Building* building) const {
  return building && factionMgr && !building->IsFree() && building->FactionID() == FactionID();
}

void NPCBuildingConstructor::OnBuildingPlaced(Building* building) {
  if (Own(building)) OnConstructionStateChange(building, true);
}

// One event serves both directions. A building at 80 of 100 health is added, even if it was
// finished before and is now damaged; at 100 of 100, or dead, it is taken off the list.
void NPCBuildingConstructor::OnBuildingHealthUpdated(Building* building, float, FactionEntity*) {
  if (!Own(building)) return;
  const BuildingHealth* health = building->HealthComp.get();
  if (!health) return;
  OnConstructionStateChange(building, health->CurrHealth < health->MaxHealth() && !health->IsDead());
}

// Ownership is not tested, since removing a building that was never listed changes nothing.
void NPCBuildingConstructor::OnBuildingDestroyed(Building* building) {
  if (!building) return;
  OnConstructionStateChange(building, false);
  NPCManager* manager = npcMgr.get();
  if (NPCTaskManager* tasks = manager ? manager->taskManager_NPC.get() : nullptr)
    tasks->RemoveTasks(building);
}

bool NPCBuildingConstructor::IsBuildingUnderConstruction(const Building* building) const {
  for (const Ref<Building>& r : buildingsToConstruct)
    if (building && r.get() == building) return true;
  return false;
}

// Listing a building twice is refused, so repeated health events during one repair queue a single
// task. A building that was fully repaired and is damaged again counts as new and gets another
// task.
void NPCBuildingConstructor::OnConstructionStateChange(Building* building, bool add) {
  if (!building) return;
  if (!add) {
    // Entries whose building is gone are swept out along with the one asked for.
    std::erase_if(buildingsToConstruct,
                  [&](const Ref<Building>& r) { return !r || r.get() == building; });
    return;
  }
  if (IsBuildingUnderConstruction(building) || building->destroyed()) return;
  buildingsToConstruct.push_back(building);
  isActive = true;
  NPCManager* manager = npcMgr.get();
  if (NPCTaskManager* tasks = manager ? manager->taskManager_NPC.get() : nullptr)
    tasks->AddTask(NPCTaskTypes::constructBuilding, &building->gameObject(), initialQueueID);
}

// The share is cut down to a whole number and never falls below one. With 6 slots and a ratio of
// 0.65, 3.9 becomes 3; with 2 slots and 0.8, 1.6 becomes 1. The ratio is drawn on each call, so
// two calls for the same building may give different answers.
int NPCBuildingConstructor::GetTargetBuildersAmount(const Building& building) const {
  const WorkerManager* workers = building.WorkerMgr.get();
  const int n = workers ? workers->GetAvailableSlots() : 0;
  const int t = static_cast<int>(targetBuildersRatio.getRandomValue() * static_cast<float>(n));
  return t < 2 ? 1 : t;
}

void NPCBuildingConstructor::Update() {
  // A building can leave play without a destruction event (an upgrade replaces it): it leaves the
  // list on the next frame, also while the constructor is idle.
  std::erase_if(buildingsToConstruct, [](const Ref<Building>& r) { return !r; });
  if (!isActive) return;
  // The timer stands still while the constructor is idle. A building listed later waits out
  // whatever was left of it, and the pass runs on the frame after the timer reaches zero.
  if (constructionTimer > 0) {
    constructionTimer -= Time::deltaTime;
    return;
  }
  constructionTimer = constructionTimerRange.getRandomValue();
  // The flag is cleared first and set again by each building still listed, so an empty list is
  // what puts the constructor to sleep.
  isActive = false;
  std::erase_if(buildingsToConstruct, [](const Ref<Building>& r) { return !r; });
  // Looping over a copy keeps the iteration valid if sending a builder leads to a change of the
  // list.
  const auto list = buildingsToConstruct;
  for (const Ref<Building>& r : list) {
    Building* b = r.get();
    if (!b) continue;
    isActive = true;
    const WorkerManager* workers = b->WorkerMgr.get();
    if (workers && workers->currWorkers < GetTargetBuildersAmount(*b))
      OnBuildingConstructionRequest(b, true, false);
  }
}

// Automatic requests, such as those from Update, ignore constructOnDemand; other callers are
// refused when it is off.
void NPCBuildingConstructor::OnBuildingConstructionRequest(Building* building, bool autoRequest,
                                                           bool force) {
  if (!autoRequest && !constructOnDemand) return;
  if (!building || building->destroyed()) return;
  const BuildingHealth* health = building->HealthComp.get();
  if (!health || health->IsDead() || health->CurrHealth >= health->MaxHealth()) return;
  const WorkerManager* workers = building->WorkerMgr.get();
  // With a target of 3 and 1 worker present, 2 builders are sought. Enough workers, or more than
  // the target, gives zero or less and ends the request.
  int missing = GetTargetBuildersAmount(*building) - (workers ? workers->currWorkers : 0);
  std::shared_ptr<NPCUnitRegulator> builders = builderRegulatorIns.lock();
  if (!builders || missing <= 0) return;
  for (Unit* u : builders->GetIdleUnitsFirst()) {
    if (missing <= 0) break;
    Builder* builder = u ? u->BuilderComp.get() : nullptr;
    // force lets units that are not idle be taken, but a builder that is already active is left to
    // its job in either case.
    if (!builder || !(u->IsIdle() || force) || builder->IsActive()) continue;
    builder->SetTarget(building, InputMode::none);
    --missing;
  }
}

}  // namespace rts
