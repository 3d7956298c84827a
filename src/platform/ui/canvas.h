#pragma once
// The root of a widget tree: drawn over the screen (scaled from a reference resolution) or as a
// flat panel in the world (a hover health bar over a unit).
#include <vector>

#include "platform/object.h"
#include "platform/ui/rect_transform.h"

namespace rts {

class Graphic;
class Scene;

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
/// How a screen-space canvas picks its units: scaled from a reference resolution, or of a fixed
/// physical size (so a button is as big under the finger on every screen).
enum class CanvasScaleMode { ScaleWithScreenSize, ConstantPhysicalSize };

}  // namespace rts
RTS_ENUM_NAMES(rts::CanvasRenderMode, "ScreenSpaceOverlay", "WorldSpace");
RTS_ENUM_NAMES(rts::CanvasScaleMode, "ScaleWithScreenSize", "ConstantPhysicalSize");
namespace rts {

/// Needs a RectTransform on its object. Screen-space: the canvas covers the screen, its size in
/// canvas units is the screen size over scaleFactor(), and the root rectangle's own fields are
/// not used. World-space: the rectangle is its RectTransform's size in canvas units, centred on
/// its pivot, placed in the world by the object's transform (scale it down: a unit per metre is
/// large). A Canvas below another is a plain rectangle of the outer one.
class Canvas : public Component {
  RTS_COMPONENT(Canvas)
 public:
  // --- Designer data ---
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  Vec2 referenceResolution{1280, 720};  ///< pixels the layout was made for [each > 0]
  /// 0: scale with the screen's width, 1: with its height, between: a blend (logarithmic).
  float matchWidthOrHeight = 0.5f;  ///< [0, 1]
  int sortingOrder = 0;  ///< screen-space canvases with a higher order draw over lower
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  /// ConstantPhysicalSize: canvas units per inch of the screen (160: a unit is a dp) [> 0]
  float unitsPerInch = 160;

  void VisitFields(FieldVisitor& v) override {
    v("renderMode", renderMode);
    v("scaleMode", scaleMode);
    v("unitsPerInch", unitsPerInch, Above(0));
    v("referenceResolution", referenceResolution, Above(0));
    v("matchWidthOrHeight", matchWidthOrHeight, Between(0, 1));
    v("sortingOrder", sortingOrder);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  bool isScreenSpace() const { return renderMode == CanvasRenderMode::ScreenSpaceOverlay; }
  /// Not inside another canvas's tree.
  bool isRootCanvas() const;
  /// Pixels per canvas unit (screen-space); 1 for world-space.
  float scaleFactor() const;
  /// The canvas rectangle in its own space (centred on the origin for screen-space).
  Rect rect() const;
  /// Screen-space: the part of rect() clear of the screen's safe-area insets (Screen::safeInsets);
  /// world-space: rect().
  Rect SafeRect() const;
  /// Screen-space only: a point of the canvas's space in pixels, and back.
  Vec2 CanvasToScreen(Vec2 canvasPoint) const;
  Vec2 ScreenToCanvas(Vec2 screenPoint) const;
  /// World-space: the canvas's space (z = 0) to the world.
  Mat4 CanvasToWorld() const;

  /// Every active, enabled Graphic of this canvas's tree in draw order: depth first, an object's
  /// graphics before its children, so a later one lies on top of an earlier one.
  std::vector<Graphic*> GraphicsInDrawOrder() const;

  /// The screen size the screen-space canvases lay out for, in pixels. The client sets it from
  /// its window; headless runs keep the default.
  static Vec2 screenSize() { return screenSize_; }
  static void SetScreenSize(Vec2 pixels) { screenSize_ = pixels; }

 private:
  static inline Vec2 screenSize_{1280, 720};
};

/// Active root canvases in draw order: world-space ones first (they are behind the screen), then
/// screen-space ones by ascending sortingOrder; ties keep creation order.
std::vector<Canvas*> RootCanvasesInDrawOrder(const Scene& scene);

}  // namespace rts
