// The shipped menus from the main menu into a match and back, headless: the scenes load each
// other by name and the setup reaches the match's slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entities/faction_entity.h"
#include "game/content_check.h"
#include "game/game_types.h"
#include "game/match_runner.h"
#include "match/game_manager.h"
#include "match/single_player_manager.h"
#include "menu/faction_ui_info.h"
#include "menu/main_menu.h"
#include "menu/map_catalog.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui.h"

namespace rts {
namespace {

using ::testing::IsEmpty;

class MenuFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    content = LoadGameContent(std::string(RTS_SOURCE_DIR) + "/content").release();
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  }

  /// Frames until the current scene is `name` (at most a few).
  bool FramesUntil(MatchRunner& runner, const std::string& name) {
    for (int i = 0; i < 3 && SceneManager::CurrentName() != name; ++i) runner.Frame();
    return SceneManager::CurrentName() == name;
  }
  template <class T>
  T& Widget(const std::string& name) {
    for (T* w : SceneManager::Current()->FindObjectsOfType<T>())
      if (w->gameObject().name() == name) return *w;
    ADD_FAILURE() << "no " << T::kTypeName << " named " << name;
    return *SceneManager::Current()->FindObjectsOfType<T>().front();
  }

  static Content* content;
  LogCapture log;
};
Content* MenuFlowTest::content = nullptr;

TEST_F(MenuFlowTest, ASetUpMatchHasExactlyTheChosenSlotsAndLeavingReturnsToTheMenu) {
  MatchRunner runner(*content);
  MatchOptions options;
  options.map = "Menu";
  ASSERT_TRUE(runner.Start(options));
  runner.Frame();
  ASSERT_TRUE(Widget<Button>("Single Player").Click());
  ASSERT_TRUE(FramesUntil(runner, "SinglePlayer"));

  SinglePlayerManager* setup = SinglePlayerManager::instance.get();
  ASSERT_TRUE(setup);
  ASSERT_EQ(setup->Maps.size(), 3u);
  EXPECT_EQ(setup->Maps[setup->CurrentMapID].MapScene, "green_valley");
  Widget<Button>("Add Faction").Click();
  ASSERT_EQ(setup->Factions.size(), 3u);
  const char* names[] = {"Alice", "Bob", "Carol"};
  for (int i = 0; i < 3; ++i) {
    FactionUIInfo& row = *setup->Factions[i].FactionUI.get();
    row.FactionNameInput->Submit(names[i]);
    for (int step = 0; step < i; ++step) {
      row.ColorButton->Click();
      row.npcManagerMenu->Select(row.npcManagerMenu->value() + 1);
    }
  }
  setup->Factions[2].FactionUI->PopulationInput->Submit("12");
  Widget<Button>("Start").Click();
  ASSERT_TRUE(FramesUntil(runner, "green_valley"));

  GameManager* gm = GameManager::Instance.get();
  ASSERT_TRUE(gm);
  EXPECT_FALSE(SinglePlayerManager::instance);
  ASSERT_EQ(gm->Factions.size(), 3u);
  const Color blue{32 / 255.f, 96 / 255.f, 1, 1};
  const Color green{48 / 255.f, 176 / 255.f, 64 / 255.f, 1};
  EXPECT_EQ(gm->Factions[0].Name, "Alice");
  EXPECT_TRUE(gm->Factions[0].playerControlled);
  EXPECT_EQ(gm->Factions[0].FactionColor, blue);
  EXPECT_EQ(gm->Factions[1].Name, "Bob");
  EXPECT_EQ(gm->Factions[1].FactionColor, blue);
  EXPECT_EQ(gm->Factions[1].npcMgr->name(), "npc_normal");
  EXPECT_EQ(gm->Factions[2].Name, "Carol");
  EXPECT_EQ(gm->Factions[2].FactionColor, green);
  EXPECT_EQ(gm->Factions[2].npcMgr->name(), "npc_hard");
  EXPECT_EQ(GameManager::PlayerFactionID, 0);
  // The capital adds its own room on top of the chosen starting population.
  const int capitalRoom = gm->Factions[0].maxPopulation - 5;
  EXPECT_EQ(gm->Factions[2].maxPopulation, 12 + capitalRoom);
  // Nothing of the fourth slot is left on the map.
  for (const FactionEntity* e : SceneManager::Current()->FindObjectsOfType<FactionEntity>(true))
    EXPECT_TRUE(e->IsFree() || e->FactionID() < 3) << e->gameObject().name();
  runner.Frame();
  EXPECT_THAT(log.Errors(), IsEmpty());

  gm->LeaveGame();
  ASSERT_TRUE(FramesUntil(runner, "Menu"));
  Widget<Button>("Single Player").Click();
  ASSERT_TRUE(FramesUntil(runner, "SinglePlayer"));
  ASSERT_TRUE(SinglePlayerManager::instance);
  EXPECT_EQ(SinglePlayerManager::instance->Factions[0].FactionName, "Faction 0");
  Widget<Button>("Start").Click();
  ASSERT_TRUE(FramesUntil(runner, "green_valley"));
  ASSERT_TRUE(GameManager::Instance);
  EXPECT_EQ(GameManager::Instance->Factions.size(), 2u);
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(MenuFlowTest, BackFromTheSetupMenuDropsTheSetupAndTheMainMenuAsksToQuit) {
  MatchRunner runner(*content);
  MatchOptions options;
  options.map = "SinglePlayer";
  ASSERT_TRUE(runner.Start(options));
  Ref<SinglePlayerManager> setup = SinglePlayerManager::instance;
  ASSERT_TRUE(setup);
  Widget<Button>("Back").Click();
  ASSERT_TRUE(FramesUntil(runner, "Menu"));
  EXPECT_FALSE(setup);
  EXPECT_FALSE(SinglePlayerManager::instance);
  // The main menu lists every map with its faction count and description.
  const Text& list = Widget<Text>("Text");
  EXPECT_THAT(list.text, ::testing::HasSubstr("Green Valley</b>  (2 to 4 factions)"));
  EXPECT_THAT(list.text, ::testing::HasSubstr("Twin Isles</b>  (2 factions)"));

  MainMenu::ClearQuitRequest();
  Widget<Button>("Quit").Click();
  EXPECT_TRUE(MainMenu::QuitRequested());
  MainMenu::ClearQuitRequest();
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(MenuFlowTest, EveryOfferedMapHasASlotForEachFactionItCanBeSetUpWith) {
  const auto lists = content->All<MapCatalog>();
  ASSERT_EQ(lists.size(), 1u);
  for (const SinglePlayerManager::MapsVars& map : lists.front()->Maps) {
    MatchRunner runner(*content);
    MatchOptions options;
    options.map = map.MapScene;
    ASSERT_TRUE(runner.Start(options)) << map.MapScene;
    ASSERT_TRUE(GameManager::Instance) << map.MapScene;
    EXPECT_GE(static_cast<int>(GameManager::Instance->Factions.size()), map.MaxFactions)
        << map.MapScene;
    EXPECT_FALSE(map.FactionTypes.empty()) << map.MapScene;
  }
}

TEST(MenuContentTest, AMapListNamingNoSceneIsAContentError) {
  const char* maps = R"({"kind": "asset", "type": "MapCatalog", "Maps": [
    {"MapScene": "atlantis", "MaxFactions": 2}]})";
  Content content;
  ASSERT_TRUE(content.LoadTexts({{"content/menus/maps.json", maps}}, GameTypes()));
  CheckMapLists(content);
  EXPECT_THAT(content.errors(),
              ::testing::ElementsAre("content/menus/maps.json: /Maps/0/MapScene: expected the "
                                     "name of a scene, got \"atlantis\""));
}

TEST(MenuContentTest, ABrokenMapListNamesTheFileAndTheField) {
  const char* maps = R"({"kind": "asset", "type": "MapCatalog", "Maps": [
    {"MapScene": "", "MaxFactions": 4},
    {"MapScene": "duel", "MaxFactions": 1, "FactionTypes": ["elves"]}]})";
  Content content;
  EXPECT_FALSE(content.LoadTexts({{"content/menus/maps.json", maps}}, GameTypes()));
  EXPECT_THAT(content.errors(),
              ::testing::IsSupersetOf(
                  {"content/menus/maps.json: /Maps/0/MapScene: expected the name of a map scene",
                   "content/menus/maps.json: /Maps/1/MaxFactions: expected at least 2 (a map "
                   "needs the player and an opponent), got 1"}));
  EXPECT_THAT(::testing::PrintToString(content.errors()), ::testing::HasSubstr("/Maps/1/FactionTypes/0"));
}

}  // namespace
}  // namespace rts
