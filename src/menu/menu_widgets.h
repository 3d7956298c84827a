#pragma once
// Two small widgets the menus need beyond the platform's: a caption that shows what a drop-down
// or a text field holds (the widget model draws only images and text), and a picker button that
// steps a drop-down to its next or previous option, a large target on a phone where a list is
// fiddly.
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

}  // namespace rts
