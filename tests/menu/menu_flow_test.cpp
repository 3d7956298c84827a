// The shipped menus from the main menu into a match and back, headless: the scenes load each
// other by name and the setup reaches the match's slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "entities/building.h"
#include "entities/faction_entity.h"
#include "game/content_check.h"
#include "game/game_types.h"
#include "game/match_runner.h"
#include "game/replay.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "match/single_player_manager.h"
#include "menu/faction_ui_info.h"
#include "menu/main_menu.h"
#include "menu/map_catalog.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/player_input.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui.h"
#include "support/phone_screens.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

using ::testing::IsEmpty;

// Drives the shipped scenes through a MatchRunner with no window: a test starts on a menu or map,
// works widgets found by name, runs frames until the expected scene is current, then reads the
// managers of that scene. SinglePlayerManager holds the choices while the setup menu is up, and
// GameManager holds the slots once the match has loaded. The scene, the screen, the managers'
// instances and the main menu's requests are all static state shared by the tests. A test that
// changes the screen, the Continue offer or the quit request must therefore put it back, here in
// TearDown or at its own end.
class MenuFlowTest : public testing::ShippedContentTest {
 protected:
  void TearDown() override {
    // A test that played on another screen leaves the desktop's behind.
    Screen::dpi = 0;
    Screen::safeInsets = {0, 0, 0, 0};
    Canvas::SetScreenSize({1280, 720});
    Screen::SetResolution(1280, 720);
  }
  /// Frames until the current scene is `name` (at most a few).
  bool FramesUntil(MatchRunner& runner, const std::string& name) {
    // Runs no frame when the scene is already current and stops on the first frame that reaches
    // it. The replay test relies on this when it expects a frame count of 0 straight after the map
    // appears.
    for (int i = 0; i < 3 && SceneManager::CurrentName() != name; ++i) runner.Frame();
    return SceneManager::CurrentName() == name;
  }
  // Finds the first T with that name. It returns a reference, so a missing name can't come back as
  // null: the failure is recorded and the first T of the scene stands in, which lets the test run
  // on to its end. The scene must hold at least one T for that.
  template <class T>
  T& Widget(const std::string& name) {
    for (T* w : SceneManager::Current()->FindObjectsOfType<T>())
      if (w->gameObject().name() == name) return *w;
    ADD_FAILURE() << "no " << T::kTypeName << " named " << name;
    return *SceneManager::Current()->FindObjectsOfType<T>().front();
  }
  /// From the main menu into the setup menu as a player goes: its manager, or null (with the
  /// failure reported) when a step did not happen.
  SinglePlayerManager* OpenSetup(MatchRunner& runner) {
    MatchOptions options;
    options.map = "Menu";
    if (!runner.Start(options)) {
      ADD_FAILURE() << "the main menu does not start";
      return nullptr;
    }
    runner.Frame();
    // The click comes first, so a button that refuses it fails at once without waiting for a scene
    // that was never asked for.
    if (!Widget<Button>("Single Player").Click() || !FramesUntil(runner, "SinglePlayer")) {
      ADD_FAILURE() << "Single Player does not open the setup menu";
      return nullptr;
    }
    // The pointer is good only while the setup scene is loaded. Starting the match or going back
    // ends the manager, so callers must finish with it before then.
    return SinglePlayerManager::instance.get();
  }
};

TEST_F(MenuFlowTest, ASetUpMatchHasExactlyTheChosenSlotsAndLeavingReturnsToTheMenu) {
  MatchRunner runner(*content);
  SinglePlayerManager* setup = OpenSetup(runner);
  ASSERT_TRUE(setup);
  ASSERT_EQ(setup->Maps.size(), 4u);
  EXPECT_EQ(setup->Maps[setup->CurrentMapID].MapScene, "green_valley");
  Widget<Button>("Add Faction").Click();
  // The menu opens with two factions, so one press makes three.
  ASSERT_EQ(setup->Factions.size(), 3u);
  const char* names[] = {"Alice", "Bob", "Carol"};
  for (int i = 0; i < 3; ++i) {
    FactionUIInfo& row = *setup->Factions[i].FactionUI.get();
    row.FactionNameInput->Submit(names[i]);
    // Row i takes i steps from where it opened: Alice's row none, Bob's one, Carol's two. One step
    // takes the opponent to npc_normal and two take it to npc_hard, so a choice that landed in the
    // wrong slot would show.
    for (int step = 0; step < i; ++step) {
      row.ColorButton->Click();
      row.npcManagerMenu->Select(row.npcManagerMenu->value() + 1);
    }
  }
  // Only Carol's population is typed in. The other rows keep theirs, which gives the later check a
  // slot to compare against.
  setup->Factions[2].FactionUI->PopulationInput->Submit("12");
  Widget<Button>("Start").Click();
  ASSERT_TRUE(FramesUntil(runner, "green_valley"));

  GameManager* gm = GameManager::Instance.get();
  ASSERT_TRUE(gm);
  // The setup manager must be gone once its choices have been handed over, or it would still be
  // there for the next visit to the menus.
  EXPECT_FALSE(SinglePlayerManager::instance);
  ASSERT_EQ(gm->Factions.size(), 3u);
  const Color blue{32 / 255.f, 96 / 255.f, 1, 1};
  const Color green{48 / 255.f, 176 / 255.f, 64 / 255.f, 1};
  EXPECT_EQ(gm->Factions[0].Name, "Alice");
  EXPECT_TRUE(gm->Factions[0].playerControlled);
  EXPECT_EQ(gm->Factions[0].FactionColor, blue);
  EXPECT_EQ(gm->Factions[1].Name, "Bob");
  // Alice and Bob both end on blue: two slots may share a colour, and the match takes it as
  // chosen.
  EXPECT_EQ(gm->Factions[1].FactionColor, blue);
  EXPECT_EQ(gm->Factions[1].npcMgr->name(), "npc_normal");
  EXPECT_EQ(gm->Factions[2].Name, "Carol");
  EXPECT_EQ(gm->Factions[2].FactionColor, green);
  EXPECT_EQ(gm->Factions[2].npcMgr->name(), "npc_hard");
  EXPECT_EQ(GameManager::PlayerFactionID, 0);
  // The capital adds its own room on top of the chosen starting population.
  const int capitalRoom = gm->Factions[0].maxPopulation - 5;
  // Alice's slot started with 5, so what is left of its maximum is the capital's share. If that
  // maximum were 15, the room would be 10 and Carol's slot would have to show 22.
  EXPECT_EQ(gm->Factions[2].maxPopulation, 12 + capitalRoom);
  // Nothing of the fourth slot is left on the map.
  for (const FactionEntity* e : SceneManager::Current()->FindObjectsOfType<FactionEntity>(true))
    EXPECT_TRUE(e->IsFree() || e->FactionID() < 3) << e->gameObject().name();
  // One frame of play, so that the log check covers the running match as well as its loading.
  runner.Frame();
  EXPECT_THAT(log.Errors(), IsEmpty());

  gm->LeaveGame();
  ASSERT_TRUE(FramesUntil(runner, "Menu"));
  Widget<Button>("Single Player").Click();
  ASSERT_TRUE(FramesUntil(runner, "SinglePlayer"));
  ASSERT_TRUE(SinglePlayerManager::instance);
  // Slot 0 was named Alice on the first visit; the default name shows that the second visit starts
  // from a new setup.
  EXPECT_EQ(SinglePlayerManager::instance->Factions[0].FactionName, "Faction 0");
  Widget<Button>("Start").Click();
  ASSERT_TRUE(FramesUntil(runner, "green_valley"));
  ASSERT_TRUE(GameManager::Instance);
  // Two slots again, the menu's own number, so neither the added faction nor the earlier match's
  // slots carried over.
  EXPECT_EQ(GameManager::Instance->Factions.size(), 2u);
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(MenuFlowTest, AMatchSetUpInTheMenusIsRecordedFromItsMapAndReplaysToItsHashes) {
  MatchRunner runner(*content);
  MatchOptions options;
  options.map = "Menu";
  options.seed = 7;
  ASSERT_TRUE(runner.Start(options));
  // Recording is asked for while the menu is still up. The record itself must begin with the
  // match, which the frame count, map and setup below confirm.
  runner.StartRecording("c0ffee");
  for (int i = 0; i < 20; ++i) runner.Frame();  // menu frames are no part of the match
  Widget<Button>("Single Player").Click();
  ASSERT_TRUE(FramesUntil(runner, "SinglePlayer"));
  Widget<Button>("Add Faction").Click();
  SinglePlayerManager& setup = *SinglePlayerManager::instance.get();
  setup.Factions[0].FactionUI->FactionNameInput->Submit("Alice");
  FactionUIInfo& third = *setup.Factions[2].FactionUI.get();
  third.npcManagerMenu->Select(2);
  third.ColorButton->Click();
  Widget<Button>("Start").Click();
  ASSERT_TRUE(FramesUntil(runner, "green_valley"));
  // The count starts again with the map: the menu frames run so far, more than 20, are not in it.
  EXPECT_EQ(runner.frames(), 0);
  // Long enough to pass frame 300, where the one kept hash falls, and to leave 20 frames after it
  // that only the closing hash covers.
  for (int i = 0; i < 320; ++i) runner.Frame();
  const Replay record = runner.Recorded();

  EXPECT_EQ(record.contentHash, "c0ffee");
  EXPECT_EQ(record.options.map, "green_valley");
  EXPECT_EQ(record.options.seed, 7u);
  EXPECT_EQ(record.frameCount(), 320);
  ASSERT_EQ(record.hashes.size(), 1u);
  EXPECT_EQ(record.hashes[0].first, 300);
  // This is the recorded match's manager. It must not be used once the second runner starts, since
  // from then on the static instance is the replay's.
  const GameManager& gm = *GameManager::Instance.get();
  ASSERT_EQ(record.options.setup.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const FactionChoice& c = record.options.setup[i];
    EXPECT_EQ(c.name, gm.Factions[i].Name);
    EXPECT_EQ(c.color, gm.Factions[i].FactionColor);
    // Slot 0 is the player's and the other two are run by the computer.
    EXPECT_EQ(c.playerControlled, i == 0);
    EXPECT_EQ(c.type, "settlers");
  }
  EXPECT_EQ(record.options.setup[0].name, "Alice");
  EXPECT_EQ(record.options.setup[2].npc, "npc_hard");

  // Through the file and into a new run: the same slots, every kept hash and the last one.
  Replay read;
  std::string error;
  ASSERT_TRUE(ParseReplay(WriteReplay(record), "r", read, error)) << error;
  // Compares the whole setup after a trip through the written text, so a field lost in writing or
  // parsing shows up here before it could make the replay diverge.
  EXPECT_EQ(read.options.setup, record.options.setup);
  MatchRunner again(*content);
  ReplayCheck check;
  ASSERT_TRUE(RunReplay(again, read, false, check));
  EXPECT_FALSE(check.diverged) << "frame " << check.frame;
  // Frame 320 has no kept hash of its own in the list, so agreeing up to it means the end of the
  // run was compared too.
  EXPECT_EQ(check.lastAgreeingFrame, 320);
  ASSERT_TRUE(GameManager::Instance);
  EXPECT_EQ(GameManager::Instance->Factions.size(), 3u);
  EXPECT_EQ(GameManager::Instance->Factions[2].npcMgr->name(), "npc_hard");
  EXPECT_FALSE(SinglePlayerManager::instance);
  // Searches inactive objects as well. The replay builds its slots from the recorded options, so
  // it must load the map without any setup manager, even a dormant one.
  EXPECT_FALSE(SceneManager::Current()->FindObjectOfType<SinglePlayerManager>(true));

  // Leaving for the menu ends the record: the menus have no match to keep.
  GameManager::Instance->LeaveGame();
  ASSERT_TRUE(FramesUntil(again, "Menu"));
  EXPECT_FALSE(again.recording());
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(MenuFlowTest, TheMainMenuOffersContinueOnlyWithASavedMatch) {
  for (const bool offered : {false, true}) {
    MainMenu::OfferContinue(offered);
    MatchRunner runner(*content);
    MatchOptions options;
    options.map = "Menu";
    ASSERT_TRUE(runner.Start(options));
    runner.Frame();
    const GameObject* button = nullptr;
    // Includes inactive objects, because without a saved match the button is still in the scene
    // but hidden, and a plain search could not tell hidden from absent.
    for (const Button* b : SceneManager::Current()->FindObjectsOfType<Button>(true))
      if (b->gameObject().name() == "Continue") button = &b->gameObject();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->activeInHierarchy(), offered);
    // Without a save, even a call that reaches the menu asks for nothing.
    SceneManager::Current()->FindObjectOfType<MainMenu>()->Continue();
    // Taking the request also clears it: with an offer the first call gives true and the second
    // false, so one press can't continue twice.
    EXPECT_EQ(MainMenu::TakeContinueRequest(), offered);
    EXPECT_FALSE(MainMenu::TakeContinueRequest());
  }
  // The last round left the offer on, and being static it would show the button in later tests.
  MainMenu::OfferContinue(false);
}

TEST_F(MenuFlowTest, BackFromTheSetupMenuDropsTheSetupAndTheMainMenuAsksToQuit) {
  MatchRunner runner(*content);
  MatchOptions options;
  options.map = "SinglePlayer";
  ASSERT_TRUE(runner.Start(options));
  // A reference of the test's own, so that the check after Back sees whether the manager object
  // itself is gone, not just whether the static instance was reset.
  Ref<SinglePlayerManager> setup = SinglePlayerManager::instance;
  ASSERT_TRUE(setup);
  Widget<Button>("Back").Click();
  ASSERT_TRUE(FramesUntil(runner, "Menu"));
  EXPECT_FALSE(setup);
  EXPECT_FALSE(SinglePlayerManager::instance);
  // The main menu lists every map with its faction count and description.
  const Text& list = Widget<Text>("Text");
  EXPECT_THAT(list.text, ::testing::HasSubstr("Green Valley</b>  (2 to 4 factions)"));
  // A map that takes no more than the least number of factions, 2, shows a single number instead
  // of a range.
  EXPECT_THAT(list.text, ::testing::HasSubstr("Twin Isles</b>  (2 factions)"));

  // Cleared first so that an old request can't make the check pass, and again afterwards so that
  // this one doesn't reach another test.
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
    // More slots than the list promises are fine, since a match drops the ones it wasn't set up
    // with. Fewer would leave a chosen faction with no place: a map listed for 4 needs at least 4
    // slots in its scene.
    EXPECT_GE(static_cast<int>(GameManager::Instance->Factions.size()), map.MaxFactions)
        << map.MapScene;
    EXPECT_FALSE(map.FactionTypes.empty()) << map.MapScene;
  }
}

// Every map of the list can be picked and offers both faction types on each row; the highland
// pass started with a highlanders opponent gives that slot the clan hall.
TEST_F(MenuFlowTest, EveryMapOffersBothFactionTypesAndTheChosenTypeReachesTheMatch) {
  MatchRunner runner(*content);
  SinglePlayerManager* setup = OpenSetup(runner);
  ASSERT_TRUE(setup);
  Dropdown& maps = *setup->MapDropDownMenu.get();
  std::vector<std::string> names;
  for (const auto& o : maps.options) names.push_back(o.text);
  EXPECT_THAT(names, ::testing::IsSupersetOf({"Green Valley", "Twin Isles", "Highland Pass"}));
  // The pass is found by its scene name, so reordering the list doesn't break the test. If it is
  // missing, -1 stops the test before it is used as an index.
  int pass = -1;
  for (int m = 0; m < static_cast<int>(maps.options.size()); ++m) {
    ASSERT_TRUE(maps.Select(m));
    runner.Frame();
    ASSERT_EQ(setup->CurrentMapID, m);
    // The drop-down and the map list share their order, so an option's index is also the map's.
    const SinglePlayerManager::MapsVars& map = setup->Maps[m];
    SCOPED_TRACE(map.MapScene);
    EXPECT_FALSE(map.MapDescription.empty());
    if (map.MapScene == "highland_pass") pass = m;
    for (const SinglePlayerManager::FactionVars& f : setup->Factions) {
      std::vector<std::string> types;
      for (const auto& o : f.FactionUI->FactionTypeMenu->options) types.push_back(o.text);
      EXPECT_THAT(types, ::testing::ElementsAre("Settlers", "Highlanders"));
    }
  }
  ASSERT_GE(pass, 0);
  // The loop ended on the last map of the list, so the pass has to be picked again.
  ASSERT_TRUE(maps.Select(pass));
  runner.Frame();
  // Option 1 is Highlanders in the order checked above. Slot 0 is left alone and stays with the
  // settlers.
  ASSERT_TRUE(setup->Factions[1].FactionUI->FactionTypeMenu->Select(1));
  Widget<Button>("Start").Click();
  ASSERT_TRUE(FramesUntil(runner, "highland_pass"));
  GameManager* gm = GameManager::Instance.get();
  ASSERT_TRUE(gm);
  ASSERT_EQ(gm->Factions.size(), 2u);
  EXPECT_EQ(gm->Factions[0].TypeInfo->Code, "settlers");
  EXPECT_EQ(gm->Factions[1].TypeInfo->Code, "highlanders");
  EXPECT_EQ(gm->Factions[0].CapitalBuilding->GetComponent<Building>()->GetCode(), "capital");
  EXPECT_EQ(gm->Factions[1].CapitalBuilding->GetComponent<Building>()->GetCode(), "clan_hall");
  runner.Frame();
  EXPECT_THAT(log.Errors(), IsEmpty());
}

// Both menus on phones and tablets held either way, and a desktop window: every button inside
// the safe area; the main menu's at least 9 mm and clear of the map list.
TEST_F(MenuFlowTest, TheMenusKeepTheirButtonsInsideTheSafeAreaOnEveryScreen) {
  MainMenu::OfferContinue(true);  // all of the main menu's buttons
  for (const testing::ScreenCase& screen : testing::kScreens) {
    for (const char* menu : {"Menu", "SinglePlayer"}) {
      SCOPED_TRACE(std::string(screen.name) + ", " + menu);
      MatchRunner runner(*content);
      MatchOptions options;
      options.map = menu;
      ASSERT_TRUE(runner.Start(options));
      PlayerFrame frame = testing::FrameOn(screen);
      for (int i = 0; i < 2; ++i) {
        // The screen travels with the player's input, so it is fed before each frame rather than
        // set once.
        runner.Feed(frame);
        runner.Frame();
      }
      const Rect safe = testing::SafeRectOf(screen);
      const bool main = std::string(menu) == "Menu";
      const GameObject* maps = SceneManager::Current()->Find("Canvas/Panel/Maps");
      // Only the main menu has the map list. This check both ways also guarantees that the pointer
      // is set where the overlap test below uses it.
      ASSERT_EQ(maps != nullptr, main);
      int buttons = 0;
      for (const Button* b : SceneManager::Current()->FindObjectsOfType<Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        ++buttons;
        const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
        const std::string name = b->gameObject().name() + " " + testing::Describe(r);
        EXPECT_TRUE(testing::Inside(r, safe)) << name << " outside " << testing::Describe(safe);
        if (!main) continue;
        // The shorter side decides: a button 200 wide and 40 high counts as 40. Half a unit is
        // allowed for rounding.
        EXPECT_GE(std::min(r.size.x, r.size.y), testing::NineMmOn(screen) - 0.5f) << name;
        EXPECT_FALSE(testing::Overlap(r, maps->GetComponent<RectTransform>()->ScreenRect())) << name;
      }
      // Guards against a loop that found nothing to check. The main menu must show at least Single
      // Player, Continue and Quit.
      EXPECT_GE(buttons, main ? 3 : 6);
    }
  }
  MainMenu::OfferContinue(false);
}

// The setup menu with four factions on each screen: every control it shows (buttons, pickers,
// text fields) at least 9 mm, inside the safe area and clear of every other; scrolling the list
// of factions shows each of them in turn.
TEST_F(MenuFlowTest, TheSetupMenuHasFingerSizedControlsAndReachesEveryFactionOnEveryScreen) {
  for (const testing::ScreenCase& screen : testing::kScreens) {
    SCOPED_TRACE(screen.name);
    MatchRunner runner(*content);
    MatchOptions options;
    options.map = "SinglePlayer";
    ASSERT_TRUE(runner.Start(options));
    PlayerFrame frame = testing::FrameOn(screen);
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        runner.Feed(frame);
        runner.Frame();
      }
    };
    frames(2);
    SinglePlayerManager& setup = *SinglePlayerManager::instance.get();
    // The default map has to take four factions, or the two presses below could not fill the list.
    ASSERT_EQ(setup.Maps[setup.CurrentMapID].MaxFactions, 4);
    for (int i = 0; i < 2; ++i) {
      Widget<Button>("Add Faction").Click();
      frames(1);
    }
    ASSERT_EQ(setup.Factions.size(), 4u);
    const Rect safe = testing::SafeRectOf(screen);
    std::set<int> seen;
    Button* back = nullptr;
    // Looked up among inactive objects too, because the arrow is hidden while the list is at its
    // top. It stays null if there is no such button, and the loop below then does nothing.
    for (Button* b : SceneManager::Current()->FindObjectsOfType<Button>(true))
      if (b->gameObject().name() == "Up") back = b;
    // Back to the top (Add Faction scrolled to the new row), then down a row at a time.
    for (int i = 0; i < 4 && back && back->gameObject().activeInHierarchy(); ++i) {
      back->Click();
      frames(1);
    }
    int mostAtOnce = 0;
    // Four rows moved one at a time need at most three presses of Down, so five rounds are enough
    // and also bound the loop if the arrow never hides.
    for (int page = 0; page < 5; ++page) {
      int atOnce = 0;
      for (const auto& f : setup.Factions) atOnce += f.FactionUI->gameObject().activeInHierarchy() ? 1 : 0;
      mostAtOnce = std::max(mostAtOnce, atOnce);
      std::vector<std::pair<std::string, Rect>> controls;
      for (const Selectable* c : SceneManager::Current()->FindObjectsOfType<Selectable>())
        controls.emplace_back(c->gameObject().name(), c->GetComponent<RectTransform>()->ScreenRect());
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& [name, r] = controls[i];
        const std::string what = name + " " + testing::Describe(r);
        EXPECT_GE(std::min(r.size.x, r.size.y), testing::NineMmOn(screen) - 0.5f) << what;
        EXPECT_TRUE(testing::Inside(r, safe)) << what << " outside " << testing::Describe(safe);
        // Starts after i so that each pair is compared once and no control with itself: 10
        // controls make 45 pairs.
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          EXPECT_FALSE(testing::Overlap(r, controls[j].second))
              << what << " under " << controls[j].first << " " << testing::Describe(controls[j].second);
      }
      for (int f = 0; f < 4; ++f)
        if (setup.Factions[static_cast<std::size_t>(f)].FactionUI->gameObject().activeInHierarchy()) seen.insert(f);
      Button* more = nullptr;  // shown only while there are rows below
      // Searched by hand because Widget would report a failure when the arrow is absent, which
      // here is the normal end of the list.
      for (Button* b : SceneManager::Current()->FindObjectsOfType<Button>())
        if (b->gameObject().name() == "Down") more = b;
      if (!more) break;
      more->Click();
      frames(1);
    }
    // Gathered over all the pages: a small screen may show one row at a time, but none may be out
    // of reach.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    // A phone on its side has room beside the list for its buttons: two factions at once.
    if (std::string(screen.name).starts_with("phone landscape")) EXPECT_GE(mostAtOnce, 2);
    EXPECT_THAT(log.Errors(), IsEmpty());
  }
}

TEST(MenuContentTest, AMapListNamingNoSceneIsAContentError) {
  const char* maps = R"({"kind": "asset", "type": "MapCatalog", "Maps": [
    {"MapScene": "atlantis", "MaxFactions": 2}]})";
  Content content;
  // Loading alone accepts the list, since the name is not empty. That no scene bears it is found
  // only by CheckMapLists, which needs the content loaded first.
  ASSERT_TRUE(content.LoadTexts({{"content/menus/maps.json", maps}}, GameTypes()));
  CheckMapLists(content);
  EXPECT_THAT(content.errors(),
              ::testing::ElementsAre("content/menus/maps.json: /Maps/0/MapScene: expected the "
                                     "name of a scene, got \"atlantis\""));
}

TEST(MenuContentTest, ABrokenPortraitArrangementNamesTheFileAndTheField) {
  // Two mistakes in one component: a negative width in PortraitSize and a Portrait entry with no
  // Target. The paths count from 0, so FitToScreen, second on the panel, is components/1.
  const char* scene = R"({"kind": "scene", "objects": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"type": "RectTransform"},
        {"type": "FitToScreen", "PortraitSize": [-440, 800], "Portrait": [{"Position": [0, -10]}]}]}]}]})";
  Content content;
  content.LoadTexts({{"content/menus/Bad.json", scene}}, GameTypes());
  // The exact list in order: the first mistake doesn't hide the second, and neither brings further
  // errors with it.
  EXPECT_THAT(content.errors(),
              ::testing::ElementsAre(
                  "content/menus/Bad.json: /objects/0/children/0/components/1/PortraitSize: expected "
                  "sizes of 0 or more",
                  "content/menus/Bad.json: /objects/0/children/0/components/1/Portrait/0/Target: "
                  "expected a part of the panel"));
}

TEST(MenuContentTest, ABrokenMapListNamesTheFileAndTheField) {
  // Three mistakes over two entries: an empty scene name, room for only one faction, and a faction
  // type that is not known.
  const char* maps = R"({"kind": "asset", "type": "MapCatalog", "Maps": [
    {"MapScene": "", "MaxFactions": 4},
    {"MapScene": "duel", "MaxFactions": 1, "FactionTypes": ["elves"]}]})";
  Content content;
  EXPECT_FALSE(content.LoadTexts({{"content/menus/maps.json", maps}}, GameTypes()));
  // A superset, because the unknown faction type adds an error of its own. For that one only the
  // path is checked below, leaving its wording free to change.
  EXPECT_THAT(content.errors(),
              ::testing::IsSupersetOf(
                  {"content/menus/maps.json: /Maps/0/MapScene: expected the name of a map scene",
                   "content/menus/maps.json: /Maps/1/MaxFactions: expected at least 2 (a map "
                   "needs the player and an opponent), got 1"}));
  EXPECT_THAT(::testing::PrintToString(content.errors()), ::testing::HasSubstr("/Maps/1/FactionTypes/0"));
}

}  // namespace
}  // namespace rts
