#include "client/match_cues.h"

#include <gtest/gtest.h>

#include "match/game_manager.h"
#include "platform/scene.h"
#include "ui/ui_manager.h"

namespace rts::client {
namespace {

using Cues = std::vector<std::string>;

// The cues follow the match's course frame by frame: a new message chimes, the end sounds once
// as a win or a loss for the local player, and a scene first seen already over (a resumed match)
// or with a message up stays quiet.
TEST(MatchCues, EndAndMessagesSoundOnceAsTheyHappen) {
  GameObject services("Services");
  GameManager& gm = services.AddComponent<GameManager>();
  UIManager& ui = services.AddComponent<UIManager>();
  ASSERT_TRUE(GameManager::Instance.Claim(gm));
  ASSERT_TRUE(UIManager::instance.Claim(ui));
  gm.Factions.resize(2);
  GameManager::PlayerFactionID = 0;
  Scene first, second;

  MatchCues cues;
  GameManager::GameState = GameStates::Running;
  ui.PlayerMessageTimer = 2;
  EXPECT_EQ(cues.After(&first), Cues{});  // the message was up before we looked
  ui.PlayerMessageTimer = 1.5f;
  EXPECT_EQ(cues.After(&first), Cues{});  // it runs down
  ui.PlayerMessageTimer = 3;
  EXPECT_EQ(cues.After(&first), Cues{MatchCues::kMessage});  // a new one replaces it
  GameManager::GameState = GameStates::Over;
  EXPECT_EQ(cues.After(&first), Cues{MatchCues::kVictory});
  EXPECT_EQ(cues.After(&first), Cues{});  // once

  // The next match starts over; this time the player's faction is the one that fell, with the
  // news of it on the message line in the same frame.
  GameManager::GameState = GameStates::Running;
  EXPECT_EQ(cues.After(&second), Cues{});
  gm.Factions[0].Lost = true;
  GameManager::GameState = GameStates::Over;
  ui.PlayerMessageTimer = 3.5f;
  EXPECT_EQ(cues.After(&second), (Cues{MatchCues::kMessage, MatchCues::kDefeat}));

  // A match resumed after its end, and no match at all, play nothing.
  EXPECT_EQ(cues.After(&first), Cues{});
  EXPECT_EQ(cues.After(nullptr), Cues{});

  GameManager::GameState = GameStates::Running;
  GameManager::PlayerFactionID = -1;
  GameManager::Instance.Release(gm);
  UIManager::instance.Release(ui);
}

}  // namespace
}  // namespace rts::client
