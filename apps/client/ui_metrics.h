#pragma once
// Sizes of the UI so that a button is big enough for a finger on the screen it is shown on.

#include "platform/math.h"

namespace rts::client {

struct UiMetrics {
  float fontPixels = 13;  ///< font size, in UI points
  float paddingX = 4;     ///< frame padding, in UI points
  float paddingY = 3;
  float buttonPoints = 19;  ///< height of a one-line button: font plus padding
  float styleScale = 1;     ///< for ImGuiStyle::ScaleAllSizes (spacing, rounding, scroll bars)
  float dpi = 96;           ///< the density these sizes were made for: drawable pixels per inch
};

/// Fallback when the system does not report a density (the desktop convention).
inline constexpr float kFallbackDpi = 96;

/// `dpi`: physical pixels per inch (0 or implausible: kFallbackDpi); `pixelsPerPoint`: drawable
/// pixels per window point (2 on a Retina window). Buttons come out at least `minButtonMm` tall.
UiMetrics ComputeUiMetrics(float dpi, float pixelsPerPoint = 1, float minButtonMm = 9);

/// Safe-area insets in drawable pixels (left, right, top, bottom) from a text "l,r,t,b" (the
/// RTS_SAFE_INSETS environment variable, or a page's reading of its own). False, leaving `out`,
/// for anything but four numbers of 0 or more.
bool ParseSafeInsets(const char* text, Vec4& out);

}  // namespace rts::client
