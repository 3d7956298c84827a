// The NPC task queues. A task whose building is no longer in the constructor's list (built,
// destroyed, gone) leaves queue 0 at the next tick.
#include "npc/npc_task_manager.h"

#include "entities/building.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_manager.h"
#include "platform/log.h"

namespace rts {

// Holds construction tasks in priority queues and turns those in queue 0 into repeated builder
// requests. AddTask files a building, and the clock started in Start drives OnClockUpdate, which
// moves waiting tasks up and then asks the constructor for forced builders. A task stays in queue
// 0 and repeats its request each tick until its building leaves the construction list or
// RemoveTasks takes it out.
void NPCTaskManager::VisitFields(FieldVisitor& v) {
  v("queuesAmount", queuesAmount, Between(0, 100));
  v("clockLength", clockLength, Above(0.05).AtMost(3600));
  v("promotionClockAmount", promotionClockAmount, Between(1, 100000));
}

void NPCTaskManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("currentClockAmount", currentClockAmount);
  const std::size_t n = v.BeginArray("queues", queues.size());
  for (std::size_t i = 0; i < n && i < queues.size(); ++i) {
    v.Element(i);
    const std::size_t m = v.BeginArray("", queues[i].tasks.size());
    for (std::size_t j = 0; j < m && j < queues[i].tasks.size(); ++j) {
      v.Element(j);
      v("", queues[i].tasks[j].refBuilding);
    }
    v.EndArray();
  }
  v.EndArray();
}

void NPCTaskManager::Start() {
  int count = queuesAmount;
  if (count <= 0) {
    Log::Error("[NPC Task Manager]: Queues amount must be at least 1!");
    count = 1;
  }
  queues.assign(static_cast<std::size_t>(count), NPCQueueInfo{});
  currentClockAmount = 0;
  InvokeRepeating("OnClockUpdate", 0, clockLength);
}

void NPCTaskManager::AddTask(NPCTaskTypes taskType, GameObject* refObject, int queueID) {
  // Tasks arriving before Start has created the queues are dropped.
  if (queues.empty() || taskType != NPCTaskTypes::constructBuilding || !refObject) return;
  Building* building = refObject->GetComponent<Building>();
  if (!building) return;
  if (queueID < 0) queueID = 0;
  // Out-of-range ids are clamped, not refused: with 5 queues, 7 becomes 4, the lowest priority.
  if (queueID >= static_cast<int>(queues.size())) queueID = static_cast<int>(queues.size()) - 1;
  NPCTaskInfo task;
  task.taskType = taskType;
  task.refBuilding = building;
  queues[static_cast<std::size_t>(queueID)].tasks.push_back(task);
}

void NPCTaskManager::RemoveTasks(const Building* building) {
  for (NPCQueueInfo& q : queues)
    std::erase_if(q.tasks, [&](const NPCTaskInfo& t) {
      return !t.refBuilding || t.refBuilding.get() == building;
    });
}

void NPCTaskManager::OnClockUpdate() {
  if (queues.empty()) return;
  // With the default 10, every tenth tick promotes, before the requests below, so a task reaching
  // queue 0 is served in that same tick.
  if (++currentClockAmount >= promotionClockAmount) {
    currentClockAmount = 0;
    // Going from the top down moves each task just one step: queue 1 is emptied into 0 before
    // queue 2 refills it. Appending keeps earlier arrivals ahead.
    for (std::size_t i = 0; i + 1 < queues.size(); ++i) {
      auto& up = queues[i].tasks;
      auto& from = queues[i + 1].tasks;
      up.insert(up.end(), from.begin(), from.end());
      from.clear();
    }
  }
  NPCManager* manager = npcMgr.get();
  NPCBuildingConstructor* constructor = manager ? manager->buildingConstructor_NPC.get() : nullptr;
  // A request may queue nothing here (the constructor adds only new buildings), but walk a copy.
  const std::vector<NPCTaskInfo> top = queues[0].tasks;
  std::vector<NPCTaskInfo> kept;
  for (const NPCTaskInfo& task : top) {
    Building* b = task.refBuilding.get();
    // Without a constructor nothing can be confirmed as under construction, so the tasks in queue
    // 0 are dropped.
    if (!b || !constructor || !constructor->IsBuildingUnderConstruction(b)) continue;
    constructor->OnBuildingConstructionRequest(b, false, true);
    kept.push_back(task);
  }
  // Tasks queued into queue 0 during the requests stay after the kept ones.
  kept.insert(kept.end(), queues[0].tasks.begin() + static_cast<std::ptrdiff_t>(top.size()),
              queues[0].tasks.end());
  queues[0].tasks = std::move(kept);
}

}  // namespace rts
