// The event bus.
//
// Handler lists are static members that start empty with every scene: a listener subscribes from
// its Awake, OnEnable or Start. `instance` is a weak handle: it empties itself when the match's
// bus is destroyed, and the next match's bus takes its place.
#include "match/custom_events.h"

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/scene.h"

namespace rts {
namespace {

/// A slot is only read for the debug line; a missing one is written with an empty name.
std::string_view SlotName(const GameManager::FactionInfo* slot) {
  return slot ? std::string_view(slot->Name) : "";
}

}  // namespace

void CustomEvents::Awake() { instance.Claim(*this); }

void CustomEvents::OnTaskLauncherAdded(TaskLauncher* taskComp, int taskID, int taskQueueID) {
  if (DebugEnabled) Log::Info("Task Launcher has been added.");
  TaskLauncherAdded.Raise(taskComp, taskID, taskQueueID);
}

void CustomEvents::OnTaskLauncherRemoved(TaskLauncher* taskComp, int taskID, int taskQueueID) {
  if (DebugEnabled) Log::Info("Task Launcher has been removed.");
  TaskLauncherRemoved.Raise(taskComp, taskID, taskQueueID);
}

void CustomEvents::OnTaskLaunched(TaskLauncher* taskComp, int taskID, int taskQueueID) {
  if (DebugEnabled) Log::Info("Task Launcher launched a task.");
  TaskLaunched.Raise(taskComp, taskID, taskQueueID);
}

void CustomEvents::OnTaskCanceled(TaskLauncher* taskComp, int taskID, int taskQueueID) {
  if (DebugEnabled) Log::Info("Task Launcher canceled a pending task.");
  TaskCanceled.Raise(taskComp, taskID, taskQueueID);
}

void CustomEvents::OnTaskCompleted(TaskLauncher* taskComp, int taskID, int taskQueueID) {
  if (DebugEnabled) Log::Info("Task Launcher completed a task.");
  TaskCompleted.Raise(taskComp, taskID, taskQueueID);
}

void CustomEvents::OnCurrentPopulationUpdated(GameManager::FactionInfo* slot, int value) {
  if (DebugEnabled)
    Log::Info(fmt::format("{} just updated its current population by {}", SlotName(slot), value));
  CurrentPopulationUpdated.Raise(slot, value);
}

void CustomEvents::OnMaxPopulationUpdated(GameManager::FactionInfo* slot, int value) {
  if (DebugEnabled)
    Log::Info(fmt::format("{} just updated its max population by {}", SlotName(slot), value));
  MaxPopulationUpdated.Raise(slot, value);
}

void CustomEvents::OnFactionEliminated(GameManager::FactionInfo* slot) {
  if (DebugEnabled)
    Log::Info(fmt::format("Faction: {} has been eliminated from the game.", SlotName(slot)));
  FactionEliminated.Raise(slot);
}

void CustomEvents::OnFactionWin(GameManager::FactionInfo* slot) {
  if (DebugEnabled) Log::Info(fmt::format("Faction: {} won the game.", SlotName(slot)));
  FactionWin.Raise(slot);
}

void CustomEvents::OnCustomCommand(NetworkInput command) { CustomCommand.Raise(command); }

}  // namespace rts
