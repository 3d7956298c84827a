/*
 * Hooks this component onto each named animator state at Awake and unhooks it at OnDestroy; in
 * between, the animator's state entry leads to OnStateEnter.
 */
#include "entities/one_shot_state_machine.h"

namespace rts {

void OneShotStateMachine::Awake() {
  if (Animator* anim = animator.get())
    for (const std::string& name : states) anim->AddStateBehaviour(name, *this);
}

// The animator was handed `*this`, so the same names are withdrawn before the component goes.
void OneShotStateMachine::OnDestroy() {
  if (Animator* anim = animator.get())
    for (const std::string& name : states) anim->RemoveStateBehaviour(name, *this);
}

void OneShotStateMachine::OnStateEnter(Animator& entered, const AnimatorState& /*state*/) {
  entered.SetBool("TookDamage", false);
  entered.SetBool("IsAttacking", false);
}

void OneShotStateMachine::VisitFields(FieldVisitor& v) {
  v("animator", animator);
  v("states", states);
}

}  // namespace rts
