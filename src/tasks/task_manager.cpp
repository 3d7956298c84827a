// Task manager.
//
// CanAddTask checks in a fixed order (enabled, holder state, health, queue room, stocks, then
// for unit creation population and the creation limit) and a refused launch changes nothing.
// AddTask draws the unit template of a creation task at launch and reserves population and the
// creation limit for that template, so the queue entry holds exactly what was charged.
#include "tasks/task_manager.h"

#include <fmt/format.h>

#include "common/audio_manager.h"
#include "economy/resource_generator.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_placement.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "selection/selection_manager.h"
#include "transport/apc.h"
#include "ui/ui_manager.h"

namespace rts {

void TaskManager::Awake() { instance.Claim(*this); }

// Scans for the first switch with this code and faction. A stored switch wins over defaultStatus
// in both directions, so CanAddTask consults the task's own IsAvailable only while the faction has
// no entry for the code.
bool TaskManager::IsTaskEnabled(const std::string& taskCode, int factionID,
                                bool defaultStatus) const {
  for (const ToggledTask& t : toggledTasks)
    if (t.taskCode == taskCode && t.factionID == factionID) return t.enabled;
  return defaultStatus;
}

// Overwrites an existing entry instead of appending, which keeps one entry per code and faction.
// IsTaskEnabled relies on this, as it stops at the first match and would not see a newer
// duplicate.
void TaskManager::ToggleTask(const std::string& taskCode, int factionID, bool enable) {
  for (ToggledTask& t : toggledTasks) {
    if (t.taskCode == taskCode && t.factionID == factionID) {
      t.enabled = enable;
      return;
    }
  }
  toggledTasks.push_back({taskCode, factionID, enable});
}

void TaskManager::SetAwaitingTaskType(TaskTypes type, const AssetRef<Sprite>& icon) {
  AwaitingTaskType = type;
  // Without ChangeMouseTexture the icon is cleared rather than left alone, so the image of an
  // earlier pending task can't linger.
  AwaitingTaskIcon = ChangeMouseTexture ? icon : AssetRef<Sprite>{};
}

void TaskManager::ResetAwaitingTaskType() {
  AwaitingTaskType = TaskTypes::Null;
  AwaitingTaskIcon = {};
}

TaskManager::AddTaskMsg TaskManager::Refuse(const TaskLauncher& launcher, int factionID,
                                            AddTaskMsg result, const char* text) const {
  // The second test keeps a launcher with a negative faction ID silent even if PlayerFactionID
  // holds the same negative value.
  if (factionID == GameManager::PlayerFactionID && factionID >= 0) {
    if (UIManager* ui = UIManager::instance.get())
      ui->ShowPlayerMessage(text, UIManager::MessageTypes::Error);
    if (GameManager* gm = GameManager::Instance.get())
      AudioManager::PlayAudio(gm->GeneralAudioSource.get(), launcher.DeclinedTaskAudio.get(),
                              false);
  }
  return result;
}

TaskManager::AddTaskMsg TaskManager::CanAddTask(TaskLauncher& launcher, int factionID, int taskID,
                                                TaskTypes type) {
  // Must come first, since the next line indexes TasksList with taskID.
  if (taskID < 0 || taskID >= launcher.GetTasksCount()) return AddTaskMsg::Invalid;
  const TaskLauncher::TasksVars& task = launcher.TasksList[taskID];
  // Returned without Refuse, so a disabled task gives the player neither message nor sound.
  if (!IsTaskEnabled(task.Code, factionID, task.IsAvailable())) return AddTaskMsg::Disabled;
  // A launcher that has both references is judged as a unit. One that has neither skips the holder
  // checks and goes straight to health.
  if (const Building* b = launcher.RefBuilding.get(); b && !launcher.RefUnit) {
    if (b->HealthComp && b->HealthComp->IsDead())
      return Refuse(launcher, factionID, AddTaskMsg::Destroyed,
                    "Building is destroyed, can not launch tasks!");
    if (!b->IsBuilt)
      return Refuse(launcher, factionID, AddTaskMsg::NotBuilt,
                    "Building is not built yet, can not launch tasks!");
  } else if (const Unit* u = launcher.RefUnit.get()) {
    if (u->HealthComp && u->HealthComp->IsDead())
      return Refuse(launcher, factionID, AddTaskMsg::Destroyed,
                    "Unit is dead, can not launch tasks!");
  }
  // Health equal to the minimum is enough: with MinTaskHealth 70, 70 passes and 69 is refused.
  if (launcher.GetTaskHolderHealth() < launcher.MinTaskHealth)
    return Refuse(launcher, factionID, AddTaskMsg::LowHealth, "Health is too low to launch task!");
  // The count is taken before the new entry is added: with MaxTasks 4, a queue of 3 accepts one
  // more and a queue of 4 refuses.
  if (launcher.GetTaskQueueCount() >= launcher.MaxTasks)
    return Refuse(launcher, factionID, AddTaskMsg::MaxTasksReached,
                  "Maximum building tasks has been reached");
  const ResourceManager* resources = ResourceManager::instance.get();
  // A missing resource manager counts as too few resources, so even a task without a price is
  // refused then.
  if (!resources || !resources->CheckResources(task.RequiredResources, factionID))
    return Refuse(launcher, factionID, AddTaskMsg::LowResources,
                  "Not enough resources to launch task!");
  if (type != TaskTypes::CreateUnit) return AddTaskMsg::Success;

  // AddTask indexes this list with a random draw, so an empty one has to be stopped here. It is a
  // content error and is logged whichever faction asks.
  if (task.UnitCreationSettings.Prefabs.empty()) {
    Log::Error(fmt::format("[Task Manager]: Task '{}' of '{}' creates units but lists no unit "
                           "template.",
                           task.Code, launcher.gameObject().name()));
    return AddTaskMsg::Invalid;
  }
  GameManager* gm = GameManager::Instance.get();
  // AddTask later indexes Factions with the same ID and makes no range check of its own, so it
  // depends on this one.
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size()))
    return AddTaskMsg::Invalid;
  const GameManager::FactionInfo& slot = gm->Factions[factionID];
  // Asks whether the faction is already full and does not count the slots of the new unit: with a
  // maximum of 10, a population of 9 passes and 10 is refused.
  if (slot.GetCurrentPopulation() >= slot.GetMaxPopulation())
    return Refuse(launcher, factionID, AddTaskMsg::MaxPopulationReached,
                  "Maximum population has been reached!");
  // Every template of the task shares one limit check: the one drawn at launch must pass, and
  // the draw comes after the checks so that a refusal draws nothing.
  const FactionManager* fm = slot.FactionMgr.get();
  for (const TemplateRef& prefab : task.UnitCreationSettings.Prefabs) {
    const Unit* u = prefab ? prefab->GetComponent<Unit>() : nullptr;
    // One template without a Unit rejects the whole task. That lets AddTask use the Unit of
    // whichever template it draws without a null test.
    if (!u) return AddTaskMsg::Invalid;
    if (fm && fm->HasReachedLimit(u->GetCode()))
      return Refuse(launcher, factionID, AddTaskMsg::LimitReached,
                    "This unit has reached its creation limit");
  }
  return AddTaskMsg::Success;
}

TaskManager::AddTaskMsg TaskManager::AddTask(TaskLauncher& launcher, int taskID, TaskTypes type) {
  // Handled before CanAddTask because taskID is a queue position here, not an index into
  // TasksList, and the launch conditions have no bearing on a cancellation.
  if (type == TaskTypes::CancelPendingTask) {
    launcher.CancelInProgressTask(taskID);
    return AddTaskMsg::Success;
  }
  const int factionID = launcher.FactionID;
  const AddTaskMsg result = CanAddTask(launcher, factionID, taskID, type);
  if (result != AddTaskMsg::Success) return result;
  // Has to be a reference: the UseOnce step below changes the launcher's own task through it.
  TaskLauncher::TasksVars& task = launcher.TasksList[taskID];

  TaskLauncher::TasksQueueInfo entry;
  entry.ID = taskID;
  // The price is kept with the entry because UpgradeManager::UpdateUnitCreationTask can rewrite
  // RequiredResources while the entry still waits in the queue.
  entry.charged = task.RequiredResources;
  if (type == TaskTypes::CreateUnit) {
    const auto& prefabs = task.UnitCreationSettings.Prefabs;
    entry.unitTemplate = prefabs[Random::Range(0, static_cast<int>(prefabs.size()))];
    const Unit* u = entry.unitTemplate->GetComponent<Unit>();
    entry.populationReserved = u->GetPopulationSlots();
    entry.limitCode = u->GetCode();
    // Reserving now, not when the unit appears, makes the next CanAddTask count units that are
    // still queued.
    if (GameManager* gm = GameManager::Instance.get())
      gm->Factions[factionID].UpdateCurrentPopulation(entry.populationReserved);
    if (FactionManager* fm = launcher.FactionMgr.get()) fm->UpdateLimitsList(entry.limitCode, true);
  }
  // The entry is moved from here, so its reserved population and limit code must be used before
  // this line.
  launcher.TasksQueue.push_back(std::move(entry));
  // Only an entry that lands in an empty queue starts the timer. Setting it for later entries
  // would restart the countdown of the task already running.
  if (launcher.GetTaskQueueCount() == 1) launcher.TaskQueueTimer = task.ReloadTime;
  if (ResourceManager* resources = ResourceManager::instance.get())
    resources->TakeResources(task.RequiredResources, factionID);
  // Sent once the entry is queued and charged. The last argument is the entry's queue position, so
  // a third entry reports 2.
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnTaskLaunched(&launcher, taskID, launcher.GetTaskQueueCount() - 1);
  if (factionID == GameManager::PlayerFactionID)
    if (GameManager* gm = GameManager::Instance.get())
      AudioManager::PlayAudio(gm->GeneralAudioSource.get(), launcher.LaunchTaskAudio.get(), false);
  // SetAvailable closes the task on this launcher alone. The switch from ToggleTask closes its
  // code for the whole faction, because IsTaskEnabled finds that entry for any launcher asking
  // with the same code.
  if (task.UseOnce) {
    task.SetAvailable(false);
    if (task.useOnceOnAllInstances) ToggleTask(task.Code, factionID, false);
  }
  return AddTaskMsg::Success;
}

// Immediate orders are carried out in the switch and return no result. Those that need a transport
// do nothing when the selection is empty or its first unit has no APC component.
void TaskManager::AddTask(int taskID, TaskTypes type, const AssetRef<Sprite>& icon) {
  SelectionManager* selection = SelectionManager::instance.get();
  Unit* first = nullptr;
  if (selection && !selection->SelectedUnits.empty()) first = selection->SelectedUnits[0].get();
  // Building selection is not built yet: the transport holder is the first selected unit.
  APC* apc = first ? first->GetComponent<APC>() : nullptr;
  switch (type) {
    case TaskTypes::PlaceBuilding:
      if (BuildingPlacement* placement = BuildingPlacement::instance.get())
        placement->StartPlacingBuilding(taskID);
      return;
    case TaskTypes::ResourceGen:
      // Generators are collected from their selected building, which cannot be selected yet.
      return;
    case TaskTypes::APCEject:
      if (apc)
        if (Unit* stored = apc->GetStoredUnit(taskID)) apc->Eject(*stored, false);
      return;
    case TaskTypes::APCEjectAll:
      if (apc) apc->EjectAll(false);
      return;
    case TaskTypes::APCCall:
      if (apc) apc->CallUnits();
      return;
    case TaskTypes::AttackTypeSelection:
    case TaskTypes::ToggleWander:
      // Attack switching and wandering come with combat.
      return;
    default:
      // Types without a case of their own become the pending task and replace the previous one,
      // which stays until then or until ResetAwaitingTaskType.
      SetAwaitingTaskType(type, icon);
      return;
  }
}

void TaskManager::VisitFields(FieldVisitor& v) {
  v("MvtTaskIcon", MvtTaskIcon);
  v("MvtTaskCategory", MvtTaskCategory);
  v("BuildTaskIcon", BuildTaskIcon);
  v("BuildTaskCategory", BuildTaskCategory);
  v("CollectTaskIcon", CollectTaskIcon);
  v("CollectTaskCategory", CollectTaskCategory);
  v("AttackTaskIcon", AttackTaskIcon);
  v("AttackTaskCategory", AttackTaskCategory);
  v("HealTaskIcon", HealTaskIcon);
  v("HealTaskCategory", HealTaskCategory);
  v("ConvertTaskIcon", ConvertTaskIcon);
  v("ConvertTaskCategory", ConvertTaskCategory);
  v("EnableWanderIcon", EnableWanderIcon);
  v("DisableWanderIcon", DisableWanderIcon);
  v("WanderTaskCategory", WanderTaskCategory);
  v("ChangeMouseTexture", ChangeMouseTexture);
}

// Covers match state only; the designer fields go through VisitFields, and the pending icon is not
// visited.
void TaskManager::VisitState(FieldVisitor& v) {
  v("toggledTasks", toggledTasks);
  v("AwaitingTaskType", AwaitingTaskType);
}

}  // namespace rts
