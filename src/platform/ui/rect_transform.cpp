// Widget layout.
//
// A rectangle's place is computed on demand from its ancestors (nothing is cached, so moving,
// resizing, showing or hiding any widget is seen at once). Each RectTransform maps its own space
// (pivot at the origin) into its parent's: parent point = Place().position + point × local scale.
// Composing these up to the root gives the root canvas's space, which the Canvas maps to the
// screen (screen-space) or the world (world-space). Depth is small in practice (a HUD is about
// five levels), so the repeated walks are cheap; cache here if a profile ever says otherwise.
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/ui/canvas.h"

namespace rts {

Rect UiAffine::Apply(const Rect& r) const {
  // A negative scale swaps the two corners, so they are sorted again: x from 0 to 10 under scale
  // -1 maps to 0 and -10, and comes out as min -10, size 10.
  const Vec2 a = Apply(r.min);
  const Vec2 b = Apply(r.max());
  const Vec2 lo = glm::min(a, b);
  return {lo, glm::max(a, b) - lo};
}

bool UiAffine::Invert(UiAffine& out) const {
  if (scale.x == 0 || scale.y == 0) return false;
  out.scale = Vec2(1.f / scale.x, 1.f / scale.y);
  // From q = p × scale + offset follows p = q / scale - offset / scale. Scale 2 with offset 10
  // inverts to scale 0.5 with offset -5, which takes 30 back to 10.
  out.offset = -offset * out.scale;
  return true;
}

Vec2 ScreenProjection::WorldToScreen(Vec3 world) const {
  const Vec4 clip = viewProjection * Vec4(world, 1);
  const Vec2 ndc = clip.w != 0 ? Vec2(clip.x, clip.y) / clip.w : Vec2(clip.x, clip.y);
  return viewportMin + (ndc * 0.5f + 0.5f) * viewportSize;
}

bool ScreenProjection::ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
  if (viewportSize.x == 0 || viewportSize.y == 0) return false;
  const float det = glm::determinant(viewProjection);
  if (det == 0 || !std::isfinite(det)) return false;
  const Mat4 inv = glm::inverse(viewProjection);
  const Vec2 ndc = (screen - viewportMin) / viewportSize * 2.f - 1.f;
  // Unprojects the pixel at both ends of the clip range, z -1 (near) and z 1 (far). The ray starts
  // at the near point and runs toward the far one.
  const Vec4 n = inv * Vec4(ndc, -1, 1);
  const Vec4 f = inv * Vec4(ndc, 1, 1);
  if (n.w == 0 || f.w == 0) return false;
  origin = Vec3(n) / n.w;
  const Vec3 d = Vec3(f) / f.w - origin;
  if (glm::length(d) == 0) return false;
  direction = glm::normalize(d);
  return true;
}

// --- RectTransform -----------------------------------------------------------------------------

void RectTransform::CheckContent(std::vector<ContentProblem>& out) const {
  auto fraction = [](Vec2 v) { return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1; };
  if (!fraction(anchorMin))
    out.push_back({"/anchorMin", fmt::format("expected fractions from 0 to 1, got [{}, {}]", anchorMin.x, anchorMin.y)});
  if (!fraction(anchorMax) || anchorMax.x < anchorMin.x || anchorMax.y < anchorMin.y)
    out.push_back({"/anchorMax", fmt::format("expected fractions from anchorMin to 1, got [{}, {}]",
                                             anchorMax.x, anchorMax.y)});
  if (!fraction(pivot))
    out.push_back({"/pivot", fmt::format("expected fractions from 0 to 1, got [{}, {}]", pivot.x, pivot.y)});
}

Vec2 RectTransform::anchoredPosition() const { return Vec2(transform().localPosition()); }

void RectTransform::SetAnchoredPosition(Vec2 p) {
  const Vec3 local = transform().localPosition();
  transform().SetLocalPosition(Vec3(p, local.z));
}

RectTransform* RectTransform::parentRect() const {
  GameObject* p = gameObject().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
  // Climbs while the parent object has a RectTransform. An object without one ends the tree, so a
  // Canvas above such a gap, or on a widget below the root, is not returned.
  const RectTransform* r = this;
  while (RectTransform* p = r->parentRect()) r = p;
  return r->GetComponent<Canvas>();
}

RectTransform::Placement RectTransform::Place() const {
  RectTransform* parent = parentRect();
  if (!parent) {
    // A screen-space root takes its size from the canvas; a root of another kind is sizeDelta in
    // size. Neither looks at the anchors.
    if (const Canvas* c = GetComponent<Canvas>(); c && c->isScreenSpace()) return {{0, 0}, c->rect().size};
    return {{0, 0}, sizeDelta};
  }
  // An enabled group on the parent overrides the anchors. LayoutGroup::Place must read its
  // children's sizeDelta and not their rect(), which would come back here without end.
  if (const LayoutGroup* group = parent->GetComponent<LayoutGroup>();
      group && group->enabled() && group->Arranges(*this))
    return group->Place(*this);
  const Rect p = parent->rect();
  const Vec2 amin = p.min + p.size * anchorMin;
  const Vec2 amax = p.min + p.size * anchorMax;
  // In a parent 400 wide, anchors 0 and 1 with sizeDelta.x -20 give 380. With both anchors at 0.5
  // the span is 0 and sizeDelta is the size.
  const Vec2 size = (amax - amin) + sizeDelta;
  // The pivot also picks the reference point between the anchors: across a span from -200 to 200,
  // pivot 0 refers to -200 and pivot 0.5 to 0.
  const Vec2 ref = amin + (amax - amin) * pivot;
  return {ref + anchoredPosition(), size};
}

Rect RectTransform::rect() const {
  const Vec2 size = Place().size;
  const Canvas* c = parentRect() ? nullptr : GetComponent<Canvas>();
  // A screen-space root is centred on the origin whatever its pivot field says. Elsewhere the
  // pivot decides: 100 wide with pivot 0.25 runs from -25 to 75.
  const Vec2 p = c && c->isScreenSpace() ? Vec2(0.5f, 0.5f) : pivot;
  return {-size * p, size};
}

void RectTransform::SetSize(Vec2 size) {
  // Under anchors the size is their span plus sizeDelta, so adding the difference works without
  // knowing the span: at 380 with sizeDelta -20, asking for 300 makes sizeDelta -100.
  const Vec2 current = Place().size;
  sizeDelta += size - current;
}

UiAffine RectTransform::LocalToCanvas() const {
  UiAffine a;
  // Stops at the root without applying its position or scale, since the root's own space is the
  // canvas space. Called on the root, this gives the identity.
  for (const RectTransform* r = this; r->parentRect(); r = r->parentRect()) {
    // parent point = position + point × scale, applied after what is below.
    const Vec2 s = Vec2(r->transform().localScale());
    const Vec2 pos = r->Place().position;
    a.scale *= s;
    // The offset gathered so far is scaled before the new position is added. A widget at 10 with
    // scale 2, in a parent at 5 with scale 3, ends with scale 6 and offset 10 × 3 + 5 = 35.
    a.offset = a.offset * s + pos;
  }
  return a;
}

Rect RectTransform::CanvasRect() const { return LocalToCanvas().Apply(rect()); }

Rect RectTransform::ScreenRect() const {
  const Canvas* c = canvas();
  if (!c || !c->isScreenSpace()) return {};
  const Rect r = CanvasRect();
  const Vec2 a = c->CanvasToScreen(r.min);
  const Vec2 b = c->CanvasToScreen(r.max());
  return {a, b - a};
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
  const Rect r = CanvasRect();
  const Vec2 corners[4] = {r.min, {r.min.x, r.max().y}, r.max(), {r.max().x, r.min.y}};
  std::array<Vec3, 4> out{};
  // With no Canvas at the root the corners stay in the root rectangle's space, with z = 0.
  const Canvas* c = canvas();
  for (int i = 0; i < 4; ++i) {
    if (c && c->isScreenSpace())
      out[i] = Vec3(c->CanvasToScreen(corners[i]), 0);
    else if (c)
      out[i] = Vec3(c->CanvasToWorld() * Vec4(corners[i], 0, 1));
    else
      out[i] = Vec3(corners[i], 0);
  }
  return out;
}

// --- LayoutGroup -------------------------------------------------------------------------------

bool LayoutGroup::Arranges(const RectTransform& child) const {
  // Only direct children take part. Place skips the ones refused here, so they leave no gap in the
  // line or grid.
  return !child.ignoreLayout && child.gameObject().activeSelf() && !child.destroyed() &&
         child.gameObject().parent() == &gameObject();
}

RectTransform::Placement LayoutGroup::Place(const RectTransform& child) const {
  const RectTransform* self = GetComponent<RectTransform>();
  const Rect area = self ? self->rect() : Rect{};
  const float left = area.min.x + padding.x;
  // Top is the upper edge less the top padding, because y grows up.
  const float top = area.max().y - padding.z;
  // Offset of the child's top-left corner from (left, top), growing right and down.
  Vec2 corner{0, 0};
  Vec2 size{0, 0};
  if (kind == LayoutKind::Grid) {
    const float usable = area.size.x - padding.x - padding.y;
    // n columns need n cells but only n - 1 gaps, so one spacing is added before dividing: 320
    // usable with cells of 100 and spacing 10 gives 330 / 110 = 3. The minimum of 1 keeps the
    // modulo below from dividing by zero when not even one cell fits.
    const int columns = std::max(1, static_cast<int>(std::floor((usable + spacing.x) / (cellSize.x + spacing.x))));
    int index = 0;
    for (auto& c : gameObject().children()) {
      const RectTransform* r = c->GetComponent<RectTransform>();
      if (!r || !Arranges(*r)) continue;
      if (r == &child) break;
      ++index;
    }
    // Here index is the number of arranged children ahead of this one. With 3 columns, index 4
    // falls in column 1, row 1.
    corner = {static_cast<float>(index % columns) * (cellSize.x + spacing.x),
              static_cast<float>(index / columns) * (cellSize.y + spacing.y)};
    size = cellSize;
  } else {
    const bool row = kind == LayoutKind::Horizontal;
    // Sums the sizes and gaps of the arranged children ahead: after widths 50 and 80 with spacing
    // 10, this child starts at 150. Local scale is not counted.
    float along = 0;
    for (auto& c : gameObject().children()) {
      const RectTransform* r = c->GetComponent<RectTransform>();
      if (!r || !Arranges(*r)) continue;
      if (r == &child) break;
      along += (row ? r->sizeDelta.x + spacing.x : r->sizeDelta.y + spacing.y);
    }
    corner = row ? Vec2(along, 0) : Vec2(0, along);
    size = child.sizeDelta;
  }
  // Moves from the top-left corner to the pivot. With height 40, pivot.y 1 sits on the top edge
  // and pivot.y 0.5 lies 20 below it.
  const Vec2 position{left + corner.x + child.pivot.x * size.x,
                      top - corner.y - (1 - child.pivot.y) * size.y};
  return {position, size};
}

// --- Conversions -------------------------------------------------------------------------------

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                        const ScreenProjection* camera, Vec2& localPoint) {
  const Canvas* c = rect.canvas();
  if (!c) return false;
  Vec2 canvasPoint;
  if (c->isScreenSpace()) {
    canvasPoint = c->ScreenToCanvas(screenPoint);
  } else {
    if (!camera) return false;
    Vec3 origin, direction;
    if (!camera->ScreenPointToRay(screenPoint, origin, direction)) return false;
    const Mat4 toWorld = c->CanvasToWorld();
    const Vec3 planePoint = Vec3(toWorld * Vec4(0, 0, 0, 1));
    // The w of 0 drops the translation, leaving the direction of the canvas z axis, while the w of
    // 1 above gives a point on the plane.
    const Vec3 normal = Vec3(toWorld * Vec4(0, 0, 1, 0));
    const float denom = glm::dot(normal, direction);
    // The direction has unit length, so this compares the cosine between ray and normal with 1e-9.
    // Multiplying by the normal's length keeps the canvas scale from changing the outcome.
    if (std::abs(denom) < 1e-9f * glm::length(normal)) return false;
    const float t = glm::dot(planePoint - origin, normal) / denom;
    const Vec3 hit = origin + direction * t;
    canvasPoint = Vec2(glm::inverse(toWorld) * Vec4(hit, 1));
  }
  UiAffine inv;
  // A zero scale on this widget or on an ancestor below the root flattens it, and no local point
  // can be recovered.
  if (!rect.LocalToCanvas().Invert(inv)) return false;
  localPoint = inv.Apply(canvasPoint);
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                  const ScreenProjection* camera) {
  Vec2 local;
  // Testing in the widget's own space lets both kinds of canvas share one check.
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) &&
         rect.rect().Contains(local);
}

void SetFillBar(const RectTransform& background, RectTransform& fill, float ratio) {
  ratio = std::isnan(ratio) ? 0.f : std::clamp(ratio, 0.f, 1.f);
  const float backWidth = background.size().x;
  const float fillWidth = ratio * backWidth;
  fill.SetSize({fillWidth, fill.size().y});
  const Vec3 back = background.transform().localPosition();
  // With centred pivots, moving left by half the missing width lines up the left edges: a
  // background 200 wide at x 0 and ratio 0.25 give a fill 50 wide at -75, from -100 to -50. This
  // relies on both having the same parent and anchors, as local positions are offsets from the
  // anchor point.
  fill.transform().SetLocalPosition({back.x - (backWidth - fillWidth) / 2, back.y, back.z});
}

}  // namespace rts
