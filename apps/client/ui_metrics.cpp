#include "client/ui_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rts::client {

UiMetrics ComputeUiMetrics(float dpi, float pixelsPerPoint, float minButtonMm) {
  // Some X servers and virtual displays report nonsense (0, or 1 pixel per millimetre).
  if (!(dpi >= 50 && dpi <= 1200)) dpi = kFallbackDpi;
  if (!(pixelsPerPoint > 0)) pixelsPerPoint = 1;
  UiMetrics m;
  const float buttonPixels = minButtonMm / 25.4f * dpi;
  // Round up so rounding never takes a button under the minimum.
  m.buttonPoints = std::ceil(buttonPixels / pixelsPerPoint);
  // Text at a bit over half the button's height reads well and leaves room for the finger.
  m.fontPixels = std::max(13.f, std::floor(m.buttonPoints * 0.52f));
  m.paddingY = std::max(3.f, std::ceil((m.buttonPoints - m.fontPixels) / 2));
  m.buttonPoints = m.fontPixels + 2 * m.paddingY;
  m.paddingX = std::ceil(m.paddingY * 1.3f);
  m.styleScale = m.fontPixels / 13.f;
  m.dpi = dpi;
  return m;
}

bool ParseSafeInsets(const char* text, Vec4& out) {
  if (!text) return false;
  float v[4];
  int used = 0;
  if (std::sscanf(text, " %f , %f , %f , %f %n", &v[0], &v[1], &v[2], &v[3], &used) != 4 ||
      text[used] != '\0')
    return false;
  for (float x : v)
    if (!(x >= 0 && x < 100000)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace rts::client
