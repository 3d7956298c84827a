#include "match/faction_manager.h"

#include <gtest/gtest.h>

#include "match_fixture.h"

namespace rts {
namespace {

class FactionManagerTest : public testing::MatchFixture {
 protected:
  FactionManager& Manager(std::vector<FactionTypeInfo::FactionLimitsVars> limits) {
    auto& fm = scene->CreateObject("Faction").AddComponent<FactionManager>();
    fm.Limits = std::move(limits);
    return fm;
  }
};

TEST_F(FactionManagerTest, WithoutLimitsNothingIsLimited) {
  FactionManager& fm = Manager({});
  EXPECT_FALSE(fm.HasReachedLimit("knight"));
  fm.UpdateLimitsList("knight", true);
  EXPECT_TRUE(fm.Limits.empty());
}

TEST_F(FactionManagerTest, LimitsMatchTheFirstEntryOfTheExactCode) {
  FactionManager& fm = Manager({{"knight", 2, 0}, {"Knight", 0, 0}, {"knight", 0, 0}});
  // The later "knight" entry, already at its maximum, is never consulted.
  EXPECT_FALSE(fm.HasReachedLimit("knight"));
  fm.UpdateLimitsList("knight", true);
  fm.UpdateLimitsList("knight", true);
  EXPECT_TRUE(fm.HasReachedLimit("knight"));
  EXPECT_EQ(fm.Limits[0].CurrentAmount, 2);
  EXPECT_EQ(fm.Limits[2].CurrentAmount, 0);
  // Codes are case-sensitive, and MaxAmount 0 is reached from the start.
  EXPECT_TRUE(fm.HasReachedLimit("Knight"));
  EXPECT_FALSE(fm.HasReachedLimit("archer"));
}

TEST_F(FactionManagerTest, LimitCountsAreNotClamped) {
  FactionManager& fm = Manager({{"tower", 1, 0}});
  fm.UpdateLimitsList("tower", false);
  fm.UpdateLimitsList("tower", false);
  EXPECT_EQ(fm.Limits[0].CurrentAmount, -2);
  EXPECT_FALSE(fm.HasReachedLimit("tower"));
  fm.UpdateLimitsList("wall", false);  // no entry: nothing changes
  EXPECT_EQ(fm.Limits[0].CurrentAmount, -2);
  for (int i = 0; i < 4; ++i) fm.UpdateLimitsList("tower", true);
  EXPECT_EQ(fm.Limits[0].CurrentAmount, 2);
  EXPECT_TRUE(fm.HasReachedLimit("tower"));
}

TEST_F(FactionManagerTest, AFreshLimitRecordLimitsItsPlaceholderCodeToOne) {
  FactionTypeInfo::FactionLimitsVars limit;
  EXPECT_EQ(limit.Code, "unit/building code");
  EXPECT_EQ(limit.MaxAmount, 1);
  EXPECT_EQ(limit.CurrentAmount, 0);
  FactionManager& fm = Manager({limit});
  EXPECT_FALSE(fm.HasReachedLimit("unit/building code"));
  fm.UpdateLimitsList("unit/building code", true);
  EXPECT_TRUE(fm.HasReachedLimit("unit/building code"));
}

TEST_F(FactionManagerTest, WithoutAGameManagerDefeatIsNotChecked) {
  FactionManager& fm = Manager({});
  EXPECT_FALSE(fm.GameMgr);
  fm.CheckFactionDefeat();  // must not reach for a missing game manager
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace rts
