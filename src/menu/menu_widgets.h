#pragma once
// Small widgets the menus need beyond the platform's: a caption that shows what a drop-down or a
// text field holds (the widget model draws only images and text), a picker button that steps a
// drop-down to its next or previous option (a large target on a phone, where a list is fiddly),
// and a panel that shrinks to fit the screen in either orientation.
#include "platform/object.h"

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

/// Scales its rectangle (about its pivot) so that it fits inside its canvas with `Margin` to
/// spare, up to `MaxScale`: one layout serves a landscape screen and a tall portrait phone, whose
/// canvases differ in shape whatever the canvas's own scaling.
class FitToScreen : public Component {
  RTS_COMPONENT(FitToScreen)

 public:
  // --- Designer data ---
  float Margin = 10;    ///< canvas units kept free on each side [>= 0]
  float MaxScale = 1;   ///< never larger than this [> 0]

  void Fit();
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }
  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
