/*
 * Checks random draws from integer and float ranges, and the helpers that swap two values and
 * shuffle a list. Every test that draws seeds the shared generator first, so its results repeat
 * from run to run.
 */
#include "common/ranges.h"

#include <gtest/gtest.h>

#include <set>

#include "common/veldor_helper.h"
#include "platform/random.h"

namespace rts {
namespace {

TEST(RangesTest, IntDrawsCoverMinToBelowMax) {
  Random::InitState(7);
  IntRange range(2, 5);
  std::set<int> seen;
  // With three possible values, 200 draws practically cannot miss one, while a 5 would show up as
  // an extra entry.
  for (int i = 0; i < 200; ++i) seen.insert(range.getRandomValue());
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST(RangesTest, EqualOrReversedEndsGiveMin) {
  Random::InitState(7);
  EXPECT_EQ(IntRange(4, 4).getRandomValue(), 4);
  EXPECT_EQ(IntRange(4, 1).getRandomValue(), 4);
  EXPECT_EQ(FloatRange(2.5f, 2.5f).getRandomValue(), 2.5f);
}

TEST(RangesTest, FloatDrawsStayWithinBothEnds) {
  Random::InitState(7);
  FloatRange range(-1.5f, 3);
  // Both start beyond the opposite end of the range, so the first draw replaces them.
  float lo = 10, hi = -10;
  for (int i = 0; i < 2000; ++i) {
    const float v = range.getRandomValue();
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 3.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // A margin of 0.1 is about 2% of the 4.5-wide range, so some 44 of the 2000 draws should fall
  // into each.
  EXPECT_LT(lo, -1.4f);
  EXPECT_GT(hi, 2.9f);
}

TEST(RangesTest, OneSeedGivesOneSequence) {
  FloatRange f(0, 100);
  IntRange n(0, 1000);
  Random::InitState(42);
  const float f1 = f.getRandomValue();
  const int n1 = n.getRandomValue();
  Random::InitState(42);
  // Both ranges draw from one sequence, so the order must match the first round: float, then
  // integer.
  EXPECT_EQ(f.getRandomValue(), f1);
  EXPECT_EQ(n.getRandomValue(), n1);
}

TEST(VeldorHelperTest, SwapExchangesTwoValues) {
  std::string a = "left", b = "right";
  VeldorHelper::Swap(a, b);
  EXPECT_EQ(a, "right");
  EXPECT_EQ(b, "left");
}

TEST(VeldorHelperTest, ShuffleKeepsTheEntriesAndDrawsOncePerEntry) {
  std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
  Random::InitState(3);
  VeldorHelper::ShuffleList(list);
  // Taken before the generator is seeded again for the comparison below.
  const std::uint64_t after = Random::StateDigest();
  EXPECT_EQ(std::multiset<int>(list.begin(), list.end()),
            (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_NE(list, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  // Replays depend on the shuffle taking exactly one draw per entry.
  Random::InitState(3);
  for (int i = 0; i < 8; ++i) Random::Range(0, 8);
  EXPECT_EQ(Random::StateDigest(), after);

  std::vector<int> empty;
  VeldorHelper::ShuffleList(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace rts
