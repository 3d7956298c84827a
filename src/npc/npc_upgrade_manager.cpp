// The NPC upgrade managers.
//
// Tasks are learnt from every launcher of the faction present when the manager starts and from
// each one added later; a launcher announced before the start would otherwise never be known, so
// whether the faction researches its first buildings' upgrades would hang on start order. A
// (launcher, task) pair is kept once however often it is announced.
//
// The upgrade events say nothing of the faction that researched an upgrade (the upgrade sits on
// a template), so completion is reported by the upgrade manager for this faction only, through
// OnUpgradeCompleted. A launched upgrade stays known while it runs: the next passes may try it
// again, and the task manager refuses what the launcher does not allow.
#include "npc/npc_upgrade_manager.h"

#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "tasks/task_manager.h"

namespace rts {

template <class T>
void NPCUpgradeManager<T>::VisitFields(FieldVisitor& v) {
  v("autoUpgrade", autoUpgrade);
  VisitRange(v, "timerReloadRange", timerReloadRange, Between(0, 3600));
  VisitRange(v, "acceptanceRange", acceptanceRange, Between(0, 1));
  v("upgradeOnDemand", upgradeOnDemand);
}

template <class T>
void NPCUpgradeManager<T>::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("upgradeTaskType", upgradeTaskType);
  v("upgradeTasks", upgradeTasks);
  v("timer", timer);
  v("isActive", isActive);
}

template <class T>
void NPCUpgradeManager<T>::UpdateUpgradeTaskType() {
  if constexpr (std::is_same_v<T, Unit>) {
    upgradeTaskType = TaskTypes::unitUpgrade;
  } else if constexpr (std::is_same_v<T, Building>) {
    upgradeTaskType = TaskTypes::buildingUpgrade;
  } else {
    Log::Error(
        "[NPC Upgrade Manager] This component can only be assigned to upgrade Unit or Building "
        "types.");
  }
}

template <class T>
void NPCUpgradeManager<T>::Start() {
  taskMgr = TaskManager::instance.get();
  UpdateUpgradeTaskType();
  Activate();
  timer = timerReloadRange.getRandomValue();
  Subscribe(true);
  if (const FactionManager* fm = factionMgr.get()) {
    const std::vector<Ref<TaskLauncher>> launchers = fm->TaskLaunchers;
    for (const Ref<TaskLauncher>& l : launchers)
      if (TaskLauncher* launcher = l.get(); launcher && !launcher->destroyed())
        UpdateUpgradeTasks(launcher, true, nullptr);
  }
}

template <class T>
void NPCUpgradeManager<T>::OnDestroy() {
  Subscribe(false);
}

template <class T>
void NPCUpgradeManager<T>::Subscribe(bool on) {
  if (on == subscribed_) return;
  subscribed_ = on;
  CustomEvents::TaskLauncherAdded.SetSubscribed(
      TaskEventHandler::Bind<&NPCUpgradeManager::OnTaskLauncherAdded>(this), on);
  CustomEvents::TaskLauncherRemoved.SetSubscribed(
      TaskEventHandler::Bind<&NPCUpgradeManager::OnTaskLauncherRemoved>(this), on);
}

template <class T>
void NPCUpgradeManager<T>::OnTaskLauncherAdded(TaskLauncher* launcher, int, int) {
  if (launcher && factionMgr && launcher->FactionID == FactionID())
    UpdateUpgradeTasks(launcher, true, nullptr);
}

template <class T>
void NPCUpgradeManager<T>::OnTaskLauncherRemoved(TaskLauncher* launcher, int, int) {
  if (launcher && factionMgr && launcher->FactionID == FactionID())
    UpdateUpgradeTasks(launcher, false, nullptr);
}

template <class T>
void NPCUpgradeManager<T>::UpdateUpgradeTasks(TaskLauncher* taskLauncher, bool add,
                                              const Upgrade<T>* upgrade) {
  if (add) {
    if (!taskLauncher || upgradeTaskType == TaskTypes::Null) return;
    for (int i = 0; i < taskLauncher->GetTasksCount(); ++i) {
      if (taskLauncher->TasksList[static_cast<std::size_t>(i)].TaskType != upgradeTaskType)
        continue;
      const bool known = std::any_of(upgradeTasks.begin(), upgradeTasks.end(), [&](const auto& e) {
        return e.taskLauncher.get() == taskLauncher && e.taskID == i;
      });
      if (!known) upgradeTasks.push_back({taskLauncher, i});
      Activate();
    }
    return;
  }
  std::erase_if(upgradeTasks, [&](const UpgradeTask& e) {
    return e.taskLauncher.get() == taskLauncher ||
           (upgrade && IsUpgradeMatch(e.taskLauncher.get(), e.taskID, upgrade));
  });
}

template <class T>
void NPCUpgradeManager<T>::Update() {
  if (!isActive || !autoUpgrade) return;
  if (timer > 0) {
    timer -= Time::deltaTime;
    return;
  }
  timer = timerReloadRange.getRandomValue();
  isActive = false;
  if (upgradeTasks.empty()) return;
  isActive = true;
  // A launch may complete at once and make the list forget entries: walk a copy.
  const std::vector<UpgradeTask> tasks = upgradeTasks;
  for (const UpgradeTask& e : tasks)
    if (TaskLauncher* launcher = e.taskLauncher.get())
      OnUpgradeLaunchRequest(*launcher, e.taskID, true);
}

template <class T>
bool NPCUpgradeManager<T>::OnUpgradeLaunchRequest(TaskLauncher& taskLauncher, int taskID,
                                                  bool autoRequest) {
  if (autoRequest ? !autoUpgrade : !upgradeOnDemand) return false;
  const float u = Random::Value();
  if (u > acceptanceRange.getRandomValue()) return false;
  TaskManager* tasks = taskMgr.get();
  return tasks &&
         tasks->AddTask(taskLauncher, taskID, upgradeTaskType) == TaskManager::AddTaskMsg::Success;
}

template <class T>
std::string NPCUpgradeManager<T>::TaskSourceCode(const TaskLauncher* taskLauncher, int taskID) {
  if (!taskLauncher || taskID < 0 || taskID >= taskLauncher->GetTasksCount()) return {};
  const TaskLauncher::TasksVars& task = taskLauncher->TasksList[static_cast<std::size_t>(taskID)];
  const TemplateRef& tmpl = std::is_same_v<T, Unit> ? task.unitUpgrade : task.buildingUpgrade;
  const T* source = tmpl ? tmpl->GetComponent<T>() : nullptr;
  return source ? source->GetCode() : std::string();
}

template class NPCUpgradeManager<Unit>;
template class NPCUpgradeManager<Building>;

namespace {
template <class T>
bool SameSource(const std::string& taskSource, const Upgrade<T>* upgrade) {
  const T* source = upgrade ? upgrade->GetSource() : nullptr;
  return source && !taskSource.empty() && taskSource == source->GetCode();
}
}  // namespace

bool NPCUnitUpgradeManager::IsUpgradeMatch(const TaskLauncher* taskLauncher, int taskID,
                                           const Upgrade<Unit>* upgrade) const {
  return SameSource(TaskSourceCode(taskLauncher, taskID), upgrade);
}

bool NPCBuildingUpgradeManager::IsUpgradeMatch(const TaskLauncher* taskLauncher, int taskID,
                                               const Upgrade<Building>* upgrade) const {
  return SameSource(TaskSourceCode(taskLauncher, taskID), upgrade);
}

}  // namespace rts
