#pragma once
// Small widgets the menus need beyond the platform's: a caption that shows what a drop-down or a
// text field holds (the widget model draws only images and text), a picker button that steps a
// drop-down to its next or previous option (a large target on a phone, where a list is fiddly),
// and a panel that fits the screen's safe area in either orientation.
#include <vector>

#include "platform/object.h"
#include "platform/ui/rect_transform.h"

namespace rts {

class Dropdown;
class InputField;
class Selectable;

/// On an object with a Text: after every frame's updates the text shows the chosen option of
/// `Source` (a Dropdown) or the text of `Source` (an InputField).
class WidgetCaption : public Component {
  RTS_COMPONENT(WidgetCaption)

 public:
  // --- Designer data ---
  Ref<Selectable> Source;  ///< a Dropdown or an InputField

  /// Copies the source's value into the text now.
  void Refresh();
  void Start() override { Refresh(); }
  void LateUpdate() override { Refresh(); }
  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

/// On an object with a Button: a press moves `Target` by `Step` options, wrapping round.
class OptionStepper : public Component {
  RTS_COMPONENT(OptionStepper)

 public:
  // --- Designer data ---
  Ref<Dropdown> Target;
  int Step = 1;  ///< options per press; negative steps back

  void StepOnce();
  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

/// Scales its rectangle (about its pivot) so that it fits inside its canvas's safe area (clear of
/// notches and home bars) with `Margin` to spare, up to `MaxScale`, and centres it there. A
/// panel wider than a phone held upright is tall and narrow instead: with a `PortraitSize`, a
/// safe area taller than wide gets that size and the `Portrait` places of its parts, and turning
/// back restores the design's.
class FitToScreen : public Component {
  RTS_COMPONENT(FitToScreen)

 public:
  /// Where one part of the panel goes when the panel is upright.
  struct PortraitPlace {
    Ref<RectTransform> Target;
    Vec2 Position{0, 0};  ///< anchored position, as the design's
    Vec2 Size{0, 0};      ///< 0 on an axis keeps the design's
    void Fields(FieldVisitor& v) {
      v("Target", Target);
      v("Position", Position);
      v("Size", Size);
    }
  };

  // --- Designer data ---
  float Margin = 10;    ///< canvas units kept free on each side [>= 0]
  float MaxScale = 1;   ///< never larger than this [> 0]
  Vec2 PortraitSize{0, 0};  ///< the panel's size when upright; 0: one arrangement only [>= 0]
  std::vector<PortraitPlace> Portrait;

  // --- Run-time state ---
  bool portrait = false;  ///< the upright arrangement is applied

  void Fit();
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }
  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  /// The design's places (the panel's first, then each target's), taken before the first fit.
  struct Place {
    RectTransform* rect;
    Vec2 position, size;
  };
  std::vector<Place> design_;
  bool designTaken_ = false;
  Vec2 designPosition_{0, 0};
};

}  // namespace rts
