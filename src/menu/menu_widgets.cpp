/*
 * Three menu widgets that keep themselves current. The caption copies its source's value into a
 * text, and the panel fitter recomputes arrangement, scale and position; both do so at start and
 * again in every late update, so neither has to be told of a change. The stepper instead acts on a
 * button press, moving a drop-down's choice. Where a companion component or reference is missing,
 * the run-time code does nothing.
 */
#include "menu/menu_widgets.h"

#include <algorithm>
#include <string>

#include "platform/ui/ui.h"

namespace rts {

void WidgetCaption::Refresh() {
  Text* text = GetComponent<Text>();
  const Selectable* source = Source.get();
  if (!text || !source) return;
  // The source's concrete type picks what is shown; a source of neither kind leaves the text as it
  // was.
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
  // An empty list would make the remainder below divide by zero.
  if (!target || target->options.empty()) return;
  const int n = static_cast<int>(target->options.size());
  // A C++ remainder keeps the sign of the dividend, hence the added n: with 4 options, value 0 and
  // Step -1 give -1, then 3, the last option.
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
  RectTransform* rt = GetComponent<RectTransform>();
  const Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return;
  // Read once, before anything is moved: a later reading would take fitted places for the
  // design's.
  if (!designTaken_) {
    designTaken_ = true;
    designPosition_ = rt->anchoredPosition();
    design_.push_back({rt, rt->anchoredPosition(), rt->sizeDelta});
    for (const PortraitPlace& p : Portrait)
      if (RectTransform* t = p.Target.get()) design_.push_back({t, t->anchoredPosition(), t->sizeDelta});
  }
  const Rect safe = canvas->SafeRect();
  const bool upright = PortraitSize.x > 0 && PortraitSize.y > 0 && safe.size.y > safe.size.x;
  if (upright != portrait) {
    portrait = upright;
    // Each arrangement starts from the design's, so turning back restores it exactly.
    for (const Place& p : design_) {
      // The panel's own size is reset below, and its position is set at the end of every fit.
      if (p.rect == rt) continue;
      p.rect->sizeDelta = p.size;
      p.rect->SetAnchoredPosition(p.position);
    }
    rt->sizeDelta = design_.front().size;
    if (upright) {
      rt->sizeDelta = PortraitSize;
      for (const PortraitPlace& p : Portrait)
        if (RectTransform* t = p.Target.get()) {
          // The design's sizes were restored just above, so an axis left at 0 keeps the design's
          // value.
          t->sizeDelta = {p.Size.x > 0 ? p.Size.x : t->sizeDelta.x, p.Size.y > 0 ? p.Size.y : t->sizeDelta.y};
          t->SetAnchoredPosition(p.Position);
        }
    }
  }
  const Vec2 own = rt->rect().size;  // unscaled: the rectangle before its own scale
  const Vec2 room = safe.size - Vec2(2 * Margin);
  if (own.x <= 0 || own.y <= 0 || room.x <= 0 || room.y <= 0) return;
  // The tighter axis decides: a room of 980 by 480 for a panel of 800 by 600 gives 1.225 and 0.8,
  // so the scale is 0.8.
  const float scale = std::min({room.x / own.x, room.y / own.y, MaxScale});
  transform().SetLocalScale({scale, scale, 1});
  // Centred on the safe area: the design's place moved by as much as the safe area's centre is
  // off the canvas's (a panel designed centred stays centred between the insets).
  const Rect full = canvas->rect();
  rt->SetAnchoredPosition(designPosition_ + (safe.min + safe.size * 0.5f) - (full.min + full.size * 0.5f));
}

void FitToScreen::VisitFields(FieldVisitor& v) {
  v("Margin", Margin, AtLeast(0));
  v("MaxScale", MaxScale, Above(0));
  v("PortraitSize", PortraitSize);
  v("Portrait", Portrait);
}

void FitToScreen::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<RectTransform>()) out.push_back({"", "expected a RectTransform on the same object"});
  if (PortraitSize.x < 0 || PortraitSize.y < 0)
    out.push_back({"/PortraitSize", "expected sizes of 0 or more"});
  for (std::size_t i = 0; i < Portrait.size(); ++i)
    if (!Portrait[i].Target)
      out.push_back({"/Portrait/" + std::to_string(i) + "/Target", "expected a part of the panel"});
}

}  // namespace rts
