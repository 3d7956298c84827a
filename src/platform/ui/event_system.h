#pragma once
// Which widget is under a screen point, and pointer events for widgets.
#include "platform/object.h"
#include "platform/ui/rect_transform.h"

namespace rts {

class Graphic;
class Scene;
class Selectable;

struct UiHit {
  Graphic* graphic = nullptr;        ///< the topmost hit raycast target
  Selectable* selectable = nullptr;  ///< the first active, enabled Selectable on it or above it
  explicit operator bool() const { return graphic != nullptr; }
};

/// The topmost active, enabled raycast-target Graphic whose rectangle holds the screen point, in
/// the order canvases and graphics are drawn (RootCanvasesInDrawOrder, GraphicsInDrawOrder).
/// World-space canvases take part only with a camera.
UiHit RaycastUI(const Scene& scene, Vec2 screenPoint, const ScreenProjection* worldCamera = nullptr);
/// "The pointer is over a UI element": some raycast target is hit.
bool IsPointerOverUI(const Scene& scene, Vec2 screenPoint,
                     const ScreenProjection* worldCamera = nullptr);

/// Turns one pointer's position and button into widget events: enter and exit as the pointer
/// moves between widgets, and a click when it is pressed and released over the same widget.
/// Whoever owns the input (the client, a test, the input service) calls ProcessPointer once a
/// frame; a lifted touch is PointerGone.
class EventSystem : public Component {
  RTS_COMPONENT(EventSystem)
 public:
  EventSystem() = default;
  /// A copy starts with no pointer.
  EventSystem(const EventSystem& other) : Component(other) {}

  void ProcessPointer(Vec2 screenPoint, bool pressed, const ScreenProjection* worldCamera = nullptr);
  /// The pointer left the screen: the hovered widget is exited and a press is dropped.
  void PointerGone();

  Selectable* hovered() const { return hovered_.get(); }
  /// Whether the last processed point was over a raycast target.
  bool pointerOverUI() const { return overUI_; }
  /// Whether the pointer was over a raycast target when last seen: a lifted finger leaves the
  /// game's pointer where it was, still over the button it let go of.
  bool pointerLastOverUI() const { return lastOverUI_; }

  void VisitState(FieldVisitor& v) override {
    v("hovered", hovered_);
    v("pressTarget", pressTarget_);
    v("pressed", pressed_);
    v("overUI", overUI_);
    v("lastOverUI", lastOverUI_);
  }

 private:
  void Hover(Selectable* next);

  // --- Run-time state ---
  Ref<Selectable> hovered_;
  Ref<Selectable> pressTarget_;
  bool pressed_ = false;
  bool overUI_ = false;
  bool lastOverUI_ = false;
};

}  // namespace rts
