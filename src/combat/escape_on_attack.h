#pragma once
// A damaged unit runs to a random reachable point between range.min and range.max away, at its
// escape speed and with its escape animation set; both return to the unit's own when it stops.
#include "common/ranges.h"
#include "platform/animator.h"
#include "platform/object.h"

namespace rts {

class Unit;

class EscapeOnAttack : public Component {
  RTS_COMPONENT(EscapeOnAttack)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool isActive = true;
  FloatRange range{20, 40};  ///< distance of the escape point [0 <= min <= max, metres]
  float speed = 10;          ///< escape speed [>= 0, metres per second]
  AssetRef<AnimatorOverrideController> escapeAnimatorOverride;  ///< set used while escaping

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  bool escaping = false;
  float normalSpeed = 0;  ///< the movement speed the escape replaced

  bool IsActive() const { return isActive; }
  /// Called by unit health when the unit is hurt; a dead unit does not flee.
  void Trigger();
  void TriggerLocal(Vec3 targetPosition);
  /// A reachable point on the ring [range.min, range.max] around `origin`, or the unit's own
  /// position when none is found after a few draws.
  Vec3 EscapePosition(Vec3 origin) const;

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  void ApplySpeed(float value);
  void EndEscape();
};

}  // namespace rts
