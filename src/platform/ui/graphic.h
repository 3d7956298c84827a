#pragma once
// Things drawn in a widget rectangle: images (sprites, panels, bars) and text.
#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui/rect_transform.h"

namespace rts {

class Canvas;

enum class ImageType { Simple, Filled };
/// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

}  // namespace rts
RTS_ENUM_NAMES(rts::ImageType, "Simple", "Filled");
RTS_ENUM_NAMES(rts::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
               "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
namespace rts {

/// Base of drawn widgets: a colour over the whole rectangle of its RectTransform, and whether
/// the pointer hits it (a hit widget is "under the pointer" and keeps the click from the world).
class Graphic : public Component {
 public:
  static constexpr const char* kTypeName = "Graphic";

  // --- Designer data ---
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  void VisitFields(FieldVisitor& v) override {
    v("color", color);
    v("raycastTarget", raycastTarget);
  }

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  Canvas* canvas() const;
};

/// A sprite (or plain colour without one) filling the rectangle; a panel background is an Image.
/// Filled: only the left fillAmount of the width is drawn (a horizontal bar).
class Image : public Graphic {
  RTS_COMPONENT(Image)
 public:
  // --- Designer data ---
  AssetRef<Sprite> sprite;  ///< none: a rectangle of `color`
  /// Not "type": that key names the component in content.
  ImageType imageType = ImageType::Simple;
  float fillAmount = 1;  ///< [0, 1], Filled only

  void VisitFields(FieldVisitor& v) override {
    Graphic::VisitFields(v);
    v("sprite", sprite);
    v("imageType", imageType);
    v("fillAmount", fillAmount, Between(0, 1));
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// Clamped to [0, 1] (not a number: 0).
  void SetFillAmount(float amount);
  /// What the client draws, in the rectangle's own space: the whole rectangle, or its filled part.
  Rect DrawnRect() const;
  /// The colour drawn: the image colour times the sprite's tint.
  Color DrawnColor() const;
};

/// A line or block of text. Line breaks ("\n") are kept; the client may honour "<b>...</b>".
class Text : public Graphic {
  RTS_COMPONENT(Text)
 public:
  // --- Designer data ---
  std::string text;
  int fontSize = 14;  ///< canvas units [> 0]
  TextAnchor alignment = TextAnchor::UpperLeft;

  void VisitFields(FieldVisitor& v) override {
    Graphic::VisitFields(v);
    v("text", text);
    v("fontSize", fontSize, Between(1, 1000));
    v("alignment", alignment);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
