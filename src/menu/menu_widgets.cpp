#include "menu/menu_widgets.h"

#include "platform/ui/ui.h"

namespace rts {

void WidgetCaption::Refresh() {
  Text* text = GetComponent<Text>();
  const Selectable* source = Source.get();
  if (!text || !source) return;
  if (const auto* dropdown = dynamic_cast<const Dropdown*>(source))
    text->text = dropdown->captionText();
  else if (const auto* field = dynamic_cast<const InputField*>(source))
    text->text = field->text();
}

void WidgetCaption::VisitFields(FieldVisitor& v) { v("Source", Source); }

void WidgetCaption::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<Text>()) out.push_back({"", "expected a Text on the same object"});
  const Selectable* source = Source.get();
  if (source && !dynamic_cast<const Dropdown*>(source) && !dynamic_cast<const InputField*>(source))
    out.push_back({"/Source", "expected a Dropdown or an InputField"});
}

void OptionStepper::Awake() {
  if (Button* button = GetComponent<Button>()) button->onClick.AddListener([this] { StepOnce(); });
}

void OptionStepper::StepOnce() {
  Dropdown* target = Target.get();
  if (!target || target->options.empty()) return;
  const int n = static_cast<int>(target->options.size());
  target->Select((((target->value() + Step) % n) + n) % n);
}

void OptionStepper::VisitFields(FieldVisitor& v) {
  v("Target", Target);
  v("Step", Step);
}

void OptionStepper::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<Button>()) out.push_back({"", "expected a Button on the same object"});
}

}  // namespace rts
