/*
 * Checks how button and font sizes follow from a screen's density, how the safe-area text is
 * parsed, and how a fixed-step clock turns display time into whole frames. The parts share no
 * state, and each test builds its own values.
 */
#include "client/ui_metrics.h"

#include <gtest/gtest.h>

#include "client/frame_clock.h"

namespace rts::client {
namespace {

TEST(UiMetrics, ButtonsAreAtLeastNineMillimetresOnAnyScreen) {
  struct Case {
    float dpi, pixelsPerPoint;
  };
  for (Case c : {Case{96, 1}, Case{160, 1}, Case{326, 2}, Case{460, 3}, Case{538, 1}}) {
    const UiMetrics m = ComputeUiMetrics(c.dpi, c.pixelsPerPoint);
    // Points times pixels per point gives pixels, dividing by dpi gives inches, and 25.4 turns
    // those into millimetres. At 326 dpi and 2 pixels per point, 9 mm is about 115.5 pixels, or
    // 57.8 points.
    const float mm = m.buttonPoints * c.pixelsPerPoint / c.dpi * 25.4f;
    EXPECT_GE(mm, 9) << c.dpi;
    EXPECT_LT(mm, 11) << c.dpi;  // but not absurdly big
    EXPECT_FLOAT_EQ(m.buttonPoints, m.fontPixels + 2 * m.paddingY);
    EXPECT_GT(m.fontPixels, m.buttonPoints * 0.4f);
  }
}

TEST(UiMetrics, UnknownDensityFallsBackToTheDesktopDefault) {
  const UiMetrics fallback = ComputeUiMetrics(kFallbackDpi);
  for (float nonsense : {0.f, -1.f, 3.f, 25000.f}) {
    const UiMetrics m = ComputeUiMetrics(nonsense);
    EXPECT_FLOAT_EQ(m.buttonPoints, fallback.buttonPoints) << nonsense;
  }
  EXPECT_GE(fallback.buttonPoints, 9 / 25.4f * kFallbackDpi);
}

TEST(UiMetrics, SafeInsetsAreFourNumbersOfZeroOrMoreOrNothing) {
  struct Case {
    const char* text;
    bool ok;
    Vec4 insets;
  };
  const Case cases[] = {
      {"0,0,96,48", true, {0, 0, 96, 48}},
      {" 12.5 , 0, 0 ,3 ", true, {12.5f, 0, 0, 3}},
      {"0,0,96", false, {}},        // three
      {"0,0,96,48,1", false, {}},   // five
      {"0,-1,96,48", false, {}},    // negative
      {"0,0,top,48", false, {}},
      {"", false, {}},
      {"nan,0,0,0", false, {}},
  };
  for (const Case& c : cases) {
    // The sevens are a marker: a refused text must leave all four in place, even when its first
    // numbers were readable.
    Vec4 out{7, 7, 7, 7};
    EXPECT_EQ(ParseSafeInsets(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.insets : Vec4(7, 7, 7, 7)) << c.text;  // left alone when refused
  }
  Vec4 out;
  EXPECT_FALSE(ParseSafeInsets(nullptr, out));
}

TEST(FixedStepClock, RunsTheFramesThatFallDueWhateverTheDisplayRate) {
  for (double hz : {24.0, 30.0, 60.0, 144.0}) {
    FixedStepClock clock(1.0 / 30);
    long frames = 0;
    // Ten seconds of display frames should give 300 steps of 1/30 s; the tolerance of one allows
    // for rounding in the summed times.
    for (int i = 0; i < static_cast<int>(hz * 10); ++i) frames += clock.Advance(1.0 / hz);
    EXPECT_NEAR(frames, 300, 1) << hz;
  }
}

TEST(FixedStepClock, DropsTimeBeyondTheCatchUpLimit) {
  FixedStepClock clock(1.0 / 30, 5);
  EXPECT_EQ(clock.Advance(10.0), 5);  // a ten-second stall runs five frames, not three hundred
  EXPECT_EQ(clock.Advance(0.0), 0);
  EXPECT_EQ(clock.Advance(-1.0), 0);
  // The extra nanosecond keeps rounding from leaving the time just short of a full step.
  EXPECT_EQ(clock.Advance(1.0 / 30 + 1e-9), 1);
}

}  // namespace
}  // namespace rts::client
