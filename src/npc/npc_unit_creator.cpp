// The unit creator.
//
// Each active regulator has a timer; while its instance is below its maximum the timer runs and,
// when it expires, one request launches up to the instance's target amount of creation tasks on
// the launchers listed for that kind. A population refusal asks the population manager for room,
// unless the kind's creation limit is what stands in the way (the task manager checks
// population first, so a reached limit can come back as a population refusal).
#include "npc/npc_unit_creator.h"

#include "match/custom_events.h"
#include "npc/npc_manager.h"
#include "npc/npc_population_manager.h"
#include "platform/time.h"
#include "tasks/task_manager.h"

namespace rts {

// Only the templates are exposed here; the live copies and their timers go through VisitState.
void NPCUnitCreator::VisitFields(FieldVisitor& v) {
  v("independentUnitRegulators", independentUnitRegulators, Count(64));
}

void NPCUnitCreator::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("isActive", isActive);
  // BeginArray may give back a count other than the one passed in. The loop stops at the shorter
  // of the two, so it never indexes past the live regulators and creates none itself.
  const std::size_t n = v.BeginArray("activeUnitRegulators", activeUnitRegulators.size());
  for (std::size_t i = 0; i < n && i < activeUnitRegulators.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord("")) {
      v("spawnTimer", activeUnitRegulators[i].spawnTimer);
      activeUnitRegulators[i].instance->VisitState(v);
      v.EndRecord();
    }
  }
  v.EndArray();
}

void NPCUnitCreator::Awake() {
  activeUnitRegulators.clear();
  isActive = false;
}

void NPCUnitCreator::OnEnable() { Subscribe(true); }
void NPCUnitCreator::OnDisable() { Subscribe(false); }
void NPCUnitCreator::OnDestroy() { DestroyActiveRegulators(); }

// One switch for all subscriptions: OnDisable must undo exactly the bindings OnEnable made, so a
// new event belongs here and not in either caller.
void NPCUnitCreator::Subscribe(bool on) {
  CustomEvents::UnitCreated.SetSubscribed(
      UnitEventHandler::Bind<&NPCUnitCreator::OnUnitCreated>(this), on);
  CustomEvents::UnitDead.SetSubscribed(UnitEventHandler::Bind<&NPCUnitCreator::OnUnitDead>(this),
                                       on);
  CustomEvents::UnitConverted.SetSubscribed(
      UnitConvertingEventHandler::Bind<&NPCUnitCreator::OnUnitConverted>(this), on);
  CustomEvents::TaskLaunched.SetSubscribed(
      TaskEventHandler::Bind<&NPCUnitCreator::OnTaskLaunched>(this), on);
  CustomEvents::TaskCanceled.SetSubscribed(
      TaskEventHandler::Bind<&NPCUnitCreator::OnTaskCanceled>(this), on);
  CustomEvents::TaskLauncherAdded.SetSubscribed(
      TaskEventHandler::Bind<&NPCUnitCreator::OnTaskLauncherAdded>(this), on);
  CustomEvents::TaskLauncherRemoved.SetSubscribed(
      TaskEventHandler::Bind<&NPCUnitCreator::OnTaskLauncherRemoved>(this), on);
  CustomEvents::MaxPopulationUpdated.SetSubscribed(
      PopulationEventHandler::Bind<&NPCUnitCreator::OnMaxPopulationUpdated>(this), on);
}

// Fetches the task manager, then activates the designer's templates. Units and launchers that
// already exist are not missed, because each regulator's Init scans the faction's lists.
void NPCUnitCreator::Start() {
  taskMgr = TaskManager::instance.get();
  for (const auto& t : independentUnitRegulators) ActivateUnitRegulator(t.get());
}

// Works on a copy, so the template's own counts stay untouched. The template's address is the key:
// a second call with it returns the live instance and restarts no timer. Null comes back for a
// null template, one without a first prefab, or while there is no NPC manager.
std::shared_ptr<NPCUnitRegulator> NPCUnitCreator::ActivateUnitRegulator(
    const NPCUnitRegulator* unitRegulator) {
  if (!unitRegulator) return nullptr;
  if (ActiveUnitRegulator* a = IsUnitRegulatorActive(unitRegulator)) return a->instance;
  NPCManager* manager = npcMgr.get();
  if (!manager || !unitRegulator->FirstPrefab()) return nullptr;
  ActiveUnitRegulator entry;
  entry.instance = std::make_shared<NPCUnitRegulator>(*unitRegulator);
  entry.source = unitRegulator;
  // Only the first wait includes the start delay: draws of 5 and 10 give 15 seconds, and later
  // waits use the reload range alone.
  entry.spawnTimer = unitRegulator->spawnReloadRange.getRandomValue() +
                     unitRegulator->startCreatingAfter.getRandomValue();
  activeUnitRegulators.push_back(entry);
  // The listed entry shares this instance, so what Init counts and collects is seen through the
  // list as well.
  entry.instance->Init(*manager, *this);
  isActive = true;
  return entry.instance;
}

NPCUnitCreator::ActiveUnitRegulator* NPCUnitCreator::IsUnitRegulatorActive(
    const NPCUnitRegulator* unitRegulator) {
  for (ActiveUnitRegulator& a : activeUnitRegulators)
    if (a.source == unitRegulator) return &a;
  return nullptr;
}

void NPCUnitCreator::DestroyActiveRegulators() { activeUnitRegulators.clear(); }

// Matches by template, and an unknown one changes nothing. A caller still holding the shared
// pointer, such as Update in mid-request, keeps the instance alive until it lets go.
void NPCUnitCreator::DestroyActiveRegulator(const NPCUnitRegulator* nur) {
  auto it = std::find_if(activeUnitRegulators.begin(), activeUnitRegulators.end(),
                         [&](const ActiveUnitRegulator& a) { return a.source == nur; });
  if (it != activeUnitRegulators.end()) activeUnitRegulators.erase(it);
}

// Puts itself to sleep: the flag is cleared first and set again only by a regulator below its
// maximum. Once all are full, Update returns at once until a regulator calls Activate, for
// instance when a loss makes room.
void NPCUnitCreator::Update() {
  if (!isActive) return;
  isActive = false;
  const float dt = Time::deltaTime;
  // Index loop: a request may activate a regulator (population manager), which appends.
  for (std::size_t i = 0; i < activeUnitRegulators.size(); ++i) {
    // Holding the owner keeps the instance valid if the request below reallocates or shortens the
    // list.
    std::shared_ptr<NPCUnitRegulator> instance = activeUnitRegulators[i].instance;
    if (instance->HasReachedMaxAmount()) continue;
    isActive = true;
    // The request comes on the update after the timer runs out: 0.01 left with a step of 0.02
    // gives -0.01, and the next pass launches. A full regulator's timer stands still.
    if (activeUnitRegulators[i].spawnTimer > 0) {
      activeUnitRegulators[i].spawnTimer -= dt;
      continue;
    }
    // Reloaded before the request, so a refused attempt also waits a full interval before it is
    // repeated.
    activeUnitRegulators[i].spawnTimer = instance->spawnReloadRange.getRandomValue();
    OnCreateUnitRequest(*instance, true, instance->GetTargetAmount());
  }
}

// Automatic and on-demand requests have separate switches. Nothing is queued for later: whatever
// the launchers do not accept is dropped, and another request has to ask again.
void NPCUnitCreator::OnCreateUnitRequest(NPCUnitRegulator& instance, bool autoRequest,
                                         int maxAmount) {
  if (autoRequest ? !instance.autoCreate : !instance.createOnDemand) return;
  if (maxAmount <= 0 || instance.HasReachedMaxAmount() || instance.unitCreatorList.empty())
    return;
  TaskManager* tasks = taskMgr.get();
  if (!tasks) return;
  // A launch raises TaskLaunched, which this creator hands back to the instance: iterate a copy.
  const auto list = instance.unitCreatorList;
  for (const NPCUnitRegulator::UnitCreatorInfo& entry : list) {
    TaskLauncher* launcher = entry.taskLauncher.get();
    // Fills one launcher until it refuses, then moves on. With maxAmount 3 and a first launcher
    // that takes two, the second is asked for one. The launcher is checked again each round
    // because a launch raises events that could remove it.
    while (launcher && !launcher->destroyed() && maxAmount > 0) {
      const TaskManager::AddTaskMsg result =
          tasks->AddTask(*launcher, entry.taskID, TaskTypes::CreateUnit);
      if (result == TaskManager::AddTaskMsg::Success) {
        --maxAmount;
        continue;
      }
      if (result == TaskManager::AddTaskMsg::MaxPopulationReached) {
        const FactionManager* fm = factionMgr.get();
        // When the kind's own limit is reached, more room would not help, so the population
        // manager is left alone.
        if (fm && fm->HasReachedLimit(instance.GetPrefabsCode())) break;  // the limit, not room
        if (NPCManager* manager = npcMgr.get())
          if (NPCPopulationManager* pop = manager->populationManager_NPC.get())
            pop->OnAddPopulationRequest();
        // Stops the whole request, so one shortage asks for room once and not once per launcher.
        return;
      }
      break;  // any other refusal: the next launcher
    }
    if (maxAmount <= 0) return;
  }
}

void NPCUnitCreator::OnUnitCreated(Unit* unit) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnUnitCreated(unit); });
}
void NPCUnitCreator::OnUnitDead(Unit* unit) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnUnitDead(unit); });
}
// Regulators look only at the target, whose faction has already changed: one that counts it drops
// it if it is no longer ours, and one of the matching kind takes it in if it now is.
void NPCUnitCreator::OnUnitConverted(Unit* source, Unit* target) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnUnitConverted(source, target); });
}
// Raised from within AddTask, so the regulator counts the pending unit before the launch loop goes
// round again. Each regulator checks faction and unit code itself, which is why all can be told.
void NPCUnitCreator::OnTaskLaunched(TaskLauncher* launcher, int taskID, int /*queueID*/) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnTaskLaunched(launcher, taskID); });
}
// Takes back the pending unit that the launch added; without it the regulator would go on counting
// a unit that never comes.
void NPCUnitCreator::OnTaskCanceled(TaskLauncher* launcher, int taskID, int /*queueID*/) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnTaskCanceled(launcher, taskID); });
}
void NPCUnitCreator::OnTaskLauncherAdded(TaskLauncher* launcher, int, int) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnTaskLauncherAdded(launcher); });
}
void NPCUnitCreator::OnTaskLauncherRemoved(TaskLauncher* launcher, int, int) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnTaskLauncherRemoved(launcher); });
}
// Regulators ignore other factions' slots. For its own, each recomputes its target, rounding down
// before clamping: a maximum of 25 at ratio 0.5 gives 12.
void NPCUnitCreator::OnMaxPopulationUpdated(GameManager::FactionInfo* slot, int /*value*/) {
  ForEachInstance([&](NPCUnitRegulator& r) { r.OnMaxPopulationUpdated(slot); });
}

}  // namespace rts
