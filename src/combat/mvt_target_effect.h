#pragma once
// The marker shown at the destination of a movement order: visible for LifeTime seconds of
// visible time after each order, blinking every FlashEvery seconds.
#include "platform/object.h"

namespace rts {

class MvtTargetEffect : public Component {
  RTS_COMPONENT(MvtTargetEffect)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  float LifeTime = 2;      ///< seconds of visible time [>= 0]
  bool Flash = true;       ///< blinks
  float FlashEvery = 0.2f; ///< blink period [> 0, seconds]

  // --- Run-time state --------------------------------------------------------------------------
  float LifeTimer = 0;
  bool Shown = false;  ///< its renderers draw

  /// Shows the marker for a new order.
  void Activate();
  /// One blink: toggles the marker while its lifetime runs.
  void FlashRepeat();

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

  RTS_INVOKABLES(MvtTargetEffect,
                 RTS_INVOKABLE_ENTRY(MvtTargetEffect, "FlashRepeat", &MvtTargetEffect::FlashRepeat))

 private:
  void Show(bool show);
};

}  // namespace rts
