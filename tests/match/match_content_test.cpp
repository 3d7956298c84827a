// A map scene and faction types loaded from content, through the game's type registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/content_check.h"
#include "game/match_report.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "match_fixture.h"
#include "platform/content/content.h"
#include "platform/scene_manager.h"
#include "platform/time.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The key the map uses for this type, "humans", matches both the file name it is loaded under and
// its Code. Its two limits come back in the first test as {"knight", 4, 0} and {"castle", 1, 0}.
const char* kHumans = R"({
  "kind": "asset", "type": "FactionTypeInfo", "Name": "Humans", "Code": "humans",
  "Limits": [{"Code": "knight", "MaxAmount": 4}, {"Code": "castle", "MaxAmount": 1}]
})";
// Has no Limits on purpose: the faction playing this type must end up with an empty list, not with
// the limits of the other slot.
const char* kOrcs =
    R"({"kind": "asset", "type": "FactionTypeInfo", "Name": "Orcs", "Code": "orcs"})";
// Scene objects refer to this template as "capital", the name of its file, not as the "Capital"
// given in its name field.
const char* kCapital = R"({"kind": "template", "name": "Capital"})";
// The player holds the second slot, so a player index of 1 can't be mistaken for a default of 0.
// The two colours use the two accepted forms, a hex string and a list of numbers. The bus and both
// capitals stand after the game manager, so references to them have to resolve whatever the order
// of the objects.
const char* kMap = R"({
  "kind": "scene",
  "objects": [
    {"name": "GameManager", "components": [{
      "type": "GameManager", "defeatCondition": "eliminateAll", "PeaceTime": 2,
      "randomPlayerFaction": false,
      "Factions": [
        {"Name": "Enemy", "TypeInfo": "orcs", "FactionColor": "#ff0000", "maxPopulation": 8,
         "CapitalBuilding": "EnemyCapital"},
        {"Name": "Player", "TypeInfo": "humans", "FactionColor": [0, 0, 1, 1], "playerControlled": true,
         "maxPopulation": 10, "CapitalBuilding": "PlayerCapital"}
      ]}]},
    {"name": "Events", "components": [{"type": "CustomEvents", "DebugEnabled": true}]},
    {"name": "EnemyCapital", "template": "capital", "position": [40, 0, 40]},
    {"name": "PlayerCapital", "template": "capital", "position": [-40, 0, -40]}
  ]
})";
// Holds neither a game manager nor an event bus, so once it has replaced a map both of their
// instance references must be empty.
const char* kMenu = R"({"kind": "scene", "objects": [{"name": "MainMenu"}]})";

// SceneManager is given a pointer to the content member, so it is shut down in TearDown, before
// the fixture's members are destroyed. That also runs after tests that never called Init.
class MatchContentTest : public testing::MatchFixture {
 protected:
  void TearDown() override { SceneManager::Shutdown(); }
  Content content;
};

TEST_F(MatchContentTest, AMapSceneWithTwoSlotsSetsUpAndCountsPeaceTimeDown) {
  ASSERT_TRUE(content.LoadTexts({{"content/factions/humans.json", kHumans},
                                 {"content/factions/orcs.json", kOrcs},
                                 {"content/buildings/capital.json", kCapital},
                                 {"content/maps/duel.json", kMap}},
                                GameTypes()))
      << ::testing::PrintToString(content.errors());
  SceneManager::Init(&content);
  ASSERT_TRUE(SceneManager::LoadSceneNow("duel"));
  Scene& match = *SceneManager::Current();

  // Loading the scene has already run the whole set-up, so the checks below need no tick first.
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->scene(), &match);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_EQ(GameManager::PlayerFactionID, 1);
  EXPECT_EQ(gm->GetDefeatCondition(), DefeatConditions::eliminateAll);
  ASSERT_EQ(gm->Factions.size(), 2u);
  // "#ff0000" carries no alpha; it is read as fully opaque.
  EXPECT_EQ(gm->Factions[0].FactionColor, (Color{1, 0, 0, 1}));
  // The slot's JSON gives no position: this is the one of the capital object placed in the scene.
  EXPECT_EQ(gm->Factions[1].CapitalPos, Vec3(-40, 0, -40));
  EXPECT_EQ(gm->Factions[1].CapitalBuilding.get(), match.Find("PlayerCapital"));
  EXPECT_EQ(gm->Events.get(), CustomEvents::instance.get());

  FactionManager* player = gm->Factions[1].FactionMgr.get();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player, GameManager::PlayerFactionMgr.value().get());
  // The third number isn't in the JSON and starts at 0 for each limit.
  EXPECT_EQ(player->Limits,
            (std::vector<FactionTypeInfo::FactionLimitsVars>{{"knight", 4, 0}, {"castle", 1, 0}}));
  EXPECT_THAT(gm->Factions[0].FactionMgr->Limits, IsEmpty());
  EXPECT_EQ(gm->Factions[0].TypeInfo->Name, "Orcs");

  // Two ticks of a quarter second take the 2 seconds of peace down to 1.5.
  SceneManager::Tick(0.25f);
  SceneManager::Tick(0.25f);
  EXPECT_FLOAT_EQ(gm->PeaceTime, 1.5f);
  // Ten more ticks are 2.5 seconds, longer than the 1.5 left, so the exact 0 below shows that the
  // countdown stops there and doesn't run on to -1.
  for (int i = 0; i < 10; ++i) SceneManager::Tick(0.25f);
  EXPECT_EQ(gm->PeaceTime, 0);
  EXPECT_FALSE(gm->InPeaceTime());
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(MatchContentTest, TheMatchReportTellsTheStateAndTheWinner) {
  ASSERT_TRUE(content.LoadTexts({{"content/factions/humans.json", kHumans},
                                 {"content/factions/orcs.json", kOrcs},
                                 {"content/buildings/capital.json", kCapital},
                                 {"content/maps/duel.json", kMap}},
                                GameTypes()));
  SceneManager::Init(&content);
  ASSERT_TRUE(SceneManager::LoadSceneNow("duel"));
  MatchReport running;
  FillMatchReport(*SceneManager::Current(), running);
  EXPECT_EQ(running.gameState, "Running");
  EXPECT_EQ(running.winner, "");
  ASSERT_EQ(running.factions.size(), 2u);
  EXPECT_EQ(running.factions[1].name, "Player");
  EXPECT_EQ(running.factions[1].maxPopulation, 10);
  EXPECT_FALSE(MatchIsOver());

  // With two slots, the defeat of slot 0 leaves only slot 1, which ends the match and makes
  // "Player" the winner.
  GameManager::Instance->OnFactionDefeated(0);
  MatchReport over;
  FillMatchReport(*SceneManager::Current(), over);
  EXPECT_EQ(over.gameState, "Over");
  EXPECT_EQ(over.winner, "Player");
  EXPECT_TRUE(over.factions[0].lost);
  EXPECT_TRUE(MatchIsOver());

  // The finished match is still loaded here, so "None" shows that the report goes by the scene
  // passed in, not by the global game manager.
  MatchReport none;
  FillMatchReport(Scene("Empty"), none);
  EXPECT_EQ(none.gameState, "None");
}

TEST_F(MatchContentTest, LeavingTheGameLoadsTheMainMenu) {
  ASSERT_TRUE(content.LoadTexts({{"content/factions/humans.json", kHumans},
                                 {"content/factions/orcs.json", kOrcs},
                                 {"content/buildings/capital.json", kCapital},
                                 {"content/maps/duel.json", kMap},
                                 {"content/menus/Menu.json", kMenu}},
                                GameTypes()))
      << ::testing::PrintToString(content.errors());
  SceneManager::Init(&content);
  ASSERT_TRUE(SceneManager::LoadSceneNow("duel"));
  GameManager::Instance->OnFactionDefeated(0);  // the match is over and frozen
  ASSERT_EQ(Time::timeScale, 0);
  GameManager::Instance->LeaveGame();
  // Time is frozen at scale 0 by now, yet one tick must be enough for the menu to be in place.
  SceneManager::Tick(1.0f / 30);
  // A scene goes by the name of its file, here "Menu"; "MainMenu" is just the object in it.
  EXPECT_EQ(SceneManager::CurrentName(), "Menu");
  EXPECT_FALSE(GameManager::Instance);
  EXPECT_FALSE(CustomEvents::instance);
}

TEST_F(MatchContentTest, AMapWithoutACapitalOrWithNegativePeaceTimeIsRefused) {
  const char* map = R"({
    "kind": "scene",
    "objects": [{"name": "GameManager", "components": [{
      "type": "GameManager", "PeaceTime": -5,
      "Factions": [{"Name": "P", "playerControlled": true}]}]}]
  })";
  EXPECT_FALSE(content.LoadTexts({{"content/maps/broken.json", map}}, GameTypes()));
  // Both mistakes come out of a single load, in this order: the first doesn't stop the checking of
  // the rest. Indices in the paths count from 0.
  EXPECT_EQ(content.errors(),
            (std::vector<std::string>{
                "content/maps/broken.json: /objects/0/components/0/PeaceTime: expected a number of "
                "0 or more, got -5",
                "content/maps/broken.json: /objects/0/components/0/Factions/0/CapitalBuilding: "
                "expected the path of the slot's capital building placed in the scene"}));
}

TEST_F(MatchContentTest, BadFactionTypeFieldsAreReportedWithFileAndField) {
  EXPECT_FALSE(content.LoadTexts(
      {{"content/factions/dwarves.json",
        R"({"kind": "asset", "type": "FactionTypeInfo", "extraBuildings": [null]})"}},
      GameTypes()));
  EXPECT_EQ(content.errors(),
            (std::vector<std::string>{"content/factions/dwarves.json: /extraBuildings/0: expected "
                                      "the name of a building template"}));

  // A fresh Content keeps the error of the dwarves file out of the count below.
  Content more;
  EXPECT_FALSE(more.LoadTexts(
      {{"content/factions/elves.json",
        R"({"kind": "asset", "type": "FactionTypeInfo", "Limits": [{"Code": "archer", "MaxAmount": "many"}],
            "capitalBuilding": "nowhere"})"}},
      GameTypes()));
  ASSERT_EQ(more.errors().size(), 2u) << ::testing::PrintToString(more.errors());
  EXPECT_THAT(more.errors()[0], ::testing::HasSubstr("content/factions/elves.json"));
  // The two messages are joined before the search, so either may come first.
  EXPECT_THAT(more.errors()[0] + more.errors()[1],
              ::testing::AllOf(::testing::HasSubstr("/Limits/0/MaxAmount"),
                               ::testing::HasSubstr("/capitalBuilding")));
}

}  // namespace
}  // namespace rts
