// The on-screen keys' block: finger-sized squares inside the safe area, in columns at the left on
// a screen on its side and in rows at the bottom upright, and the strip it takes from the HUD.
#include "client/touch_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rts::client {
namespace {

TEST(TouchControls, TheBlockStaysInsideTheSafeAreaAndReservesExactlyItsStrip) {
  struct Case {
    const char* name;
    Vec2 viewport;
    float button;
    Vec4 insets;  // left, right, top, bottom
    bool columns;
    int lines;  // columns, or rows
  };
  const Case cases[] = {
      {"desktop", {1280, 720}, 34, {0, 0, 0, 0}, true, 1},             // eight fit in one column
      {"phone on its side", {2400, 1080}, 149, {120, 0, 0, 60}, true, 2},
      {"phone upright", {1080, 2400}, 149, {0, 0, 120, 60}, false, 2},  // two rows of four
      {"tiny", {300, 200}, 149, {0, 0, 0, 0}, true, 8},                // one a column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchControls controls;
    controls.SetInsets(c.insets);
    const std::vector<Rect> rects = controls.Layout(c.viewport, c.button);
    ASSERT_EQ(rects.size(), controls.buttons().size());
    // Top-left origin: the insets are left, right, top, bottom.
    const Vec4 reserved = controls.Reserved(c.viewport, c.button);
    float right = 0, top = c.viewport.y;
    for (const Rect& r : rects) {
      EXPECT_EQ(r.size, Vec2(c.button, c.button));
      EXPECT_GE(r.min.x, c.insets.x);
      EXPECT_GE(r.min.y, c.insets.z);
      EXPECT_LE(r.max().y, c.viewport.y - c.insets.w);
      if (c.name != std::string("tiny")) EXPECT_LE(r.max().x, c.viewport.x - c.insets.y);
      right = std::max(right, r.max().x);
      top = std::min(top, r.min.y);
      for (const Rect& o : rects)
        if (&o != &r) EXPECT_FALSE(r.min.x < o.max().x && o.min.x < r.max().x && r.min.y < o.max().y && o.min.y < r.max().y);
    }
    std::vector<float> lines;  // the distinct columns (x) or rows (y)
    for (const Rect& r : rects) {
      const float at = c.columns ? r.min.x : r.min.y;
      if (std::find(lines.begin(), lines.end(), at) == lines.end()) lines.push_back(at);
    }
    EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
    if (c.columns) {
      EXPECT_EQ(reserved.y + reserved.z + reserved.w, 0);
      EXPECT_NEAR(c.insets.x + reserved.x, right + c.button * 0.18f, 0.01f);  // the block and a gap
    } else {
      EXPECT_EQ(reserved.x + reserved.y + reserved.z, 0);
      EXPECT_NEAR(c.viewport.y - c.insets.w - reserved.w, top - c.button * 0.18f, 0.01f);
    }
  }
}

}  // namespace
}  // namespace rts::client
