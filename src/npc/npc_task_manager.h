#pragma once
// A small priority queue of construction tasks fed by the building constructor. Every building
// entering the construction list gets a task in a middling queue; tasks climb one queue at a
// fixed interval, and those in the top queue get a forced builder request every clock tick.
#include <vector>

#include "npc/npc_component.h"

namespace rts {

class Building;
class Resource;

enum class NPCTaskTypes : int { constructBuilding = 0, collectResource = 1 };

class NPCTaskManager : public NPCComponent {
  RTS_COMPONENT(NPCTaskManager)

 public:
  struct NPCTaskInfo {
    NPCTaskTypes taskType = NPCTaskTypes::constructBuilding;
    Ref<Building> refBuilding;
    Ref<Resource> refResource;  ///< never filled
  };
  struct NPCQueueInfo {
    std::vector<NPCTaskInfo> tasks;
  };

  // --- Designer data ---
  int queuesAmount = 5;            ///< queue 0 has the highest priority [0, 100]; 0 is logged and taken as 1
  float clockLength = 1;           ///< seconds between ticks (0.05, 3600]
  int promotionClockAmount = 10;   ///< ticks between promotions [1, 100000]

  // --- Run-time state ---
  std::vector<NPCQueueInfo> queues;
  int currentClockAmount = 0;

  void AddTask(NPCTaskTypes taskType, GameObject* refObject, int queueID);
  void OnClockUpdate();
  /// The building left play: its tasks leave every queue now.
  void RemoveTasks(const Building* building);

  void Start() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

  RTS_INVOKABLES(NPCTaskManager,
                 RTS_INVOKABLE_ENTRY(NPCTaskManager, "OnClockUpdate",
                                     &NPCTaskManager::OnClockUpdate))
};

}  // namespace rts

RTS_ENUM_NAMES(rts::NPCTaskTypes, "constructBuilding", "collectResource");
