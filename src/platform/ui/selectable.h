#pragma once
// Widgets the player acts on: buttons, drop-downs, text inputs. Each sits on an object with a
// RectTransform and usually a Graphic (what is seen and hit). The client, tests and the
// EventSystem drive them through Click, Select and Submit; game code listens.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui/ui_event.h"

namespace rts {

/// Base of widgets that take pointer events.
class Selectable : public Component {
 public:
  static constexpr const char* kTypeName = "Selectable";

  // --- Designer data ---
  bool interactable = true;
  /// The pointer came onto / left this widget (hover on a mouse, touch on a phone). Told whether
  /// or not the widget is interactable, so a greyed-out button can still show its tooltip.
  UiEvent<> onPointerEnter;
  UiEvent<> onPointerExit;

  void VisitFields(FieldVisitor& v) override {
    v("interactable", interactable);
    v("onPointerEnter", onPointerEnter.calls);
    v("onPointerExit", onPointerExit.calls);
  }
  void VisitState(FieldVisitor& v) override { v("pointerInside", pointerInside_); }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// Interactable, enabled and on an active object.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  bool isPointerInside() const { return pointerInside_; }

  void PointerEnter();
  void PointerExit();
  /// A press and release over this widget (EventSystem). Buttons click; the others leave the
  /// choice to the client, which calls Select or Submit.
  virtual void PointerClick() {}
  void OnDisable() override;

 private:
  // --- Run-time state ---
  bool pointerInside_ = false;
};

class Button : public Selectable {
  RTS_COMPONENT(Button)
 public:
  // --- Designer data ---
  UiEvent<> onClick;

  void VisitFields(FieldVisitor& v) override {
    Selectable::VisitFields(v);
    v("onClick", onClick.calls);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// The player pressed it: tells onClick. False, with nothing told, when not interactable.
  bool Click();
  void PointerClick() override { Click(); }
};

class Dropdown : public Selectable {
  RTS_COMPONENT(Dropdown)
 public:
  struct OptionData {
    std::string text;
    AssetRef<Sprite> image;
    void Fields(FieldVisitor& v) {
      v("text", text);
      v("image", image);
    }
  };

  // --- Designer data ---
  std::vector<OptionData> options;
  /// Told the new index when the value changes (by Select, or by SetValue to another index).
  UiEvent<int> onValueChanged;

  void VisitFields(FieldVisitor& v) override {
    Selectable::VisitFields(v);
    v("options", options);
    v("value", value_);
    v("onValueChanged", onValueChanged.calls);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  int value() const { return value_; }
  /// Clamped to the options; ignored when there are none. Tells onValueChanged when it changed.
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  /// The player picked option `index`: SetValue when interactable. False when refused.
  bool Select(int index);
  void ClearOptions();
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& more);
  /// The text of the chosen option ("" when there is none).
  std::string captionText() const;

 private:
  int value_ = 0;
};

enum class InputContentType { Standard, IntegerNumber, DecimalNumber };

}  // namespace rts
RTS_ENUM_NAMES(rts::InputContentType, "Standard", "IntegerNumber", "DecimalNumber");
namespace rts {

class InputField : public Selectable {
  RTS_COMPONENT(InputField)
 public:
  // --- Designer data ---
  InputContentType contentType = InputContentType::Standard;
  int characterLimit = 0;  ///< characters (not bytes) kept; 0: no limit [>= 0]
  UiEvent<const std::string&> onValueChanged;
  /// The player finished editing (Submit); told the final text.
  UiEvent<const std::string&> onEndEdit;

  void VisitFields(FieldVisitor& v) override {
    Selectable::VisitFields(v);
    v("text", text_);
    v("contentType", contentType);
    v("characterLimit", characterLimit, AtLeast(0));
    v("onValueChanged", onValueChanged.calls);
    v("onEndEdit", onEndEdit.calls);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  const std::string& text() const { return text_; }
  /// Sets the text as the content type and limit allow (an integer field drops what is not a
  /// digit or a leading minus). Tells onValueChanged when it changed.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  /// The player typed `typed` and finished: SetText, then onEndEdit with the text kept. False,
  /// with nothing changed, when not interactable.
  bool Submit(const std::string& typed);
  /// `typed` as this field accepts it.
  std::string Validate(const std::string& typed) const;

 private:
  std::string text_;
};

}  // namespace rts
