#pragma once
// Carries out upgrades: a building upgrade rebuilds every building of the source type of the
// faction as the target type in place (and rewrites the player's placement menu); a unit
// upgrade rewrites every unit-creation task of the faction that makes the source type, now and
// for launchers that join later.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/statics.h"
#include "tasks/upgrade.h"

namespace rts {

class Building;
class TaskLauncher;

class UpgradeManager : public Component {
  RTS_COMPONENT(UpgradeManager)

 public:
  /// One applied unit upgrade.
  struct UpgradedUnitTask {
    int factionID = 0;
    std::string upgradedUnitCode;
    TemplateRef targetUnitPrefab;
    UnitUpgrade::NewTaskInfo newTaskInfo;
    void Fields(FieldVisitor& v) {
      v("factionID", factionID);
      v("upgradedUnitCode", upgradedUnitCode);
      v("targetUnitPrefab", targetUnitPrefab);
      v("newTaskInfo", newTaskInfo);
    }
  };

  static inline SceneSingleton<UpgradeManager> instance;

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<UpgradedUnitTask> upgradedUnitTasks;  ///< only ever appended

  /// Upgrades faction `factionID`'s buildings of the upgrade's source type to target
  /// `upgradeID`. The faction is the launcher's: the upgrade component sits on a template.
  void LaunchUpgrade(const BuildingUpgrade* upgrade, int upgradeID, int factionID);
  void LaunchUpgrade(const UnitUpgrade* upgrade, int upgradeID, int factionID);
  /// Replaces `buildingInstance` by a built `targetBuilding` at its place, keeping its territory
  /// and its capital status.
  Building* UpgradeBuildingInstance(Building& buildingInstance, const Building& targetBuilding,
                                    int factionID);
  void LaunchTriggerUpgrades(const std::vector<TemplateRef>& unitUpgrades,
                             const std::vector<TemplateRef>& buildingUpgrades, int factionID);
  static void UpdateUnitCreationTask(TaskLauncher& taskLauncher,
                                     const std::string& upgradedUnitCode,
                                     const TemplateRef& targetUnitPrefab,
                                     const UnitUpgrade::NewTaskInfo& newTaskInfo);
  void SyncUnitCreationTasks(TaskLauncher& launcher);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitState(FieldVisitor& v) override;

 private:
  void OnTaskLauncherAdded(TaskLauncher* launcher, int taskID, int queueID);
  /// Upgrade chains may not loop; a chain deeper than this is cut with an error.
  int triggerDepth = 0;
};

}  // namespace rts
