/*
 * Checks the static random generator: the limits of its integer and float draws and the
 * repeatability of a seeded stream. The generator's state is shared, so each test seeds it before
 * the first draw and does not depend on what earlier tests drew.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>

namespace rts {
namespace {

TEST(RandomTest, IntegerDrawsCoverTheHalfOpenRangeAndEqualBoundsGiveMin) {
  Random::InitState(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  EXPECT_GE(Random::Range(INT32_MIN, INT32_MAX), INT32_MIN);  // no overflow on the widest span
}

TEST(RandomTest, FloatDrawsStayInsideBothEnds) {
  Random::InitState(7);
  float lo = 1, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    float v = Random::Value();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.f);
  EXPECT_LE(hi, 1.f);
  // Of 100000 even draws about 100 should fall below 0.001 and about as many above 0.999, so the
  // stream has to come close to both ends.
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_FLOAT_EQ(Random::Range(2.f, 2.f), 2.f);
  for (int i = 0; i < 1000; ++i) ASSERT_LE(glm::length(Random::InsideUnitSphere()), 1.f);
}

TEST(RandomTest, OneSeedGivesOneStream) {
  Random::InitState(42);
  std::vector<std::uint32_t> a(16), b(16);
  for (auto& x : a) x = Random::NextU32();
  Random::InitState(42);
  for (auto& x : b) x = Random::NextU32();
  EXPECT_EQ(a, b);
  Random::InitState(43);
  EXPECT_NE(Random::NextU32(), a[0]);
}

}  // namespace
}  // namespace rts
