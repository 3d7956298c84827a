#pragma once
// The regulator of one unit kind: its target share of the population, and the faction's tasks
// that train it.
#include <vector>

#include "entities/unit.h"
#include "match/game_manager.h"
#include "npc/npc_regulator.h"

namespace rts {

class NPCUnitCreator;
class TaskLauncher;

class NPCUnitRegulator : public NPCRegulator<Unit> {
  RTS_ASSET(NPCUnitRegulator)

 public:
  /// One task of the faction that creates this kind.
  struct UnitCreatorInfo {
    Ref<TaskLauncher> taskLauncher;
    int taskID = 0;  ///< index in the launcher's TasksList
  };

  // --- Designer data ---
  FloatRange ratioRange{0.1f, 0.2f};  ///< share of the maximum population [0, 1]
  bool autoCreate = true;             ///< the unit creator's own timer may train this kind

  // --- Run-time state ---
  float ratio = 0;
  int targetAmount = 0;
  std::vector<UnitCreatorInfo> unitCreatorList;
  Ref<NPCUnitCreator> unitCreator_NPC;

  /// Called once by the unit creator on a fresh copy of a template.
  void Init(NPCManager& manager, NPCUnitCreator& creator);
  int GetTargetAmount() const { return targetAmount; }
  const std::vector<UnitCreatorInfo>& GetUnitCreatorList() const { return unitCreatorList; }
  /// Idle units first, then the others, each group in list order.
  std::vector<Unit*> GetIdleUnitsFirst() const;
  void UpdateTargetAmount(int maxPopulation);
  /// add: appends every creation task of this kind the launcher has (a launcher listed already,
  /// or one that left play, adds nothing); else removes the launcher's entries.
  void UpdateUnitCreatorList(TaskLauncher* launcher, bool add);
  bool IsValidUnit(const Unit* unit) const;
  void RemoveItem(Unit* unit) override;

  // Events, handed on by the unit creator.
  void OnUnitCreated(Unit* unit);
  void OnUnitDead(Unit* unit);
  void OnUnitConverted(Unit* source, Unit* target);
  void OnTaskLaunched(TaskLauncher* launcher, int taskID);
  void OnTaskCanceled(TaskLauncher* launcher, int taskID);
  void OnTaskLauncherAdded(TaskLauncher* launcher);
  void OnTaskLauncherRemoved(TaskLauncher* launcher);
  void OnMaxPopulationUpdated(GameManager::FactionInfo* slot);

  void VisitFields(FieldVisitor& v) override;

 private:
  /// The launcher is this faction's and its task `taskID` creates this kind.
  bool IsOwnCreationTask(const TaskLauncher* launcher, int taskID) const;
  void WakeCreator();
};

}  // namespace rts
