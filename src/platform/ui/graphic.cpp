/*
 * Works out the rectangle and colour an image is drawn with, and reports field values outside
 * their range.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/ui/canvas.h"

namespace rts {

Canvas* Graphic::canvas() const {
  const RectTransform* r = rectTransform();
  return r ? r->canvas() : nullptr;
}

void Image::CheckContent(std::vector<ContentProblem>& out) const {
  // Written as a negated range test so that NaN, which fails both comparisons, is reported too.
  if (!(fillAmount >= 0 && fillAmount <= 1))
    out.push_back({"/fillAmount", fmt::format("expected a fraction from 0 to 1, got {}", fillAmount)});
}

void Image::SetFillAmount(float amount) {
  fillAmount = std::isnan(amount) ? 0.f : std::clamp(amount, 0.f, 1.f);
}

Rect Image::DrawnRect() const {
  const RectTransform* r = rectTransform();
  Rect out = r ? r->rect() : Rect{};
  // The left edge stays put and only the width shrinks: 200 wide at 0.25 gives 50.
  if (imageType == ImageType::Filled) out.size.x *= std::clamp(fillAmount, 0.f, 1.f);
  return out;
}

Color Image::DrawnColor() const {
  if (!sprite) return color;
  const Color t = sprite->color;
  return {color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a};
}

void Text::CheckContent(std::vector<ContentProblem>& out) const {
  if (fontSize <= 0) out.push_back({"/fontSize", fmt::format("expected a size above 0, got {}", fontSize)});
}

}  // namespace rts
