// NPC factions on the shipped map over twenty game minutes: their books hold every second, and
// each difficulty builds up as much as it should.
#include <gtest/gtest.h>

#include <map>

#include "game/content_check.h"
#include "game/match_runner.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

class GreenValleyNPCTest : public testing::ShippedContentTest {
 protected:
  /// `peaceful`: peace time lasts the whole match, so that what is compared is the build-up
  /// alone, not how the wars went.
  static MatchReport Play(const MatchOptions& o, bool peaceful = false) {
    MatchRunner runner(*content);
    EXPECT_TRUE(runner.Start(o));
    if (peaceful) GameManager::Instance->PeaceTime = static_cast<float>(o.seconds) + 1;
    runner.RunToEnd();
    return runner.Report();
  }
  static int Kinds(const std::vector<std::pair<std::string, int>>& byCode) {
    return static_cast<int>(byCode.size());
  }
  static int Gathered(const NPCFactionReport& npc) {
    int total = 0;
    for (const auto& [name, n] : npc.gathered) total += n;
    return total;
  }
};

TEST_F(GreenValleyNPCTest, EveryNormalNPCBuildsUpInTwentyMinutesWithItsBooksInOrder) {
#ifdef RTS_SANITIZED
  GTEST_SKIP() << "whole 20-minute matches run in the release build only";
#endif
  MatchOptions o;
  o.seconds = 1200;
  o.check = true;
  // Without war: attacks now finish what they start, so a Normal NPC can be out of the match by
  // minute twenty. The books under war are held by the whole autoplay matches (`--check`).
  const MatchReport r = Play(o, true);
  EXPECT_EQ(r.checkFailure, "");
  EXPECT_GE(r.gameSeconds, 1200);
  ASSERT_EQ(r.factions.size(), 4u);
  for (std::size_t i = 1; i < r.factions.size(); ++i) {
    const FactionReport& f = r.factions[i];
    ASSERT_TRUE(f.hasNPC) << f.name;
    EXPECT_EQ(f.npc.level, "Normal");
    EXPECT_GE(f.units, 20) << f.name;
    EXPECT_GE(f.buildings, 6) << f.name;
    EXPECT_GE(Kinds(f.npc.buildingsByCode), 3) << f.name;
    int centres = 0;
    for (const auto& [code, n] : f.npc.buildingsByCode)
      if (code == "capital" || code == "outpost") centres += n;
    EXPECT_GE(centres, 2) << f.name << " has no second centre";
    int types = 0;
    for (const auto& [name, n] : f.npc.gathered) types += n > 0 ? 1 : 0;
    EXPECT_GE(types, 3) << f.name;
    EXPECT_GE(f.npc.territoryRatio, 0.1) << f.name << " stopped below its minimum share";
  }
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The player's corner is laid out as the others: with --autoplay each level plays it.
TEST_F(GreenValleyNPCTest, EasyBuildsClearlyLessAndHardClearlyMoreThanNormal) {
#ifdef RTS_SANITIZED
  GTEST_SKIP() << "whole 20-minute matches run in the release build only";
#endif
  std::map<std::string, FactionReport> by;
  for (const char* level : {"easy", "normal", "hard"}) {
    MatchOptions o;
    o.seconds = 1200;
    o.check = true;
    o.autoplay = true;
    o.autoplayLevel = level;
    const MatchReport r = Play(o, true);
    EXPECT_EQ(r.checkFailure, "") << level;
    ASSERT_TRUE(r.factions[0].hasNPC) << level;
    by[level] = r.factions[0];
  }
  EXPECT_EQ(by["easy"].npc.level, "Easy");
  EXPECT_EQ(by["hard"].npc.level, "Hard");
  // "Clearly": at least a fifth apart in units, and apart in buildings.
  EXPECT_LT(by["easy"].units * 5, by["normal"].units * 4);
  EXPECT_GT(by["hard"].units * 4, by["normal"].units * 5);
  EXPECT_LT(by["easy"].buildings, by["normal"].buildings);
  EXPECT_GT(by["hard"].buildings, by["normal"].buildings);
}

}  // namespace
}  // namespace rts
