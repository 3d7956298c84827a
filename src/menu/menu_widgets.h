#pragma once
// Small widgets the menus need beyond the platform's: a caption that shows what a drop-down or a
// text field holds (the widget model draws only images and text), a picker button that steps a
// drop-down to its next or previous option (a large target on a phone, where a list is fiddly),
// a panel that fits the screen's safe area in either orientation, parts that take other places
// while the screen is upright, and a list that shows as many of its rows as it has room for.
#include <vector>

#include "platform/object.h"
#include "platform/ui/rect_transform.h"

namespace rts {

class Button;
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

/// Where one part of a panel goes while the screen is upright.
struct UprightPlace {
  Ref<RectTransform> Target;
  Vec2 Position{0, 0};  ///< anchored position, as the design's
  Vec2 Size{0, 0};      ///< 0 on an axis keeps the design's
  void Fields(FieldVisitor& v) {
    v("Target", Target);
    v("Position", Position);
    v("Size", Size);
  }
};

/// Scales its rectangle (about its pivot) so that it fits inside its canvas's safe area (clear of
/// notches and home bars) with `Margin` to spare, up to `MaxScale`, and centres it there. A
/// panel wider than a phone held upright is tall and narrow instead: with a `PortraitSize`, a
/// safe area taller than wide gets that size and the `Portrait` places of its parts, and turning
/// back restores the design's. With a `MinScale`, a panel the safe area is too short for keeps
/// that scale (as far as its width allows) and is cut to the safe area's height instead: its
/// parts anchored to its bottom or stretched over its height follow. A landscape safe area too
/// short for the design at `MinScale` but wide enough for `WideSize` gets that size and the
/// `Wide` places instead (a list beside its buttons keeps more of its rows than one between
/// them).
class FitToScreen : public Component {
  RTS_COMPONENT(FitToScreen)

 public:
  // --- Designer data ---
  float Margin = 10;    ///< canvas units kept free on each side [>= 0]
  float MaxScale = 1;   ///< never larger than this [> 0]
  float MinScale = 0;   ///< 0: shrinks as far as it must; else cut short below this [>= 0]
  Vec2 PortraitSize{0, 0};  ///< the panel's size when upright; 0: one arrangement only [>= 0]
  std::vector<UprightPlace> Portrait;
  Vec2 WideSize{0, 0};  ///< the panel's size when short and wide; 0: none [>= 0]
  std::vector<UprightPlace> Wide;

  // --- Run-time state ---
  bool portrait = false;  ///< the upright arrangement is applied
  bool wide = false;      ///< the wide arrangement is applied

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
  Vec2 fullSize_{0, 0};  // the arrangement's size before any cut
};

/// Moves parts of its object's tree to other places while the canvas's safe area is taller than
/// wide, and back when it turns. Unlike FitToScreen's, these places travel with a copy of the
/// tree (a faction row made from the sample row follows the turns as the sample does).
class UprightPlaces : public Component {
  RTS_COMPONENT(UprightPlaces)

 public:
  struct Place : UprightPlace {
    // The design's place, taken before the first turn; copied with the tree, so a copy made
    // while upright still knows its way back.
    Vec2 designPosition{0, 0}, designSize{0, 0};
  };

  // --- Designer data ---
  std::vector<Place> Places;

  // --- Run-time state ---
  bool upright = false;  ///< the upright places are applied

  void Arrange();
  void Start() override { Arrange(); }
  void LateUpdate() override { Arrange(); }
  void VisitFields(FieldVisitor& v) override { v("Places", Places); }
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  bool designTaken_ = false;
};

/// On a vertical list (a LayoutGroup): shows as many of its rows, in order from `first`, as its
/// rectangle holds whole, and hides the rest; `Back` and `Forward` move by one row and show only
/// while there is something to move to. A row added at the end is scrolled to. Rows are the
/// object's direct children that its layout group arranges or would if shown.
class RowScroller : public Component {
  RTS_COMPONENT(RowScroller)

 public:
  // --- Designer data ---
  Ref<Button> Back;     ///< optional: scrolls towards the first row
  Ref<Button> Forward;  ///< optional: scrolls towards the last row

  // --- Run-time state ---
  int first = 0;  ///< the first row shown
  int shown = 0;  ///< how many are shown
  int rows = 0;   ///< how many there were at the last arrangement

  /// Moves the first row shown by `step` rows (clamped), and arranges.
  void Scroll(int step);
  /// Shows and hides the rows for the room there is now.
  void Arrange();
  void Awake() override;
  void Start() override { Arrange(); }
  void LateUpdate() override { Arrange(); }
  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
