#pragma once
// What healers and converters share: a unit target approached on the move, work that breaks off
// once the pair drifts beyond maxDistance, and an automatic search that takes the first unit of a
// faction list within range.
#include <vector>

#include "economy/unit_component.h"
#include "orders/movement_manager.h"

namespace rts {

class UnitAid : public UnitComponent<Unit> {
 public:
  // --- Designer data ---------------------------------------------------------------------------
  float stoppingDistance = 5;  ///< how close it stops from its target [>= 0, metres]
  float maxDistance = 7;       ///< the work breaks off beyond this [>= 0, metres]

  float GetStoppingDistance() const { return stoppingDistance; }

  void VisitFields(FieldVisitor& v) override {
    UnitComponent::VisitFields(v);
    v("stoppingDistance", stoppingDistance, AtLeast(0));
    v("maxDistance", maxDistance, AtLeast(0));
  }

 protected:
  UnitAid() = default;
  UnitAid(const UnitAid&) = default;

  static bool SameFaction(const Unit& a, const Unit& b) {
    return !a.IsFree() && !b.IsFree() && a.FactionID() == b.FactionID();
  }

  /// Working, and the target has drifted out of reach.
  bool OutOfReach(const Unit& t) const {
    const Unit* u = unit.get();
    return inProgress && u &&
           glm::distance(u->transform().position(), t.transform().position()) > maxDistance;
  }

  /// Ends the current work and walks to a target the subclass has accepted.
  void Approach(Unit& newTarget) {
    Unit* u = unit.get();
    if (!u) return;
    Stop();
    AssignTarget(&newTarget);
    if (MovementManager* mvt = MovementManager::Instance.get())
      mvt->Move(*u, newTarget.transform().position(), 0, &newTarget.gameObject(), InputMode::unit);
  }

  /// Targets the first unit of `units` within search range that `accept` takes.
  template <class Accept>
  void SearchAmong(const std::vector<Ref<Unit>>& units, Accept accept) {
    const Unit* u = unit.get();
    if (!u) return;
    const float range = autoBehavior.GetSearchRange();
    for (const Ref<Unit>& ref : units) {
      Unit* candidate = ref.get();
      if (!candidate || !accept(*candidate)) continue;
      if (glm::distance(candidate->transform().position(), u->transform().position()) < range) {
        SetTarget(candidate, InputMode::none);
        return;
      }
    }
  }
};

}  // namespace rts
