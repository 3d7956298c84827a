#pragma once
// Makes the took-damage and attack animations play once per trigger: entering one of its states
// clears the two flags that led there.
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/object.h"

namespace rts {

class OneShotStateMachine : public Component, public StateMachineBehaviour {
  RTS_COMPONENT(OneShotStateMachine)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  Ref<Animator> animator;           ///< the animator whose states carry this behaviour
  std::vector<std::string> states;  ///< names of those states (took damage, attack)

  void OnStateEnter(Animator& entered, const AnimatorState& state) override;

  void Awake() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace rts
