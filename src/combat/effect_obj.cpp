#include "combat/effect_obj.h"

#include <fmt/format.h>

#include "platform/time.h"

namespace rts {

void EffectObj::Enable() {
  gameObject().SetActive(true);
  IsActive = true;
}

// Switches a pooled object on and off and counts its lifetime down while it is in use.
void EffectObj::Disable() {
  gameObject().SetActive(false);
  gameObject().SetParent(nullptr, true);
  IsActive = false;
}

void EffectObj::Update() {
  if (!IsActive || !enableLifeTime) return;
  if (timer > 0) timer -= Time::deltaTime;
  // Tested after the subtraction, so a timer loaded with 0 ends the effect on its next update.
  if (timer <= 0) {
    timer = 0;
    Disable();
  }
}

void EffectObj::VisitFields(FieldVisitor& v) {
  v("code", code);
  v("enableLifeTime", enableLifeTime);
  v("defaultLifeTime", defaultLifeTime, AtLeast(0));
}

void EffectObj::VisitState(FieldVisitor& v) {
  v("timer", timer);
  v("IsActive", IsActive);
}

}  // namespace rts
