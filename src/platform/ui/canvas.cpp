// Canvas: the screen or world frame of a widget tree, and the draw order the client and hit
// testing share.
//
// The client draws, for each canvas of RootCanvasesInDrawOrder(scene), each graphic of
// GraphicsInDrawOrder() in turn: an Image as its DrawnRect() (the rectangle's own space, mapped
// with LocalToCanvas and then to the screen or the world) in DrawnColor() with its sprite's
// texture; a Text in its colour, fontSize × scaleFactor() pixels high, aligned as it says.
// Selectables are drawn through their graphics; a Dropdown or InputField may be drawn as the
// client's own combo box or text box over its rectangle, calling Select or Submit.
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/ui/graphic.h"

namespace rts {

void Canvas::CheckContent(std::vector<ContentProblem>& out) const {
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0))
    out.push_back({"/referenceResolution", fmt::format("expected two sizes above 0, got [{}, {}]",
                                                       referenceResolution.x, referenceResolution.y)});
  if (!(matchWidthOrHeight >= 0 && matchWidthOrHeight <= 1))
    out.push_back({"/matchWidthOrHeight", fmt::format("expected a fraction from 0 to 1, got {}", matchWidthOrHeight)});
}

bool Canvas::isRootCanvas() const {
  const RectTransform* r = GetComponent<RectTransform>();
  return !r || !r->parentRect();
}

float Canvas::scaleFactor() const {
  if (!isScreenSpace()) return 1;
  if (scaleMode == CanvasScaleMode::ConstantPhysicalSize) {
    // An unknown density counts as the dp baseline, a canvas unit per pixel.
    const float dpi = Screen::dpi > 0 ? Screen::dpi : 160;
    return unitsPerInch > 0 ? dpi / unitsPerInch : 1;
  }
  const Vec2 screen = screenSize_;
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0) || !(screen.x > 0 && screen.y > 0))
    return 1;
  const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * m);
}

Rect Canvas::rect() const {
  if (isScreenSpace()) {
    const Vec2 size = screenSize_ / scaleFactor();
    return {-size * 0.5f, size};
  }
  const RectTransform* r = GetComponent<RectTransform>();
  const Vec2 size = r ? r->sizeDelta : Vec2(0, 0);
  const Vec2 pivot = r ? r->pivot : Vec2(0.5f, 0.5f);
  return {-size * pivot, size};
}

Rect Canvas::SafeRect() const {
  const Rect full = rect();
  if (!isScreenSpace()) return full;
  const float k = scaleFactor();
  const Vec4 in = Screen::safeInsets / (k > 0 ? k : 1);
  // Insets wider than the screen leave an empty rectangle, never a negative one.
  const Vec2 min = full.min + Vec2(std::max(in.x, 0.f), std::max(in.w, 0.f));
  const Vec2 max = full.max() - Vec2(std::max(in.y, 0.f), std::max(in.z, 0.f));
  return {min, glm::max(max - min, Vec2(0, 0))};
}

Vec2 Canvas::CanvasToScreen(Vec2 canvasPoint) const {
  return (canvasPoint - rect().min) * scaleFactor();
}

Vec2 Canvas::ScreenToCanvas(Vec2 screenPoint) const {
  return screenPoint / scaleFactor() + rect().min;
}

Mat4 Canvas::CanvasToWorld() const { return transform().localToWorld(); }

namespace {

void CollectGraphics(const GameObject& o, std::vector<Graphic*>& out) {
  if (!o.activeInHierarchy() || o.destroyed()) return;
  for (Graphic* g : o.GetComponents<Graphic>())
    if (g->enabled()) out.push_back(g);
  for (auto& child : o.children()) CollectGraphics(*child, out);
}

}  // namespace

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() const {
  std::vector<Graphic*> out;
  CollectGraphics(gameObject(), out);
  return out;
}

std::vector<Canvas*> RootCanvasesInDrawOrder(const Scene& scene) {
  std::vector<Canvas*> out;
  for (Canvas* c : scene.FindObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->isScreenSpace() != b->isScreenSpace()) return !a->isScreenSpace();
    return a->isScreenSpace() && a->sortingOrder < b->sortingOrder;
  });
  return out;
}

}  // namespace rts
