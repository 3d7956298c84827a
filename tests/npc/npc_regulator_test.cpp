// Regulator arithmetic: the target share of the population and its clamps.
#include <gtest/gtest.h>

#include "npc/npc_unit_regulator.h"

namespace rts {
namespace {

TEST(NPCRegulatorTest, TargetAmountIsTheShareOfPopulationClampedToTheBoundsWithTheUpperWinning) {
  struct Case {
    int maxPopulation;
    float ratio;
    int minAmount, maxAmount;
    int expected;
  };
  const Case cases[] = {
      {50, 0.15f, 1, 12, 7},  // 7.5 truncated
      {5, 0.15f, 1, 12, 1},   // 0.75 truncates to 0, raised to the minimum
      {50, 0.15f, 8, 5, 5},   // designer overlap: the maximum wins
      {200, 0.5f, 1, 14, 14},
  };
  for (const Case& c : cases) {
    NPCUnitRegulator r;
    r.ratio = c.ratio;
    r.minAmount = c.minAmount;
    r.maxAmount = c.maxAmount;
    r.UpdateTargetAmount(c.maxPopulation);
    EXPECT_EQ(r.GetTargetAmount(), c.expected) << c.maxPopulation << " x " << c.ratio;
  }
}

TEST(NPCRegulatorTest, APendingEntityBlocksTheNextRequestAndItsArrivalOrCancelReleasesIt) {
  NPCUnitRegulator r;
  r.maxAmount = 10;
  r.maxPendingAmount = 1;
  EXPECT_FALSE(r.HasReachedMaxAmount());
  ++r.amount;
  ++r.pendingAmount;  // what a launched task counts
  EXPECT_TRUE(r.HasReachedMaxAmount());
  r.RemoveItem(nullptr);  // cancelled: one pending goes
  EXPECT_EQ(r.amount, 0);
  EXPECT_EQ(r.pendingAmount, 0);
  EXPECT_FALSE(r.HasReachedMaxAmount());
}

}  // namespace
}  // namespace rts
