/*
 * Finds the widget under a screen point and turns pointer samples into enter, exit and click calls
 * on Selectables. Each ProcessPointer call casts once, passes the hit to Hover, then compares the
 * pressed flag with the previous call's to spot a press or release. The hovered and pressed
 * widgets are held in Refs between calls until PointerGone clears them.
 */
#include "platform/ui/event_system.h"

#include "platform/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace rts {

UiHit RaycastUI(const Scene& scene, Vec2 screenPoint, const ScreenProjection* worldCamera) {
  UiHit hit;
  for (Canvas* canvas : RootCanvasesInDrawOrder(scene)) {
    if (!canvas->isScreenSpace() && !worldCamera) continue;
    for (Graphic* g : canvas->GraphicsInDrawOrder()) {
      if (!g->raycastTarget) continue;
      const RectTransform* r = g->rectTransform();
      // No early exit: canvases and graphics come back to front, so the last match is the topmost.
      if (r && RectangleContainsScreenPoint(*r, screenPoint, worldCamera)) hit.graphic = g;
    }
  }
  if (!hit.graphic) return hit;
  // Climbs from the hit graphic through its parents, so a label inside a button finds the button.
  for (const GameObject* o = &hit.graphic->gameObject(); o && !hit.selectable; o = o->parent())
    for (Selectable* s : o->GetComponents<Selectable>())
      if (s->isActiveAndEnabled()) {
        hit.selectable = s;
        break;
      }
  return hit;
}

bool IsPointerOverUI(const Scene& scene, Vec2 screenPoint, const ScreenProjection* worldCamera) {
  return static_cast<bool>(RaycastUI(scene, screenPoint, worldCamera));
}

void EventSystem::Hover(Selectable* next) {
  Selectable* current = hovered_.get();
  if (current == next) {
    // Hidden and shown again under a still pointer: it hears the entry again.
    if (next && !next->isPointerInside() && next->isActiveAndEnabled()) next->PointerEnter();
    return;
  }
  hovered_ = Ref<Selectable>(next);
  if (current) current->PointerExit();
  if (next && next->isActiveAndEnabled()) next->PointerEnter();
}

void EventSystem::ProcessPointer(Vec2 screenPoint, bool pressed, const ScreenProjection* worldCamera) {
  Scene* s = scene();
  if (!s) return;
  const UiHit hit = RaycastUI(*s, screenPoint, worldCamera);
  overUI_ = lastOverUI_ = static_cast<bool>(hit);
  Hover(hit.selectable);
  // Stored only as the press begins; pressing on empty space and sliding onto a widget therefore
  // never clicks it.
  if (pressed && !pressed_) pressTarget_ = Ref<Selectable>(hit.selectable);
  if (!pressed && pressed_) {
    Selectable* target = pressTarget_.get();
    pressTarget_ = nullptr;
    // A click needs the release over the widget that was pressed: dragging off cancels it.
    if (target && target == hit.selectable && target->IsInteractable()) target->PointerClick();
  }
  pressed_ = pressed;
}

// Drops the press without a click; lastOverUI_ keeps the last cast's result.
void EventSystem::PointerGone() {
  Hover(nullptr);
  pressTarget_ = nullptr;
  pressed_ = false;
  overUI_ = false;
}

}  // namespace rts
