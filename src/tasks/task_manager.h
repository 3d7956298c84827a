#pragma once
// The one way tasks are launched. A launcher task is checked against its holder, the queue, the
// faction's stocks, population and creation limits, then charged and queued; a component task
// for the current selection (placement, generator collection, transport orders, a pending
// target) is carried out or held until the next click. It also keeps the faction-wide switches
// of task codes. The player hears and reads refusals; NPC factions get result codes.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/statics.h"
#include "tasks/task_launcher.h"

namespace rts {

class TaskManager : public Component {
  RTS_COMPONENT(TaskManager)

 public:
  /// Launch results. A reached creation limit answers LimitReached, so that callers can tell
  /// "stop" from "needs more population".
  enum class AddTaskMsg : int {
    Success = 0,
    Disabled = 1,
    NotBuilt = 2,
    Destroyed = 3,
    Upgrading = 4,
    LowHealth = 5,
    MaxTasksReached = 6,
    LowResources = 7,
    MaxPopulationReached = 8,
    LimitReached = 9,
    /// The task index names no task, or a creation task has no unit template.
    Invalid = 10,
  };

  /// A faction-wide switch of one task code.
  struct ToggledTask {
    std::string taskCode;
    int factionID = 0;
    bool enabled = true;
    void Fields(FieldVisitor& v) {
      v("taskCode", taskCode);
      v("factionID", factionID);
      v("enabled", enabled);
    }
  };

  static inline SceneSingleton<TaskManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  AssetRef<Sprite> MvtTaskIcon, BuildTaskIcon, CollectTaskIcon, AttackTaskIcon, HealTaskIcon,
      ConvertTaskIcon, EnableWanderIcon, DisableWanderIcon;
  int MvtTaskCategory = 0, BuildTaskCategory = 0, CollectTaskCategory = 0, AttackTaskCategory = 0,
      HealTaskCategory = 0, ConvertTaskCategory = 0, WanderTaskCategory = 0;
  bool ChangeMouseTexture = false;

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<ToggledTask> toggledTasks;
  TaskTypes AwaitingTaskType = TaskTypes::Null;
  AssetRef<Sprite> AwaitingTaskIcon;  ///< the pointer image while a task is pending

  bool IsTaskEnabled(const std::string& taskCode, int factionID, bool defaultStatus) const;
  void ToggleTask(const std::string& taskCode, int factionID, bool enable);
  void SetAwaitingTaskType(TaskTypes type, const AssetRef<Sprite>& icon);
  void ResetAwaitingTaskType();

  AddTaskMsg CanAddTask(TaskLauncher& launcher, int factionID, int taskID, TaskTypes type);
  /// Launcher tasks; `taskID` indexes TasksList, or the queue for CancelPendingTask.
  AddTaskMsg AddTask(TaskLauncher& launcher, int taskID, TaskTypes type);
  /// Component tasks for the current selection (the HUD's buttons that belong to no launcher).
  void AddTask(int taskID, TaskTypes type, const AssetRef<Sprite>& icon);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  /// Shows `text` and plays the refusal sound for the player's faction; returns `result`.
  AddTaskMsg Refuse(const TaskLauncher& launcher, int factionID, AddTaskMsg result,
                    const char* text) const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::TaskManager::AddTaskMsg, "Success", "Disabled", "NotBuilt", "Destroyed",
               "Upgrading", "LowHealth", "MaxTasksReached", "LowResources",
               "MaxPopulationReached", "LimitReached", "Invalid");
