#pragma once
// An idle unit strolls: a step to a random reachable point within range of its centre, then a
// pause drawn from reloadRange once it has arrived.
#include "common/ranges.h"
#include "platform/object.h"

namespace rts {

class Unit;

class Wander : public Component {
  RTS_COMPONENT(Wander)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool isActive = false;
  bool activeByDefault = false;  ///< start before the first frame (only with isActive)
  bool fixedCenter = true;       ///< keep the centre where wandering was switched on
  FloatRange range{10, 15};       ///< step distance [0 <= min <= max, metres]
  FloatRange reloadRange{2, 4};   ///< pause between steps [0 <= min <= max, seconds]

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  Vec3 center{0, 0, 0};
  float timer = 0;

  bool IsActive() const { return isActive; }
  /// The wander task button: flips wandering; switched on, it steps at once.
  void Toggle();
  /// One step (while active).
  void Trigger();

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
