#pragma once
// Researches upgrades for the NPC faction. A manager of one kind (unit or building upgrades)
// keeps the upgrade tasks of that kind found in the faction's launchers and, on a timer, tries to
// launch each through the task manager as a player's tap would, accepting each try with a drawn
// probability. When an upgrade of a kind completes, the tasks upgrading the same kind are
// forgotten.
#include <string>
#include <vector>

#include "common/ranges.h"
#include "npc/npc_component.h"
#include "tasks/task_launcher.h"
#include "tasks/upgrade.h"

namespace rts {

class TaskManager;

template <class T>
class NPCUpgradeManager : public NPCComponent {
 public:
  struct UpgradeTask {
    Ref<TaskLauncher> taskLauncher;
    int taskID = 0;  ///< index in the launcher's TasksList
    void Fields(FieldVisitor& v) {
      v("taskLauncher", taskLauncher);
      v("taskID", taskID);
    }
  };

  // --- Designer data ---
  bool autoUpgrade = true;                ///< the timer launches upgrades
  FloatRange timerReloadRange{5, 10};     ///< between two launch passes [0, 3600 s]
  FloatRange acceptanceRange{0.5f, 0.8f}; ///< chance of accepting one launch [0, 1]
  bool upgradeOnDemand = true;            ///< requests from other components are accepted

  // --- Run-time state ---
  TaskTypes upgradeTaskType = TaskTypes::Null;
  std::vector<UpgradeTask> upgradeTasks;
  float timer = 0;
  bool isActive = false;
  Ref<TaskManager> taskMgr;

  void Activate() { isActive = true; }
  void UpdateUpgradeTaskType();
  /// add: learns the launcher's upgrade tasks of this kind (pairs known already are skipped).
  /// Else forgets the entries of `taskLauncher` (null: those whose launcher is gone) and, with
  /// `upgrade`, every entry whose task upgrades the same kind as `upgrade`.
  void UpdateUpgradeTasks(TaskLauncher* taskLauncher, bool add, const Upgrade<T>* upgrade);
  bool OnUpgradeLaunchRequest(TaskLauncher& taskLauncher, int taskID, bool autoRequest);
  /// An upgrade of this kind has been applied to the faction.
  void OnUpgradeCompleted(const Upgrade<T>& upgrade) { UpdateUpgradeTasks(nullptr, false, &upgrade); }
  virtual bool IsUpgradeMatch(const TaskLauncher* taskLauncher, int taskID,
                              const Upgrade<T>* upgrade) const = 0;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 protected:
  NPCUpgradeManager() = default;
  NPCUpgradeManager(const NPCUpgradeManager&) = default;
  /// The code of the entity the task's upgrade template replaces; empty when there is none.
  static std::string TaskSourceCode(const TaskLauncher* taskLauncher, int taskID);

 private:
  void Subscribe(bool on);
  bool subscribed_ = false;
  void OnTaskLauncherAdded(TaskLauncher* launcher, int taskID, int queueID);
  void OnTaskLauncherRemoved(TaskLauncher* launcher, int taskID, int queueID);
};

class NPCUnitUpgradeManager : public NPCUpgradeManager<Unit> {
  RTS_COMPONENT(NPCUnitUpgradeManager)

 public:
  bool IsUpgradeMatch(const TaskLauncher* taskLauncher, int taskID,
                      const Upgrade<Unit>* upgrade) const override;
};

class NPCBuildingUpgradeManager : public NPCUpgradeManager<Building> {
  RTS_COMPONENT(NPCBuildingUpgradeManager)

 public:
  bool IsUpgradeMatch(const TaskLauncher* taskLauncher, int taskID,
                      const Upgrade<Building>* upgrade) const override;
};

extern template class NPCUpgradeManager<Unit>;
extern template class NPCUpgradeManager<Building>;

}  // namespace rts
