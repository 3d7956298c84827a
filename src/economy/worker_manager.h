#pragma once
// The fixed set of spots where units work on a building or a resource: it limits how many may
// work on the object at once and tells each one where to stand. A spot is held from the order
// (Add) to the worker's stop (Remove).
#include <optional>
#include <vector>

#include "platform/object.h"

namespace rts {

class Unit;

class WorkerManager : public Component {
  RTS_COMPONENT(WorkerManager)

 public:
  struct WorkerPosition {
    Ref<GameObject> position;  ///< where to stand; none: the manager's own position
    Ref<Unit> CurrUnit;        ///< the unit holding it (run-time)
    bool IsValidPosition() const { return static_cast<bool>(position); }
    Vec3 GetPosition() const;
    void Fields(FieldVisitor& v) { v("position", position); }
  };

  // --- Designer data ---------------------------------------------------------------------------
  std::vector<WorkerPosition> workerPositions;  ///< their number is the capacity [at least 1]

  // --- Run-time state --------------------------------------------------------------------------
  int currWorkers = 0;  ///< positions taken

  /// Takes the free position for `unit`: the first one without a transform, else the nearest.
  /// Nothing when every position is taken: the unit is stopped and its collecting and building
  /// jobs are cancelled, and the caller refuses the order.
  std::optional<Vec3> Add(Unit& unit);
  /// Frees every position `unit` holds; a unit holding none changes nothing.
  void Remove(const Unit& unit);
  /// The first unit holding a position, or null.
  Unit* Get() const;
  /// The units holding positions, in position order.
  std::vector<Unit*> GetAll() const;
  /// Position `id`'s world position; the manager's own position for an id outside the list or
  /// a position without a transform.
  Vec3 GetWorkerPos(int id) const;
  int GetAvailableSlots() const { return static_cast<int>(workerPositions.size()); }
  bool HasFreePosition() const { return currWorkers < GetAvailableSlots(); }

  void Awake() override;
  void VisitFields(FieldVisitor& v) override { v("workerPositions", workerPositions); }
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  /// A holder destroyed without stopping (its object removed at once) leaves its position free.
  void ReleaseDeadHolders();
};

}  // namespace rts
