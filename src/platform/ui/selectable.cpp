/*
 * Holds the hover flag, chosen option and edited text of widgets, and tells listeners about
 * changes. The player's actions (Click, Select, Submit) check IsInteractable first and return
 * false when refused, while the setters skip that check, so game code can change a disabled
 * widget. New values are stored before an event is invoked, so a listener reading the widget sees
 * the new state. The WithoutNotify setters apply the same limits but invoke nothing.
 */
#include "platform/ui/selectable.h"

#include <algorithm>

#include <fmt/format.h>

namespace rts {

// --- Selectable --------------------------------------------------------------------------------

void Selectable::CheckContent(std::vector<ContentProblem>& out) const {
  CheckUiCalls(onPointerEnter.calls, gameObject(), "/onPointerEnter", out);
  CheckUiCalls(onPointerExit.calls, gameObject(), "/onPointerExit", out);
}

void Selectable::PointerEnter() {
  if (pointerInside_) return;
  // Set before the event, so a listener that calls back in here is not told twice.
  pointerInside_ = true;
  onPointerEnter.Invoke(gameObject(), TypeName());
}

void Selectable::PointerExit() {
  if (!pointerInside_) return;
  pointerInside_ = false;
  onPointerExit.Invoke(gameObject(), TypeName());
}

void Selectable::OnDisable() {
  // A hidden widget is no longer under the pointer; it is not told, as it cannot show anything.
  pointerInside_ = false;
}

// --- Button ------------------------------------------------------------------------------------

void Button::CheckContent(std::vector<ContentProblem>& out) const {
  Selectable::CheckContent(out);
  CheckUiCalls(onClick.calls, gameObject(), "/onClick", out);
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke(gameObject(), TypeName());
  return true;
}

// --- Dropdown ----------------------------------------------------------------------------------

void Dropdown::CheckContent(std::vector<ContentProblem>& out) const {
  Selectable::CheckContent(out);
  CheckUiCalls(onValueChanged.calls, gameObject(), "/onValueChanged", out);
  // With no options there is no range to check against, so the value is left alone.
  if (!options.empty() && (value_ < 0 || value_ >= static_cast<int>(options.size())))
    out.push_back({"/value", fmt::format("expected an option index from 0 to {}, got {}",
                                         options.size() - 1, value_)});
}

void Dropdown::SetValueWithoutNotify(int index) {
  // Without this the upper bound below would be -1, and clamp needs its low end not above its high
  // end.
  if (options.empty()) return;
  value_ = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
  const int before = value_;
  SetValueWithoutNotify(index);
  // Compared after clamping: with three options and value 2, SetValue(9) stays at 2 and tells
  // nobody.
  if (value_ != before) onValueChanged.Invoke(gameObject(), TypeName(), value_);
}

bool Dropdown::Select(int index) {
  // An index out of range is refused here, where SetValue would clamp it. Picking the current
  // option again returns true without an event.
  if (!IsInteractable() || index < 0 || index >= static_cast<int>(options.size())) return false;
  SetValue(index);
  return true;
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options.push_back({t, {}});
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
  options.insert(options.end(), more.begin(), more.end());
}

std::string Dropdown::captionText() const {
  // The index can be out of range, as it is also a visited field and options can be changed
  // directly.
  if (value_ < 0 || value_ >= static_cast<int>(options.size())) return {};
  return options[static_cast<std::size_t>(value_)].text;
}

// --- InputField --------------------------------------------------------------------------------

void InputField::CheckContent(std::vector<ContentProblem>& out) const {
  Selectable::CheckContent(out);
  CheckUiCalls(onValueChanged.calls, gameObject(), "/onValueChanged", out);
  CheckUiCalls(onEndEdit.calls, gameObject(), "/onEndEdit", out);
  if (characterLimit < 0)
    out.push_back({"/characterLimit", fmt::format("expected 0 (no limit) or more, got {}", characterLimit)});
}

std::string InputField::Validate(const std::string& typed) const {
  std::string out;
  if (contentType == InputContentType::Standard) {
    out = typed;
  } else {
    bool dot = false;
    // A minus is kept only as the first kept character. "a-1.5.2" becomes "-1.52" in a decimal
    // field and "-152" in an integer one.
    for (char c : typed) {
      if (c >= '0' && c <= '9')
        out += c;
      else if (c == '-' && out.empty())
        out += c;
      else if (c == '.' && contentType == InputContentType::DecimalNumber && !dot) {
        dot = true;
        out += c;
      }
    }
  }
  if (characterLimit > 0) {
    // Count characters, not bytes, so a name is never cut inside a UTF-8 sequence.
    int chars = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Bytes of the form 10xxxxxx continue a character and are not counted. With limit 2, "aéb"
      // is cut at byte 3, where b starts, leaving "aé".
      if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
      if (chars == characterLimit) {
        out.resize(i);
        break;
      }
      ++chars;
    }
  }
  return out;
}

void InputField::SetTextWithoutNotify(const std::string& text) { text_ = Validate(text); }

void InputField::SetText(const std::string& text) {
  std::string next = Validate(text);
  if (next == text_) return;
  text_ = std::move(next);
  const std::string now = text_;  // a listener may change the text again
  onValueChanged.Invoke(gameObject(), TypeName(), now);
}

bool InputField::Submit(const std::string& typed) {
  if (!IsInteractable()) return false;
  SetText(typed);
  // Read after SetText, whose listeners may have changed the text, and copied so that it holds
  // still while onEndEdit runs. This event comes even if the text did not change.
  const std::string now = text_;
  onEndEdit.Invoke(gameObject(), TypeName(), now);
  return true;
}

}  // namespace rts
