#pragma once
// Trains the NPC faction's units: one regulator instance per unit kind, each with its own timer,
// launching creation tasks on the faction's launchers through the task manager as a player's tap
// on a task button would.
#include <memory>
#include <vector>

#include "npc/npc_component.h"
#include "npc/npc_unit_regulator.h"

namespace rts {

class TaskManager;

class NPCUnitCreator : public NPCComponent {
  RTS_COMPONENT(NPCUnitCreator)

 public:
  struct ActiveUnitRegulator {
    std::shared_ptr<NPCUnitRegulator> instance;  ///< the live copy, owned here
    float spawnTimer = 0;                        ///< seconds to the next automatic attempt
    const NPCUnitRegulator* source = nullptr;    ///< the template it was copied from
  };

  // --- Designer data ---
  /// Activated before the first frame, besides those other components activate.
  std::vector<AssetRef<NPCUnitRegulator>> independentUnitRegulators;

  // --- Run-time state ---
  std::vector<ActiveUnitRegulator> activeUnitRegulators;
  bool isActive = false;
  Ref<TaskManager> taskMgr;

  void Activate() { isActive = true; }
  /// The live instance for a template, made and initialised on first use; null without one.
  std::shared_ptr<NPCUnitRegulator> ActivateUnitRegulator(const NPCUnitRegulator* unitRegulator);
  ActiveUnitRegulator* IsUnitRegulatorActive(const NPCUnitRegulator* unitRegulator);
  void DestroyActiveRegulators();
  void DestroyActiveRegulator(const NPCUnitRegulator* nur);
  /// Launches up to `maxAmount` creation tasks for a live instance.
  void OnCreateUnitRequest(NPCUnitRegulator& instance, bool autoRequest, int maxAmount);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  // The regulators' events, handed to every instance in list order.
  void OnUnitCreated(Unit* unit);
  void OnUnitDead(Unit* unit);
  void OnUnitConverted(Unit* source, Unit* target);
  void OnTaskLaunched(TaskLauncher* launcher, int taskID, int queueID);
  void OnTaskCanceled(TaskLauncher* launcher, int taskID, int queueID);
  void OnTaskLauncherAdded(TaskLauncher* launcher, int taskID, int queueID);
  void OnTaskLauncherRemoved(TaskLauncher* launcher, int taskID, int queueID);
  void OnMaxPopulationUpdated(GameManager::FactionInfo* slot, int value);
  template <class F>
  void ForEachInstance(F&& f) {
    // A handler may activate another regulator: walk a copy of the owners.
    std::vector<std::shared_ptr<NPCUnitRegulator>> list;
    for (auto& a : activeUnitRegulators) list.push_back(a.instance);
    for (auto& r : list) f(*r);
  }
};

}  // namespace rts
