// Counting units of one kind.
//
// The counts follow the events: a launched creation task adds one pending, the unit's creation
// turns it into one in play, a cancel or a death takes one away. Three cases the plain rules get
// wrong are handled here:
// - a unit that was never pending (placed in the map, or created before this instance existed)
//   is counted in play without taking one from pending;
// - a converted unit is a loss for the faction that had it and a gain for the one that gets it
//   (its faction has already changed when UnitConverted arrives);
// - a launcher is listed once, and never when it has left play;
// - a unit that is dying is never counted in again (a late UnitCreated must not revive it).
#include "npc/npc_unit_regulator.h"

#include "entities/unit_health.h"
#include "npc/npc_manager.h"
#include "npc/npc_unit_creator.h"
#include "tasks/task_launcher.h"

namespace rts {

namespace {

/// A unit that is dying or being removed is never counted in (its death has been counted out).
bool InPlay(const Unit* unit) {
  if (!unit || unit->destroyed()) return false;
  const UnitHealth* health = unit->HealthComp.get();
  return !health || !health->IsDead();
}

}  // namespace


void NPCUnitRegulator::VisitFields(FieldVisitor& v) {
  NPCRegulator<Unit>::VisitFields(v);
  VisitRange(v, "ratioRange", ratioRange, Between(0, 1));
  v("autoCreate", autoCreate);
}

void NPCUnitRegulator::Init(NPCManager& manager, NPCUnitCreator& creator) {
  InitItem(manager, manager.FactionMgr.get());
  unitCreator_NPC = &creator;
  ratio = ratioRange.getRandomValue();
  FactionManager* fm = factionMgr.get();
  if (GameManager* gm = GameManager::Instance.get())
    if (fm && fm->FactionID >= 0 && fm->FactionID < static_cast<int>(gm->Factions.size()))
      UpdateTargetAmount(gm->Factions[fm->FactionID].GetMaxPopulation());
  if (!fm) return;
  for (const Ref<Unit>& r : fm->Units)
    if (Unit* u = r.get(); u && u->GetCode() == code && !Counts(u) && InPlay(u)) {
      ++amount;
      currentInstances.push_back(u);
    }
  for (const Ref<TaskLauncher>& l : fm->TaskLaunchers) UpdateUnitCreatorList(l.get(), true);
}

std::vector<Unit*> NPCUnitRegulator::GetIdleUnitsFirst() const {
  std::vector<Unit*> idle, busy;
  for (const Ref<Unit>& r : currentInstances)
    if (Unit* u = r.get()) (u->IsIdle() ? idle : busy).push_back(u);
  idle.insert(idle.end(), busy.begin(), busy.end());
  return idle;
}

void NPCUnitRegulator::UpdateTargetAmount(int maxPopulation) {
  targetAmount = static_cast<int>(static_cast<float>(maxPopulation) * ratio);
  if (targetAmount < minAmount) targetAmount = minAmount;
  if (targetAmount > maxAmount) targetAmount = maxAmount;
  if (!HasReachedMaxAmount()) WakeCreator();
}

bool NPCUnitRegulator::IsOwnCreationTask(const TaskLauncher* launcher, int taskID) const {
  const FactionManager* fm = factionMgr.get();
  if (!launcher || !fm || launcher->FactionID != fm->FactionID) return false;
  if (taskID < 0 || taskID >= launcher->GetTasksCount()) return false;
  const TaskLauncher::TasksVars& task = launcher->TasksList[taskID];
  if (task.TaskType != TaskTypes::CreateUnit) return false;
  const auto& prefabs = task.UnitCreationSettings.Prefabs;
  if (prefabs.empty() || !prefabs.front()) return false;
  const Unit* u = prefabs.front()->GetComponent<Unit>();
  return u && u->GetCode() == code;
}

void NPCUnitRegulator::UpdateUnitCreatorList(TaskLauncher* launcher, bool add) {
  if (!add) {
    std::erase_if(unitCreatorList, [&](const UnitCreatorInfo& e) {
      return !e.taskLauncher || e.taskLauncher.get() == launcher;
    });
    return;
  }
  if (!launcher || launcher->destroyed()) return;
  for (const UnitCreatorInfo& e : unitCreatorList)
    if (e.taskLauncher.get() == launcher) return;
  for (int i = 0; i < launcher->GetTasksCount(); ++i)
    if (IsOwnCreationTask(launcher, i)) unitCreatorList.push_back({launcher, i});
}

bool NPCUnitRegulator::IsValidUnit(const Unit* unit) const {
  if (!unit) return false;
  const FactionManager* fm = factionMgr.get();
  if (fm && !unit->IsFree() && unit->FactionID() == fm->FactionID && unit->GetCode() == code)
    return true;
  return Counts(unit);
}

void NPCUnitRegulator::RemoveItem(Unit* unit) {
  NPCRegulator<Unit>::RemoveItem(unit);
  if (!HasReachedMaxAmount()) WakeCreator();
}

void NPCUnitRegulator::WakeCreator() {
  if (NPCUnitCreator* creator = unitCreator_NPC.get()) creator->Activate();
}

void NPCUnitRegulator::OnUnitCreated(Unit* unit) {
  if (!IsValidUnit(unit) || Counts(unit) || !InPlay(unit)) return;
  currentInstances.push_back(unit);
  if (pendingAmount > 0)
    --pendingAmount;
  else
    ++amount;  // never pending: it comes into the count now
}

void NPCUnitRegulator::OnUnitDead(Unit* unit) {
  if (unit && Counts(unit)) RemoveItem(unit);
}

void NPCUnitRegulator::OnUnitConverted(Unit* /*source*/, Unit* target) {
  if (!target) return;
  const FactionManager* fm = factionMgr.get();
  const bool ours = fm && !target->IsFree() && target->FactionID() == fm->FactionID;
  if (Counts(target) && !ours) {
    RemoveItem(target);
  } else if (ours && !Counts(target) && target->GetCode() == code && InPlay(target)) {
    currentInstances.push_back(target);
    ++amount;
  }
}

void NPCUnitRegulator::OnTaskLaunched(TaskLauncher* launcher, int taskID) {
  if (!IsOwnCreationTask(launcher, taskID)) return;
  ++amount;
  ++pendingAmount;
}

void NPCUnitRegulator::OnTaskCanceled(TaskLauncher* launcher, int taskID) {
  if (!IsOwnCreationTask(launcher, taskID)) return;
  RemoveItem(nullptr);  // a template is never in play: one pending goes
}

void NPCUnitRegulator::OnTaskLauncherAdded(TaskLauncher* launcher) {
  const FactionManager* fm = factionMgr.get();
  if (launcher && fm && launcher->FactionID == fm->FactionID)
    UpdateUnitCreatorList(launcher, true);
}

void NPCUnitRegulator::OnTaskLauncherRemoved(TaskLauncher* launcher) {
  if (!launcher) return;
  // Removal matches by identity only; a launcher that changed faction leaves too.
  UpdateUnitCreatorList(launcher, false);
}

void NPCUnitRegulator::OnMaxPopulationUpdated(GameManager::FactionInfo* slot) {
  const FactionManager* fm = factionMgr.get();
  if (!slot || !fm || slot->FactionMgr.get() != fm) return;
  UpdateTargetAmount(slot->GetMaxPopulation());
}

}  // namespace rts
