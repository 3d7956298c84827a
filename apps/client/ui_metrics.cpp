#include "client/ui_metrics.h"

#include <algorithm>
#include <cmath>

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
  return m;
}

}  // namespace rts::client
