// Destination marker. Showing and hiding switch its renderers, not its object, so that its own
// frame step and blink keep running while it is hidden. The lifetime counts down only in frames
// in which it is shown, so a blinking marker stays about twice LifeTime.
#include "combat/mvt_target_effect.h"

#include <fmt/format.h>

#include "platform/render.h"
#include "platform/time.h"

namespace rts {

void MvtTargetEffect::Start() {
  Show(false);
  if (Flash && FlashEvery > 0) InvokeRepeating("FlashRepeat", FlashEvery, FlashEvery);
}

void MvtTargetEffect::Activate() {
  LifeTimer = LifeTime;
  Show(true);
}

void MvtTargetEffect::Update() {
  if (!Shown) return;
  if (LifeTimer > 0) LifeTimer -= Time::deltaTime;
  // At zero exactly the marker must hide too, or an exact lifetime would show it for ever.
  if (LifeTimer <= 0) {
    LifeTimer = 0;
    Show(false);
  }
}

void MvtTargetEffect::FlashRepeat() {
  if (LifeTimer > 0) Show(!Shown);
}

void MvtTargetEffect::Show(bool show) {
  Shown = show;
  for (Renderer* r : gameObject().GetComponentsInChildren<Renderer>(true)) r->SetEnabled(show);
}

void MvtTargetEffect::VisitFields(FieldVisitor& v) {
  v("LifeTime", LifeTime, AtLeast(0));
  v("Flash", Flash);
  v("FlashEvery", FlashEvery);
}

void MvtTargetEffect::VisitState(FieldVisitor& v) {
  v("LifeTimer", LifeTimer);
  v("Shown", Shown);
}

void MvtTargetEffect::CheckContent(std::vector<ContentProblem>& out) const {
  if (Flash && FlashEvery <= 0)
    out.push_back({"/FlashEvery",
                   fmt::format("expected a blink period above 0 seconds, got {}", FlashEvery)});
}

}  // namespace rts
