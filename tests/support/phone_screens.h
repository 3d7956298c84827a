#pragma once
// Screens the layout tests lay the shipped HUD and menus out on, and the checks they share, in
// screen pixels (y up, as the canvas's).
#include <string>

#include "platform/math.h"
#include "platform/player_input.h"
#include "platform/ui/rect_transform.h"

namespace rts::testing {

struct ScreenCase {
  const char* name;
  Vec2 pixels;
  float dpi;     ///< 0: none reported
  Vec4 insets;  ///< left, right, top, bottom
};

// Real devices' sizes: a small and a large phone, either way up, with notches and home bars; a
// tablet; a desktop window with no density reported.
inline const ScreenCase kScreens[] = {
    {"phone portrait", {1080, 2400}, 420, {0, 0, 120, 60}},
    {"phone landscape, notch left", {2400, 1080}, 420, {120, 0, 0, 60}},
    {"phone landscape, notch right", {2400, 1080}, 420, {0, 120, 0, 60}},
    {"small phone portrait", {720, 1280}, 320, {0, 0, 0, 0}},
    {"small phone landscape", {1280, 720}, 320, {0, 0, 0, 0}},
    {"tablet portrait", {1600, 2560}, 320, {0, 0, 48, 32}},
    {"tablet landscape", {2560, 1600}, 320, {0, 0, 48, 32}},
    {"desktop window", {1280, 720}, 0, {0, 0, 0, 0}},
};

/// A frame of input from `s`: its size, density and insets, nothing pressed.
inline PlayerFrame FrameOn(const ScreenCase& s) {
  PlayerFrame frame;
  frame.screenSize = s.pixels;
  frame.dpi = s.dpi;
  frame.safeInsets = s.insets;
  return frame;
}

/// The screen less its insets.
inline Rect SafeRectOf(const ScreenCase& s) {
  return {{s.insets.x, s.insets.w}, {s.pixels.x - s.insets.x - s.insets.y, s.pixels.y - s.insets.z - s.insets.w}};
}
/// 9 mm (the smallest a finger presses) in pixels of the screen; no density counts as 160 dpi.
inline float NineMmOn(const ScreenCase& s) { return 9 / 25.4f * (s.dpi > 0 ? s.dpi : 160); }

inline bool Overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}
inline bool Inside(const Rect& inner, const Rect& outer) {
  constexpr float kEps = 0.5f;  // a pixel's rounding
  return inner.min.x >= outer.min.x - kEps && inner.min.y >= outer.min.y - kEps &&
         inner.max().x <= outer.max().x + kEps && inner.max().y <= outer.max().y + kEps;
}
inline std::string Describe(const Rect& r) {
  return "[" + std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + " " + std::to_string(r.size.x) +
         "x" + std::to_string(r.size.y) + "]";
}

}  // namespace rts::testing
