/*
 * Fits the menus' widgets to what they show and to the screen by polling. The caption, the two
 * arrangers and the row list redo their work in Start and on each LateUpdate, so a changed source,
 * a turned screen or a new row needs no notice to them. Button presses come in through listeners
 * added in Awake. FitToScreen and UprightPlaces record the design's places once, before they first
 * move a part, and turning back relies on that record.
 */
#include "menu/menu_widgets.h"

#include <algorithm>
#include <string>

#include "platform/ui/ui.h"

namespace rts {

void WidgetCaption::Refresh() {
  Text* text = GetComponent<Text>();
  // With no Text, no source or a source of another kind, the text stays as it is.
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
  // An unset Source is not reported, only one of the wrong kind.
  if (source && !dynamic_cast<const Dropdown*>(source) && !dynamic_cast<const InputField*>(source))
    out.push_back({"/Source", "expected a Dropdown or an InputField"});
}

void OptionStepper::Awake() {
  if (Button* button = GetComponent<Button>()) button->onClick.AddListener([this] { StepOnce(); });
}

void OptionStepper::StepOnce() {
  Dropdown* target = Target.get();
  // The check for an empty list also keeps the remainder below from dividing by zero.
  if (!target || target->options.empty()) return;
  const int n = static_cast<int>(target->options.size());
  // The remainder is taken twice because C++ keeps the sign: with 3 options, value 0 and Step -1,
  // -1 % 3 is -1, plus 3 is 2, so the last option is chosen. From value 2 with Step 1, 3 % 3 gives
  // 0.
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
  if (!designTaken_) {
    designTaken_ = true;
    designPosition_ = rt->anchoredPosition();
    // The panel itself must be the first entry: its size is read back through design_.front().
    design_.push_back({rt, rt->anchoredPosition(), rt->sizeDelta});
    for (const auto* places : {&Portrait, &Wide})
      for (const UprightPlace& p : *places)
        if (RectTransform* t = p.Target.get()) design_.push_back({t, t->anchoredPosition(), t->sizeDelta});
  }
  const Rect safe = canvas->SafeRect();
  const Vec2 room = safe.size - Vec2(2 * Margin);
  const bool upright = PortraitSize.x > 0 && PortraitSize.y > 0 && safe.size.y > safe.size.x;
  const Vec2 designSize = design_.front().size;
  // Judged by the design's height, not the present one, so the answer does not flip once the wide
  // size is applied. With a design 600 high, WideSize.x 900 and MinScale 0.8, it needs a room
  // lower than 480 and at least 720 wide.
  const bool broad = !upright && WideSize.x > 0 && WideSize.y > 0 && MinScale > 0 &&
                     room.y < designSize.y * MinScale && room.x >= WideSize.x * MinScale;
  if (fullSize_ == Vec2(0)) fullSize_ = rt->sizeDelta;
  if (upright != portrait || broad != wide) {
    portrait = upright;
    wide = broad;
    // Each arrangement starts from the design's, so turning back restores it exactly.
    for (const Place& p : design_) {
      // The panel's own size is set after this loop and its position at the end of Fit.
      if (p.rect == rt) continue;
      p.rect->sizeDelta = p.size;
      p.rect->SetAnchoredPosition(p.position);
    }
    rt->sizeDelta = fullSize_ = designSize;
    if (upright || broad) {
      rt->sizeDelta = fullSize_ = upright ? PortraitSize : WideSize;
      for (const UprightPlace& p : upright ? Portrait : Wide)
        if (RectTransform* t = p.Target.get()) {
          // A 0 keeps the size the part has now, which is the design's because the loop above has
          // just restored it.
          t->sizeDelta = {p.Size.x != 0 ? p.Size.x : t->sizeDelta.x, p.Size.y != 0 ? p.Size.y : t->sizeDelta.y};
          t->SetAnchoredPosition(p.Position);
        }
    }
  }
  rt->sizeDelta = fullSize_;  // a cut from an earlier, shorter screen is undone first
  const Vec2 own = rt->rect().size;  // unscaled: the rectangle before its own scale
  if (own.x <= 0 || own.y <= 0 || room.x <= 0 || room.y <= 0) return;
  // A panel of 1000 x 800 in a room of 780 x 580 gets min(0.78, 0.725, 1) = 0.725.
  float scale = std::min({room.x / own.x, room.y / own.y, MaxScale});
  if (scale < MinScale) {
    // Too short for its parts at a size a finger can press: keep the size, cut the height.
    scale = std::min({MinScale, room.x / own.x, MaxScale});
    // A panel of 400 x 800 in a room of 780 x 500 would need 0.625. With MinScale 0.8 it keeps 0.8
    // and loses 800 - 500 / 0.8 = 175 of its height, and the remaining 625 fill the 500 exactly.
    if (own.y * scale > room.y) rt->sizeDelta.y -= own.y - room.y / scale;
  }
  transform().SetLocalScale({scale, scale, 1});
  // Centred on the safe area: the design's place moved by as much as the safe area's centre is
  // off the canvas's (a panel designed centred stays centred between the insets).
  const Rect full = canvas->rect();
  rt->SetAnchoredPosition(designPosition_ + (safe.min + safe.size * 0.5f) - (full.min + full.size * 0.5f));
}

void FitToScreen::VisitFields(FieldVisitor& v) {
  v("Margin", Margin, AtLeast(0));
  v("MaxScale", MaxScale, Above(0));
  v("MinScale", MinScale, AtLeast(0));
  v("PortraitSize", PortraitSize);
  v("Portrait", Portrait);
  v("WideSize", WideSize);
  v("Wide", Wide);
}

void FitToScreen::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<RectTransform>()) out.push_back({"", "expected a RectTransform on the same object"});
  if (PortraitSize.x < 0 || PortraitSize.y < 0)
    out.push_back({"/PortraitSize", "expected sizes of 0 or more"});
  if (WideSize.x < 0 || WideSize.y < 0) out.push_back({"/WideSize", "expected sizes of 0 or more"});
  for (const auto& [name, places] : {std::pair{"Portrait", &Portrait}, std::pair{"Wide", &Wide}})
    for (std::size_t i = 0; i < places->size(); ++i)
      if (!(*places)[i].Target)
        out.push_back({std::string("/") + name + "/" + std::to_string(i) + "/Target",
                       "expected a part of the panel"});
}

void UprightPlaces::Arrange() {
  const RectTransform* rt = GetComponent<RectTransform>();
  const Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return;
  if (!designTaken_) {
    designTaken_ = true;
    // A copy made while upright carries the design's places from its original already.
    if (!upright)
      for (Place& p : Places)
        if (const RectTransform* t = p.Target.get()) {
          p.designPosition = t->anchoredPosition();
          p.designSize = t->sizeDelta;
        }
  }
  const Rect safe = canvas->SafeRect();
  const bool tall = safe.size.y > safe.size.x;
  // Parts are written only on a turn; a square safe area counts as not upright.
  if (tall == upright) return;
  upright = tall;
  for (const Place& p : Places) {
    RectTransform* t = p.Target.get();
    if (!t) continue;
    if (upright) {
      // A 0 falls back to the recorded design size.
      t->sizeDelta = {p.Size.x != 0 ? p.Size.x : p.designSize.x, p.Size.y != 0 ? p.Size.y : p.designSize.y};
      t->SetAnchoredPosition(p.Position);
    } else {
      t->sizeDelta = p.designSize;
      t->SetAnchoredPosition(p.designPosition);
    }
  }
}

void UprightPlaces::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<RectTransform>()) out.push_back({"", "expected a RectTransform on the same object"});
  for (std::size_t i = 0; i < Places.size(); ++i)
    if (!Places[i].Target)
      out.push_back({"/Places/" + std::to_string(i) + "/Target", "expected a part of the tree"});
}

void RowScroller::Awake() {
  if (Button* back = Back.get()) back->onClick.AddListener([this] { Scroll(-1); });
  if (Button* forward = Forward.get()) forward->onClick.AddListener([this] { Scroll(1); });
}

void RowScroller::Scroll(int step) {
  // May leave the range of rows for a moment; Arrange clamps it.
  first += step;
  Arrange();
}

void RowScroller::Arrange() {
  const RectTransform* rt = GetComponent<RectTransform>();
  const LayoutGroup* group = GetComponent<LayoutGroup>();
  if (!rt || !group) return;
  std::vector<GameObject*> list;
  for (const auto& child : gameObject().children()) {
    const RectTransform* r = child->GetComponent<RectTransform>();
    // Inactive rows are counted too, or rows hidden by an earlier call would never come back. Rows
    // already destroyed but still listed are left out.
    if (r && !r->ignoreLayout && !child->destroyed()) list.push_back(child.get());
  }
  const int n = static_cast<int>(list.size());
  // With `rows` still 0, at the first arrangement, the list stays at its start.
  if (rows > 0 && n > rows) first = n;  // a new row at the end: scroll to it (clamped below)
  rows = n;
  // From `first`, rows while they fit (at least one); if the list's end leaves room, start
  // earlier so that it ends full.
  const float room = rt->rect().size.y - group->padding.z - group->padding.w;
  auto height = [&](int i) { return list[static_cast<std::size_t>(i)]->GetComponent<RectTransform>()->rect().size.y; };
  auto fitting = [&](int from) {
    int count = 0;
    float used = 0;
    for (int i = from; i < n; ++i) {
      const float h = height(i) + (count > 0 ? group->spacing.y : 0);
      // The first row is counted even if it is too high, and half a unit of slack absorbs
      // rounding. With room 100, rows 30 high and spacing 5, the sums are 30, 65 and 100, so three
      // fit.
      if (count > 0 && used + h > room + 0.5f) break;
      used += h;
      ++count;
    }
    return count;
  };
  // The inner max keeps the upper bound from falling below 0 when the list is empty. With 5 rows
  // of which 3 fit, a `first` of 5 is clamped to 4 and then moves back to 2, where rows 2 to 4
  // fill the list.
  first = std::clamp(first, 0, std::max(n - 1, 0));
  while (first > 0 && first - 1 + fitting(first - 1) >= n) --first;
  shown = n > 0 ? fitting(first) : 0;
  for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)]->SetActive(i >= first && i < first + shown);
  if (Button* back = Back.get()) back->gameObject().SetActive(first > 0);
  if (Button* forward = Forward.get()) forward->gameObject().SetActive(first + shown < n);
}

void RowScroller::VisitFields(FieldVisitor& v) {
  v("Back", Back);
  v("Forward", Forward);
}

void RowScroller::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<LayoutGroup>()) out.push_back({"", "expected a LayoutGroup on the same object"});
}

}  // namespace rts
