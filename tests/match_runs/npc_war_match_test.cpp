// Whole matches with every slot run by an NPC controller: autoplay plays to the end and names a
// winner, the same way every time; a tournament game gives the slots to its two sides and
// credits the win to the side holding the winning slot.
#include <gtest/gtest.h>

#include "game/content_check.h"
#include "game/match_runner.h"
#include "game/tournament.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

class NPCWarMatchTest : public testing::ShippedContentTest {
 protected:
  static MatchReport Play(const MatchOptions& o) {
    MatchRunner runner(*content);
    EXPECT_TRUE(runner.Start(o));
    runner.RunToEnd();
    return runner.Report();
  }
};

// The proving ground is small and its player's side starts with an army: a short match.
TEST_F(NPCWarMatchTest, AnAutoplayMatchOnASmallMapEndsWithAWinnerAndOneHashPerSeed) {
  MatchOptions o;
  o.map = "proving_ground";
  o.autoplay = true;
  o.untilOver = true;
  o.check = true;
  o.seconds = 900;
  o.seed = 5;
  const MatchReport first = Play(o);
  EXPECT_EQ(first.gameState, "Over");
  EXPECT_EQ(first.winner, "Player");
  EXPECT_LT(first.gameSeconds, o.seconds);
  EXPECT_EQ(first.checkFailure, "");
  const MatchReport second = Play(o);
  EXPECT_EQ(second.stateHash, first.stateHash);
  EXPECT_EQ(second.gameSeconds, first.gameSeconds);
}

// Under autoplay the player's slot is one faction among others: its defeat ends nothing while
// two others still stand.
TEST_F(NPCWarMatchTest, UnderAutoplayThePlayersDefeatLeavesTheMatchRunning) {
  MatchOptions o;
  o.autoplay = true;
  o.seconds = 1;
  MatchRunner runner(*content);
  ASSERT_TRUE(runner.Start(o));
  runner.Frame();
  GameManager& gm = *GameManager::Instance;
  gm.OnFactionDefeated(GameManager::PlayerFactionID);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  gm.OnFactionDefeated(1);
  gm.OnFactionDefeated(2);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_EQ(runner.Report().winner, gm.Factions[3].Name);
}

// Once one side has no faction left the game is the other side's, however many of its own
// factions still fight each other; an empty slot belongs to neither side.
TEST_F(NPCWarMatchTest, AGameIsASidesOnceTheOtherSideHasNoFactionLeft) {
  MatchOptions o;
  o.seconds = 1;
  MatchRunner runner(*content);
  ASSERT_TRUE(runner.Start(o));
  runner.Frame();
  GameManager& gm = *GameManager::Instance;
  EXPECT_EQ(TournamentSideStanding(gm, "abab"), ' ');
  gm.Factions[1].Lost = true;
  EXPECT_EQ(TournamentSideStanding(gm, "abab"), ' ');
  gm.Factions[3].Lost = true;
  EXPECT_EQ(TournamentSideStanding(gm, "abab"), 'a');
  EXPECT_EQ(TournamentSideStanding(gm, "baba"), 'b');
  EXPECT_EQ(TournamentSideStanding(gm, "ba  "), 'b') << "slots 2 and 3 have no side";
  gm.Factions[0].Lost = gm.Factions[2].Lost = true;
  EXPECT_EQ(TournamentSideStanding(gm, "abab"), ' ');
}

TEST_F(NPCWarMatchTest, SlotsAlternateBetweenTheSidesAndAnOddLastSlotStaysEmpty) {
  EXPECT_EQ(TournamentSlotSides(4, 0), "abab");
  EXPECT_EQ(TournamentSlotSides(4, 1), "baba");
  EXPECT_EQ(TournamentSlotSides(3, 0), "ab ");
  EXPECT_EQ(TournamentSlotSides(3, 1), "ba ");
  EXPECT_EQ(TournamentSlotSides(1, 0), " ");
}

// The proving ground's first slot has the army, so whichever side holds it wins.
TEST_F(NPCWarMatchTest, ATournamentGameCreditsTheSideHoldingTheWinningSlot) {
  TournamentOptions o;
  o.map = "proving_ground";
  o.seconds = 900;
  // Normal, not Hard: Hard waits for more attack power than the proving ground's army has.
  o.sideA = "normal";
  o.sideB = "easy";
  const TournamentGame even = PlayTournamentGame(*content, o, 0);
  const TournamentGame odd = PlayTournamentGame(*content, o, 1);
  EXPECT_EQ(even.error, "");
  EXPECT_EQ(even.winner, 'a');
  EXPECT_EQ(odd.winner, 'b');
  EXPECT_EQ(even.seed, odd.seed);
  EXPECT_GT(even.armyA, 0);
  EXPECT_EQ(even.armyB, 0);
  o.sideB = "impossible";
  EXPECT_EQ(PlayTournamentGame(*content, o, 0).error, "there is no NPC controller 'npc_impossible'");
}

}  // namespace
}  // namespace rts
