#pragma once
// The tasks one unit or building can launch (train a unit, research an upgrade, destroy itself,
// a designer task) and its queue of tasks in progress. Tasks enter the queue only through the
// task manager, which checks and charges them; the launcher counts the head task down, completes
// it, and refunds a cancelled one with exactly what its queue entry says was charged.
#include <string>
#include <vector>

#include "economy/resource_manager.h"
#include "platform/asset.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"

namespace rts {

class Building;
class FactionManager;
class Unit;
class TaskManager;

/// What completing a task does, and the component tasks the HUD offers.
enum class TaskTypes : int {
  Null = 0,
  Mvt = 1,
  PlaceBuilding = 2,
  Build = 3,
  ResourceGen = 4,
  Collect = 5,
  Convert = 6,
  Heal = 7,
  APCEject = 8,
  APCEjectAll = 9,
  APCCall = 10,
  CreateUnit = 11,
  DestroyBuilding = 12,
  CancelPendingTask = 13,
  AttackTypeSelection = 14,
  Attack = 15,
  ToggleWander = 16,
  buildingUpgrade = 17,
  unitUpgrade = 18,
  Destroy = 19,
  CustomTask = 20,
};

class TaskLauncher : public Component {
  RTS_COMPONENT(TaskLauncher)

 public:
  enum class TaskHolders : int { Unit = 0, Building = 1 };
  /// Editor grouping only; the game never reads it.
  enum class AllowedTaskTypes : int {
    CreateUnit = 0,
    Destroy = 1,
    CustomTask = 2,
    buildingUpgrade = 3,
    unitUpgrade = 4
  };

  /// The templates a unit-creation task picks from.
  struct UnitCreationTask {
    std::vector<TemplateRef> Prefabs;  ///< unit templates, drawn from uniformly
    void Fields(FieldVisitor& v) { v("Prefabs", Prefabs); }
  };

  /// One launchable task.
  struct TasksVars {
    std::string Code = "unique_task_code";
    bool FactionSpecific = false;
    std::string FactionCode = "Faction001";
    std::string Description = "describe your task here";
    TaskTypes TaskType = TaskTypes::CreateUnit;
    AllowedTaskTypes AllowedTaskType = AllowedTaskTypes::CreateUnit;
    int TaskPanelCategory = 0;
    AssetRef<Sprite> TaskIcon;
    float ReloadTime = 3;  ///< seconds at the head of the queue [>= 0]
    std::vector<ResourceManager::Resources> RequiredResources;  ///< charged at launch
    AssetRef<AudioClip> TaskCompletedAudio;
    bool UseOnce = false;
    bool useOnceOnAllInstances = false;
    bool _isAvailable = true;
    UnitCreationTask UnitCreationSettings;
    /// Templates carrying the UnitUpgrade / BuildingUpgrade this task launches.
    TemplateRef unitUpgrade;
    TemplateRef buildingUpgrade;
    int upgradeTargetID = 0;  ///< index into the upgrade's targets [>= 0]
    std::vector<std::string> tasksToUnlock;
    bool Active = false;
    bool Reached = false;

    bool IsAvailable() const { return _isAvailable; }
    void SetAvailable(bool value) { _isAvailable = value; }
    int GetUpgradeTargetID() const { return upgradeTargetID; }
    void Fields(FieldVisitor& v);
  };

  /// One queued task, with what its launch took: a cancel gives back exactly this, whatever an
  /// upgrade has since done to the task record.
  struct TasksQueueInfo {
    int ID = -1;  ///< index of the task in TasksList
    std::vector<ResourceManager::Resources> charged;
    TemplateRef unitTemplate;     ///< the unit drawn at launch (unit creation only)
    int populationReserved = 0;   ///< slots reserved at launch
    std::string limitCode;        ///< the creation-limit code counted at launch; empty if none
    void Fields(FieldVisitor& v);
  };

  // --- Designer data ---------------------------------------------------------------------------
  std::string Code = "unique_task_launcher_code";
  float MinTaskHealth = 70;  ///< the holder needs at least this health to run or launch tasks
  int MaxTasks = 4;          ///< queue capacity [>= 1]
  std::vector<TasksVars> TasksList;
  AssetRef<AudioClip> LaunchTaskAudio;
  AssetRef<AudioClip> DeclinedTaskAudio;

  // --- Run-time state --------------------------------------------------------------------------
  TaskHolders TaskHolder = TaskHolders::Building;
  Ref<Building> RefBuilding;
  Ref<Unit> RefUnit;
  std::vector<TasksQueueInfo> TasksQueue;  ///< index 0 is in progress
  float TaskQueueTimer = 0;                ///< seconds left of the head task
  int FactionID = -1;
  Ref<FactionManager> FactionMgr;
  /// The faction manager whose TaskLaunchers list holds this launcher (once per binding).
  Ref<FactionManager> registeredWith;
  bool isActive = false;

  /// The holder was bound to a faction or placed. Registers the launcher once per faction
  /// binding, and only for an entity that stands in play (a placement preview never does).
  void OnTasksInit();
  /// Copies the faction from the holder; on a change of faction the launcher moves lists.
  void SetFactionInfo();
  /// Leaves its faction's list (the holder is being destroyed).
  void Unregister();
  void SetTaskTypes();
  bool CanManageTask() const;
  float GetTaskHolderHealth() const;
  bool IsTaskHolderSelected() const;
  Vec3 GetSpawnPosition() const;
  void UpdateTasks();
  /// Applies task `taskID` whose queue entry was `entry`.
  void OnTaskCompleted(int taskID, const TasksQueueInfo& entry);
  void DestroyTaskHolder();
  /// `ID` is a queue position; an invalid one is ignored.
  void CancelInProgressTask(int ID);
  void CancelAllInProgressTasks();
  int GetTasksCount() const { return static_cast<int>(TasksList.size()); }
  int GetTaskQueueCount() const { return static_cast<int>(TasksQueue.size()); }

  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  /// Holder placed in play: any unit, a building once placed.
  bool HolderInPlay() const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::TaskTypes, "Null", "Mvt", "PlaceBuilding", "Build", "ResourceGen", "Collect",
               "Convert", "Heal", "APCEject", "APCEjectAll", "APCCall", "CreateUnit",
               "DestroyBuilding", "CancelPendingTask", "AttackTypeSelection", "Attack",
               "ToggleWander", "buildingUpgrade", "unitUpgrade", "Destroy", "CustomTask");
RTS_ENUM_NAMES(rts::TaskLauncher::TaskHolders, "Unit", "Building");
RTS_ENUM_NAMES(rts::TaskLauncher::AllowedTaskTypes, "CreateUnit", "Destroy", "CustomTask",
               "buildingUpgrade", "unitUpgrade");
