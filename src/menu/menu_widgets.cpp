#include "menu/menu_widgets.h"

#include <algorithm>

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

void FitToScreen::Fit() {
  const RectTransform* rt = GetComponent<RectTransform>();
  const Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return;
  const Vec2 own = rt->rect().size;  // unscaled: the rectangle before its own scale
  const Vec2 room = canvas->rect().size - Vec2(2 * Margin);
  if (own.x <= 0 || own.y <= 0 || room.x <= 0 || room.y <= 0) return;
  const float scale = std::min({room.x / own.x, room.y / own.y, MaxScale});
  transform().SetLocalScale({scale, scale, 1});
}

void FitToScreen::VisitFields(FieldVisitor& v) {
  v("Margin", Margin, AtLeast(0));
  v("MaxScale", MaxScale, Above(0));
}

void FitToScreen::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<RectTransform>()) out.push_back({"", "expected a RectTransform on the same object"});
}

}  // namespace rts
