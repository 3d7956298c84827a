// Worker positions.
#include "economy/worker_manager.h"

#include "entities/unit.h"
#include "entities/unit_movement.h"

namespace rts {

// Without a transform this gives the world origin, not the manager's position, so Add and
// GetWorkerPos test IsValidPosition before calling it.
Vec3 WorkerManager::WorkerPosition::GetPosition() const {
  const GameObject* p = position.get();
  return p ? p->transform().position() : Vec3(0, 0, 0);
}

void WorkerManager::Awake() {
  currWorkers = 0;
  for (WorkerPosition& p : workerPositions) p.CurrUnit = nullptr;
}

// A holder whose object is gone no longer counts as a unit, yet currWorkers still includes it.
// Clearing the reference and lowering the count together keeps HasFreePosition right.
void WorkerManager::ReleaseDeadHolders() {
  for (WorkerPosition& p : workerPositions)
    if (p.CurrUnit.IsSet() && !p.CurrUnit.Alive()) {
      p.CurrUnit = nullptr;
      --currWorkers;
    }
}

std::optional<Vec3> WorkerManager::Add(Unit& unit) {
  // This must come before the search: taking over a dead holder's position without the sweep would
  // count that position twice.
  ReleaseDeadHolders();
  int chosen = -1;
  float best = 0;
  const Vec3 at = unit.transform().position();
  for (int i = 0; i < static_cast<int>(workerPositions.size()); ++i) {
    const WorkerPosition& p = workerPositions[i];
    if (p.CurrUnit) continue;
    // A free position without a transform ends the search at once, even when an earlier one with a
    // transform was already chosen.
    if (!p.IsValidPosition()) {
      chosen = i;
      break;
    }
    const float d = Distance(p.GetPosition(), at);
    // The strict comparison lets the earlier position win a tie: free positions at distances 7, 4
    // and 4 give index 1.
    if (chosen < 0 || d < best) {
      chosen = i;
      best = d;
    }
  }
  if (chosen < 0) {
    if (UnitMovement* mvt = unit.MovementComp.get()) mvt->Stop();
    const Unit::jobType jobs[] = {Unit::jobType::collecting, Unit::jobType::building};
    unit.CancelJob(jobs);
    return std::nullopt;
  }
  WorkerPosition& p = workerPositions[chosen];
  p.CurrUnit = &unit;
  ++currWorkers;
  // The index is kept in the form GetWorkerPos takes.
  unit.LastWorkerPosID = chosen;
  return p.IsValidPosition() ? p.GetPosition() : transform().position();
}

void WorkerManager::Remove(const Unit& unit) {
  for (WorkerPosition& p : workerPositions)
    if (p.CurrUnit.get() == &unit) {
      p.CurrUnit = nullptr;
      --currWorkers;
    }
  // The loop above matches only the given unit, so holders that died meanwhile are swept
  // separately.
  ReleaseDeadHolders();
}

Unit* WorkerManager::Get() const {
  for (const WorkerPosition& p : workerPositions)
    if (Unit* u = p.CurrUnit.get()) return u;
  return nullptr;
}

std::vector<Unit*> WorkerManager::GetAll() const {
  std::vector<Unit*> out;
  for (const WorkerPosition& p : workerPositions)
    if (Unit* u = p.CurrUnit.get()) out.push_back(u);
  return out;
}

Vec3 WorkerManager::GetWorkerPos(int id) const {
  if (id >= 0 && id < static_cast<int>(workerPositions.size()) &&
      workerPositions[id].IsValidPosition())
    return workerPositions[id].GetPosition();
  return transform().position();
}

void WorkerManager::CheckContent(std::vector<ContentProblem>& out) const {
  if (workerPositions.empty())
    out.push_back({"/workerPositions",
                   "expected at least one worker position (without one nobody can work here)"});
}

void WorkerManager::VisitState(FieldVisitor& v) {
  const std::size_t n = v.BeginArray("workerPositions", workerPositions.size());
  // Holders are matched to positions by index, and the double bound keeps a count larger than the
  // list from reaching past its end.
  for (std::size_t i = 0; i < n && i < workerPositions.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      v("CurrUnit", workerPositions[i].CurrUnit);
      v.EndRecord();
    }
  }
  v.EndArray();
  v("currWorkers", currWorkers);
}

}  // namespace rts
