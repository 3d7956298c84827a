// Task launcher.
//
// A launcher registers with its faction's TaskLaunchers list once per faction binding, and only
// while its holder stands in play: a building's Init runs at creation, at placement and again in
// its first frame, and placement previews are bound too, so registration is keyed on the faction
// manager it joined rather than on the calls. Destruction takes it off the list; conversion moves
// it to the new faction's list.
//
// Each queue entry keeps what its launch charged (resources, the drawn unit template, its
// population and creation-limit count). Completion creates that template, and a cancel refunds
// that charge: an upgrade may rewrite the task record while the entry waits.
#include "tasks/task_launcher.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/audio_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "selection/selection_manager.h"
#include "tasks/task_manager.h"
#include "tasks/upgrade.h"
#include "tasks/upgrade_manager.h"

namespace rts {

// The visitor takes the flags changed in play (IsAvailable, Active, Reached) together with the
// configured values, since both live in the same record. The key "IsAvailable" differs from its
// member _isAvailable.
void TaskLauncher::TasksVars::Fields(FieldVisitor& v) {
  v("Code", Code);
  v("FactionSpecific", FactionSpecific);
  v("FactionCode", FactionCode);
  v("Description", Description);
  v("TaskType", TaskType);
  v("AllowedTaskType", AllowedTaskType);
  v("TaskPanelCategory", TaskPanelCategory);
  v("TaskIcon", TaskIcon);
  v("ReloadTime", ReloadTime, Between(0, 3600));
  v("RequiredResources", RequiredResources);
  v("TaskCompletedAudio", TaskCompletedAudio);
  v("UseOnce", UseOnce);
  v("useOnceOnAllInstances", useOnceOnAllInstances);
  v("IsAvailable", _isAvailable);
  v("UnitCreationSettings", UnitCreationSettings);
  v("unitUpgrade", unitUpgrade);
  v("buildingUpgrade", buildingUpgrade);
  v("upgradeTargetID", upgradeTargetID, Between(0, 1000));
  v("tasksToUnlock", tasksToUnlock);
  v("Active", Active);
  v("Reached", Reached);
}

// A cancel reads charged, populationReserved and limitCode from here and a completion reads
// unitTemplate, so an entry that loses one of these on its way through a visitor could no longer
// be refunded or completed correctly.
void TaskLauncher::TasksQueueInfo::Fields(FieldVisitor& v) {
  v("ID", ID);
  v("charged", charged);
  v("unitTemplate", unitTemplate);
  v("populationReserved", populationReserved);
  v("limitCode", limitCode);
}

// Decides by TaskHolder, so OnTasksInit has to set the two references and TaskHolder before it
// asks. A missing building counts as not in play.
bool TaskLauncher::HolderInPlay() const {
  if (TaskHolder == TaskHolders::Unit) return static_cast<bool>(RefUnit);
  const Building* b = RefBuilding.get();
  return b && b->Placed;
}

// May run repeatedly: the references are looked up afresh each time, and SetFactionInfo ignores a
// repeat with an unchanged faction manager. A building not yet placed leaves here with its
// references set but isActive unchanged, so a fresh preview never advances a queue.
void TaskLauncher::OnTasksInit() {
  RefUnit = GetComponent<Unit>();
  RefBuilding = GetComponent<Building>();
  TaskHolder = RefUnit ? TaskHolders::Unit : TaskHolders::Building;
  if (!HolderInPlay()) return;
  // The faction comes first because SetTaskTypes filters the list by the FactionID copied here.
  SetFactionInfo();
  SetTaskTypes();
  isActive = true;
}

// FactionID and FactionMgr are refreshed even when the holder is not in play; only joining a list
// waits for placement.
void TaskLauncher::SetFactionInfo() {
  const FactionEntity* holder = RefUnit ? static_cast<const FactionEntity*>(RefUnit.get())
                                        : static_cast<const FactionEntity*>(RefBuilding.get());
  if (!holder) return;
  FactionID = holder->FactionID();
  FactionMgr = holder->FactionMgr;
  if (!HolderInPlay() || registeredWith.get() == FactionMgr.get()) return;
  // Leaving the old list before joining the new one keeps a converted holder out of two lists at
  // once. A holder that became free also leaves its old list here, then stops at the null check
  // below.
  Unregister();
  FactionManager* fm = FactionMgr.get();
  if (!fm) return;  // a free holder has no list to join
  fm->TaskLaunchers.push_back(this);
  registeredWith = fm;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnTaskLauncherAdded(this, -1, -1);
}

// With no manager registered this only clears the field, so a second call changes nothing.
// Clearing it also lets a later SetFactionInfo join the same manager again.
void TaskLauncher::Unregister() {
  if (FactionManager* fm = registeredWith.get())
    std::erase_if(fm->TaskLaunchers, [&](const Ref<TaskLauncher>& l) { return l.get() == this; });
  registeredWith = nullptr;
}

// Filters and updates TasksList in place. A task removed here is gone from this launcher for good:
// a later call for another faction cannot bring it back.
void TaskLauncher::SetTaskTypes() {
  GameManager* gm = GameManager::Instance.get();
  // The second test keeps a free holder, whose FactionID is -1, from passing as the player's if
  // PlayerFactionID is negative too.
  const bool player = FactionID == GameManager::PlayerFactionID && FactionID >= 0;
  const FactionTypeInfo* type = nullptr;
  if (gm && FactionID >= 0 && FactionID < static_cast<int>(gm->Factions.size()))
    type = gm->Factions[FactionID].TypeInfo.get();
  TaskManager* taskMgr = TaskManager::instance.get();
  // The index advances only past a task that stays, because an erase moves the next task into the
  // same slot.
  for (std::size_t i = 0; i < TasksList.size();) {
    TasksVars& task = TasksList[i];
    // Only the player's launchers are filtered; other factions keep every task. If the faction has
    // no type info, all its faction-specific tasks go, as there is no code to match.
    if (player && task.FactionSpecific && (!type || task.FactionCode != type->Code)) {
      TasksList.erase(TasksList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Without a task manager the task keeps the availability it already has.
    if (taskMgr) task.SetAvailable(taskMgr->IsTaskEnabled(task.Code, FactionID, task.IsAvailable()));
    ++i;
  }
}

// A holder without a health component reports 0, which fails any positive MinTaskHealth.
float TaskLauncher::GetTaskHolderHealth() const {
  if (const Unit* u = RefUnit.get())
    return u->HealthComp ? static_cast<float>(u->HealthComp->CurrHealth) : 0.f;
  if (const Building* b = RefBuilding.get())
    return b->HealthComp ? static_cast<float>(b->HealthComp->CurrHealth) : 0.f;
  return 0;
}

// The threshold is inclusive: with MinTaskHealth 70, a holder at 70 passes and one at 69 does not.
// A building must also be finished, so one under construction fails even at full health.
bool TaskLauncher::CanManageTask() const {
  if (GetTaskHolderHealth() < MinTaskHealth) return false;
  if (const Unit* u = RefUnit.get()) return !(u->HealthComp && u->HealthComp->IsDead());
  if (const Building* b = RefBuilding.get())
    return b->IsBuilt && !(b->HealthComp && b->HealthComp->IsDead());
  return false;
}

bool TaskLauncher::IsTaskHolderSelected() const {
  // Building selection is not built yet: only units can be the selected holder.
  const SelectionManager* selection = SelectionManager::instance.get();
  return selection && RefUnit && selection->IsUnitSelected(RefUnit.get());
}

Vec3 TaskLauncher::GetSpawnPosition() const {
  if (const Building* b = RefBuilding.get(); b && TaskHolder == TaskHolders::Building)
    return b->GetSpawnPosition();
  return transform().position();
}

// When the holder cannot manage tasks the queue is paused, not cancelled: the timer keeps its
// value and resumes once the health is back.
void TaskLauncher::Update() {
  if (isActive && !TasksQueue.empty() && CanManageTask()) UpdateTasks();
}

void TaskLauncher::UpdateTasks() {
  // The frame that brings the timer to zero does not complete the task; the next one does. With
  // ReloadTime 3 and frames of 0.5 s, six calls count down and the seventh completes. GodMode
  // skips the wait, finishing one entry per call.
  if (TaskQueueTimer > 0 && !GodMode::Enabled) {
    TaskQueueTimer -= Time::deltaTime;
    return;
  }
  // The entry is copied and removed before its effects run, so a cancel of the whole queue during
  // completion cannot refund a task that has already finished.
  const TasksQueueInfo entry = TasksQueue.front();
  TasksQueue.erase(TasksQueue.begin());
  const int taskID = entry.ID;
  if (taskID >= 0 && taskID < GetTasksCount()) {
    const TasksVars& task = TasksList[taskID];
    if (FactionID == GameManager::PlayerFactionID)
      AudioManager::PlayAudio(&gameObject(), task.TaskCompletedAudio.get(), false);
    // Listeners hear of the completion before its effect is applied, so a created unit does not
    // exist yet at this point.
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnTaskCompleted(this, taskID, 0);
    OnTaskCompleted(taskID, entry);
  }
  // The next task gets its full ReloadTime; time overshot by the previous one is not carried over.
  // An entry with an invalid ID gets 0, so the next call drops it without effect.
  if (!TasksQueue.empty()) {
    const int head = TasksQueue.front().ID;
    TaskQueueTimer = head >= 0 && head < GetTasksCount() ? TasksList[head].ReloadTime : 0;
  }
}

void TaskLauncher::OnTaskCompleted(int taskID, const TasksQueueInfo& entry) {
  // Copied: completing may destroy the holder or rewrite the list (an upgrade).
  const TasksVars task = TasksList[taskID];
  switch (task.TaskType) {
    case TaskTypes::CreateUnit: {
      const Unit* tmpl = entry.unitTemplate ? entry.unitTemplate->GetComponent<Unit>() : nullptr;
      UnitManager* unitMgr = UnitManager::Instance.get();
      if (tmpl && unitMgr) {
        // Suppose the launch reserved 1 slot and the created unit has 3: adding 3 - 1 = 2 brings
        // the count to 3, which the unit's own release of 3 later cancels out.
        Unit* created = unitMgr->CreateUnit(tmpl, GetSpawnPosition(), FactionID, RefBuilding.get(),
                                            false);
        // The unit releases population by its own slots when it leaves; a task record that
        // reserved a different amount (an upgrade rewrote it meanwhile) is settled here.
        if (created && entry.populationReserved != created->GetPopulationSlots())
          if (GameManager* gm = GameManager::Instance.get())
            if (FactionID >= 0 && FactionID < static_cast<int>(gm->Factions.size()))
              gm->Factions[FactionID].UpdateCurrentPopulation(created->GetPopulationSlots() -
                                                              entry.populationReserved);
      }
      break;
    }
    // The upgrade argument is null when no template is set or the template lacks the component;
    // the same holds for unit upgrades below.
    case TaskTypes::buildingUpgrade:
      if (UpgradeManager* upgrades = UpgradeManager::instance.get())
        upgrades->LaunchUpgrade(
            task.buildingUpgrade ? task.buildingUpgrade->GetComponent<BuildingUpgrade>() : nullptr,
            task.GetUpgradeTargetID(), FactionID);
      break;
    case TaskTypes::unitUpgrade:
      if (UpgradeManager* upgrades = UpgradeManager::instance.get())
        upgrades->LaunchUpgrade(
            task.unitUpgrade ? task.unitUpgrade->GetComponent<UnitUpgrade>() : nullptr,
            task.GetUpgradeTargetID(), FactionID);
      break;
    case TaskTypes::Destroy:
      DestroyTaskHolder();
      break;
    // Other task types have no effect of their own here: they act through the completion event and
    // the unlocks below.
    default:
      break;
  }
  // Unlocks follow for every task type, even after the holder was destroyed, and apply to the
  // faction rather than to this launcher alone.
  if (TaskManager* taskMgr = TaskManager::instance.get())
    for (const std::string& code : task.tasksToUnlock) taskMgr->ToggleTask(code, FactionID, true);
}

// A unit is deselected before it is destroyed, so the selection does not hold on to it.
void TaskLauncher::DestroyTaskHolder() {
  if (Unit* u = RefUnit.get()) {
    if (SelectionManager* selection = SelectionManager::instance.get()) selection->DeselectUnit(*u);
    if (u->HealthComp) u->HealthComp->DestroyFactionEntity(false);
  } else if (Building* b = RefBuilding.get()) {
    if (b->HealthComp) b->HealthComp->DestroyFactionEntity(false);
  }
}

// Undoes the launch from the entry's own record, then removes the entry. The amounts never come
// from TasksList, which may have changed since.
void TaskLauncher::CancelInProgressTask(int ID) {
  if (ID < 0 || ID >= GetTaskQueueCount()) return;
  const TasksQueueInfo entry = TasksQueue[ID];
  GameManager* gm = GameManager::Instance.get();
  if (entry.populationReserved != 0 && gm && FactionID >= 0 &&
      FactionID < static_cast<int>(gm->Factions.size()))
    gm->Factions[FactionID].UpdateCurrentPopulation(-entry.populationReserved);
  if (!entry.limitCode.empty())
    if (FactionManager* fm = FactionMgr.get()) fm->UpdateLimitsList(entry.limitCode, false);
  if (ResourceManager* resources = ResourceManager::instance.get())
    resources->GiveBackResources(entry.charged, FactionID);
  // Sent while the entry is still queued, so the position passed to listeners still matches
  // TasksQueue.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnTaskCanceled(this, entry.ID, ID);
  if (entry.ID >= 0 && entry.ID < GetTasksCount()) {
    TasksVars& task = TasksList[entry.ID];
    task.Active = false;
    // A single-use task that was cancelled has not been used up, so it becomes available again,
    // for the whole faction if it was shared by all instances.
    if (task.UseOnce) {
      task.SetAvailable(true);
      if (task.useOnceOnAllInstances)
        if (TaskManager* taskMgr = TaskManager::instance.get())
          taskMgr->ToggleTask(task.Code, FactionID, true);
    }
  }
  TasksQueue.erase(TasksQueue.begin() + ID);
  // Only cancelling the head restarts the timer. With 1.2 s left on the head and a 5 s task behind
  // it, cancelling position 0 sets the timer to 5, while cancelling position 1 leaves it at 1.2.
  if (ID == 0 && !TasksQueue.empty()) {
    const int head = TasksQueue.front().ID;
    TaskQueueTimer = head >= 0 && head < GetTasksCount() ? TasksList[head].ReloadTime : 0;
  }
}

// Cancelling position 0 each time shifts the rest forward, so every entry is refunded and the loop
// ends with an empty queue.
void TaskLauncher::CancelAllInProgressTasks() {
  while (!TasksQueue.empty()) CancelInProgressTask(0);
}

// Reports each problem under a path to the field, such as "/TasksList/2/unitUpgrade" for the third
// task, and goes on, so one pass lists them all.
void TaskLauncher::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < TasksList.size(); ++i) {
    const TasksVars& t = TasksList[i];
    const std::string at = fmt::format("/TasksList/{}", i);
    if (t.TaskType == TaskTypes::CreateUnit) {
      if (t.UnitCreationSettings.Prefabs.empty())
        out.push_back({at + "/UnitCreationSettings/Prefabs",
                       "expected at least one unit template for a CreateUnit task"});
    }
    // Which component the named templates carry is checked on use: other templates may not be
    // loaded yet when this one is checked.
    if (t.TaskType == TaskTypes::unitUpgrade && !t.unitUpgrade.IsSet())
      out.push_back({at + "/unitUpgrade",
                     "expected the name of a template with a UnitUpgrade (required for a "
                     "unitUpgrade task)"});
    if (t.TaskType == TaskTypes::buildingUpgrade && !t.buildingUpgrade.IsSet())
      out.push_back({at + "/buildingUpgrade",
                     "expected the name of a template with a BuildingUpgrade (required for a "
                     "buildingUpgrade task)"});
  }
}

void TaskLauncher::VisitFields(FieldVisitor& v) {
  v("Code", Code);
  v("MinTaskHealth", MinTaskHealth);
  v("MaxTasks", MaxTasks, Between(1, 100));
  v("TasksList", TasksList);
  v("LaunchTaskAudio", LaunchTaskAudio);
  v("DeclinedTaskAudio", DeclinedTaskAudio);
}

// registeredWith belongs with the rest of the state: if it were lost while the launcher stayed on
// its faction's list, the next SetFactionInfo would add it a second time.
void TaskLauncher::VisitState(FieldVisitor& v) {
  v("TaskHolder", TaskHolder);
  v("RefBuilding", RefBuilding);
  v("RefUnit", RefUnit);
  v("TasksQueue", TasksQueue);
  v("TaskQueueTimer", TaskQueueTimer);
  v("FactionID", FactionID);
  v("FactionMgr", FactionMgr);
  v("registeredWith", registeredWith);
  v("isActive", isActive);
}

}  // namespace rts
