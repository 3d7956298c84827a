#pragma once
// UI layout: every widget object carries a RectTransform that places its rectangle inside its
// parent's, in canvas units, down to a Canvas at the root of the widget tree.
//
// Coordinates. Screen points are pixels from the bottom-left corner of the screen, y up. Canvas
// and rectangle points are canvas units, y up. An object's transform local x/y is its anchored
// position: the offset of its pivot from its anchor point in the parent rectangle (with the
// default centred anchors and pivot, the offset from the parent's centre); local z and rotation
// play no part under a canvas, local scale x/y scales the rectangle about its pivot.
#include <array>
#include <vector>

#include "platform/object.h"

namespace rts {

class Canvas;

/// An axis-aligned rectangle: min corner and size. Contains min, not max.
struct Rect {
  Vec2 min{0, 0};
  Vec2 size{0, 0};
  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  float width() const { return size.x; }
  float height() const { return size.y; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y; }
  bool operator==(const Rect&) const = default;
};

/// Scale then offset: how one rectangle's local space maps into another's.
struct UiAffine {
  Vec2 scale{1, 1};
  Vec2 offset{0, 0};
  Vec2 Apply(Vec2 p) const { return p * scale + offset; }
  Rect Apply(const Rect& r) const;
  /// The inverse; false when a scale is 0.
  bool Invert(UiAffine& out) const;
};

/// How a camera maps the world to the screen, for world-space canvases.
struct ScreenProjection {
  Mat4 viewProjection{1};   ///< projection × view (OpenGL clip space, z from -1 to 1)
  Vec2 viewportMin{0, 0};   ///< pixels
  Vec2 viewportSize{1, 1};  ///< pixels
  Vec2 WorldToScreen(Vec3 world) const;
  /// The ray through a screen point; false when the matrix cannot be inverted.
  bool ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;
};

class RectTransform : public Component {
  RTS_COMPONENT(RectTransform)
 public:
  // --- Designer data ---
  Vec2 anchorMin{0.5f, 0.5f};  ///< fractions of the parent rectangle [0, 1]
  Vec2 anchorMax{0.5f, 0.5f};  ///< [anchorMin, 1]; apart from anchorMin, the size stretches with the parent
  Vec2 pivot{0.5f, 0.5f};      ///< fraction of this rectangle its position refers to
  Vec2 sizeDelta{100, 100};    ///< canvas units: the size beyond the anchors' span (the size itself when collapsed)
  bool ignoreLayout = false;   ///< a parent's LayoutGroup leaves this one where its anchors put it

  void VisitFields(FieldVisitor& v) override {
    v("anchorMin", anchorMin, Between(0, 1));
    v("anchorMax", anchorMax, Between(0, 1));
    v("pivot", pivot);
    v("sizeDelta", sizeDelta);
    v("ignoreLayout", ignoreLayout);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  /// This rectangle in its own space (its pivot at the origin).
  Rect rect() const;
  Vec2 size() const { return rect().size; }
  /// Makes the rectangle this size, whatever its anchors.
  void SetSize(Vec2 size);

  /// The RectTransform of the parent object, or null at the root of a widget tree.
  RectTransform* parentRect() const;
  /// The Canvas at the root of this widget tree, or null when the root has none.
  Canvas* canvas() const;
  /// Maps points of this rectangle's space into its root canvas's space.
  UiAffine LocalToCanvas() const;
  /// This rectangle in its root canvas's space.
  Rect CanvasRect() const;
  /// This rectangle in screen pixels; only for a tree under a screen-space canvas (else empty).
  Rect ScreenRect() const;
  /// Corners in world space (bottom-left, top-left, top-right, bottom-right). For a screen-space
  /// canvas these are screen pixels with z = 0.
  std::array<Vec3, 4> WorldCorners() const;

  /// Where this rectangle sits in its parent's space: its pivot's position and its size.
  struct Placement {
    Vec2 position{0, 0};
    Vec2 size{0, 0};
  };
  Placement Place() const;
};

enum class LayoutKind { Horizontal, Vertical, Grid };

}  // namespace rts
RTS_ENUM_NAMES(rts::LayoutKind, "Horizontal", "Vertical", "Grid");
namespace rts {

/// Lines up the active children of its rectangle from its top-left corner: in a row, in a
/// column, or in a grid of equal cells that wraps at the right edge. Children keep their own
/// size in a row or column and take `cellSize` in a grid; their anchors are not used. Pooled
/// widgets (task buttons, selection icons) are laid out by this as they are shown and hidden.
class LayoutGroup : public Component {
  RTS_COMPONENT(LayoutGroup)
 public:
  // --- Designer data ---
  LayoutKind kind = LayoutKind::Grid;
  Vec4 padding{0, 0, 0, 0};  ///< canvas units: left, right, top, bottom
  Vec2 spacing{0, 0};        ///< canvas units between neighbours
  Vec2 cellSize{100, 100};   ///< canvas units, grid only

  void VisitFields(FieldVisitor& v) override {
    v("kind", kind);
    v("padding", padding);
    v("spacing", spacing);
    v("cellSize", cellSize);
  }

  /// Does this group place `child` (an active child with a RectTransform that takes part)?
  bool Arranges(const RectTransform& child) const;
  /// The child's place in this group's rectangle space.
  RectTransform::Placement Place(const RectTransform& child) const;
};

/// Screen point to a point of `rect`'s own space (relative to its pivot). `camera` is needed for
/// a world-space canvas and ignored for a screen-space one. False when the point cannot be mapped
/// (no canvas, world-space without a camera, a view along the canvas plane).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                        const ScreenProjection* camera, Vec2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                  const ScreenProjection* camera = nullptr);

/// The HUD's bar rule: `fill` (a sibling of `background`, both with centred pivots) becomes
/// `ratio` of the background's width at the fill's own height, and moves so that it starts at
/// the background's left edge. The ratio is clamped to [0, 1] (not a number: 0).
void SetFillBar(const RectTransform& background, RectTransform& fill, float ratio);

}  // namespace rts
