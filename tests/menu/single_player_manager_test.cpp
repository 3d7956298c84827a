// The single-player setup menu: its factions and rows, the map choice, the row events, and the
// controller's lifetime up to the match's hand-over.
#include "match/single_player_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu/faction_ui_info.h"
#include "npc/npc_manager.h"
#include "platform/ui/ui.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens the setup menu on small made-up data and drives it through the controller's methods and
// the rows' widgets, then checks the factions, the texts shown and the errors logged. BuildWidgets
// has to run before OpenMenu, which hands the widget pointers to a template and instantiates it; a
// test that skips it gets a controller with no widgets. The faction types and NPC templates belong
// to the fixture, so comparing addresses shows which one a faction was given. Errors are compared
// as whole lists in order, which is why several tests clear the log just before the step they
// judge.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// Keeps the options' order, since an option's position is the number that Select takes.
std::vector<std::string> OptionTexts(const Dropdown& d) {
  std::vector<std::string> out;
  for (const auto& o : d.options) out.push_back(o.text);
  return out;
}

class SetupMenuTest : public testing::SceneFixture {
 protected:
  // The lower-case name and the upper-case Name are separate fields; the drop-downs are expected
  // to show the upper-case one.
  SetupMenuTest() {
    humans.name = "humans";
    humans.Name = "Humans";
    orcs.name = "orcs";
    orcs.Name = "Orcs";
    easy->AddComponent<NPCManager>().Name = "Easy";
    hard->AddComponent<NPCManager>().Name = "Hard";
  }

  /// The menu's widgets as the setup scene has them: the map choice, the texts and the sample
  /// row under the rows' parent.
  void BuildWidgets() {
    GameObject& canvas = scene->CreateObject("Canvas");
    mapMenu = &canvas.AddComponent<Dropdown>();
    description = &scene->CreateObject("Description", &canvas).AddComponent<Text>();
    maxFactions = &scene->CreateObject("Max", &canvas).AddComponent<Text>();
    message = &scene->CreateObject("Message", &canvas).AddComponent<Text>();
    rows = &scene->CreateObject("Rows", &canvas);
    // The sample row sits among the rows itself and becomes the player's row; rows for further
    // factions are new objects under the same parent.
    GameObject& row = scene->CreateObject("Faction Row", rows);
    auto widget = [&](const char* name) -> GameObject& { return scene->CreateObject(name, &row); };
    sample = &row.AddComponent<FactionUIInfo>();
    GameObject& colour = widget("Colour");
    // Button and image share one object, so the player clicks on the colour itself.
    sample->ColorButton = &colour.AddComponent<Button>();
    sample->ColorImg = &colour.AddComponent<Image>();
    sample->NextColorImg = &widget("Next Colour").AddComponent<Image>();
    sample->FactionNameInput = &widget("Name").AddComponent<InputField>();
    GameObject& population = widget("Population");
    sample->PopulationInput = &population.AddComponent<InputField>();
    sample->PopulationInput->contentType = InputContentType::IntegerNumber;
    sample->npcManagerMenu = &widget("Difficulty").AddComponent<Dropdown>();
    sample->FactionTypeMenu = &widget("Type").AddComponent<Dropdown>();
    sample->RemoveFactionButton = &widget("Remove").AddComponent<Button>();
  }

  /// Two maps (the second for two factions only), three colours and two difficulties, unless
  /// `configure` changes them before the controller is created.
  SinglePlayerManager& OpenMenu(const std::function<void(SinglePlayerManager&)>& configure = {}) {
    // The template is a local outside the scene and dies when this function returns; the caller
    // gets the instantiated copy. Its fields have to be filled in before Instantiate, because the
    // menu is already set up when that call returns.
    GameObject tmpl("SinglePlayerManager");
    auto& m = tmpl.AddComponent<SinglePlayerManager>();
    // Each map gives its scene, shown name, description, largest number of factions and faction
    // types. The first type listed is the one a new faction starts with.
    m.Maps = {{"valley", "Valley", "Four corners", 4, {&humans, &orcs}},
              {"isles", "Isles", "Two islands", 2, {&orcs}}};
    // The order counts: FactionColorID is an index into this list, so red is 0, green 1 and blue
    // 2.
    m.AllowedColors = {kRed, kGreen, kBlue};
    // Plain pointers to objects the fixture owns; their order is the order of the difficulty
    // options.
    m.npcManagers = {easy.get(), hard.get()};
    m.MapDropDownMenu = mapMenu;
    m.MapDescription = description;
    m.MapMaxFactions = maxFactions;
    m.MessageText = message;
    m.FactionUIParent = rows;
    m.FactionUISample = sample;
    // Runs after the defaults so that it can override any of them, and before the copy is made so
    // that the controller opens with the changes.
    if (configure) configure(m);
    return *scene->Instantiate(tmpl).GetComponent<SinglePlayerManager>();
  }

  // Needs a valid index and a faction that has a row. In a menu opened without widgets FactionUI
  // is empty, so this must not be called there.
  FactionUIInfo& Row(const SinglePlayerManager& m, int i) {
    return *m.Factions[static_cast<std::size_t>(i)].FactionUI.get();
  }
  // Reads the object's own active flag, so a hidden parent makes no difference to the answer.
  static bool Shown(const RefBase& widget) { return widget.Object()->activeSelf(); }

  FactionTypeInfo humans, orcs;
  std::unique_ptr<GameObject> easy = std::make_unique<GameObject>("npc_easy");
  std::unique_ptr<GameObject> hard = std::make_unique<GameObject>("npc_hard");
  // The scene owns these widgets. They are null until BuildWidgets runs and belong to the scene it
  // ran in, so a new scene needs another call.
  Dropdown* mapMenu = nullptr;
  Text* description = nullptr;
  Text* maxFactions = nullptr;
  Text* message = nullptr;
  GameObject* rows = nullptr;
  FactionUIInfo* sample = nullptr;
};

TEST_F(SetupMenuTest, TheMenuOpensWithThePlayerAndOneOpponentOnTheFirstMap) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu();
  EXPECT_THAT(log.Errors(), IsEmpty());
  // The instance is the copy in the scene, not the template it was made from.
  EXPECT_EQ(SinglePlayerManager::instance.get(), &m);
  EXPECT_EQ(m.CurrentMapID, 0);
  EXPECT_THAT(OptionTexts(*mapMenu), ElementsAre("Valley", "Isles"));
  EXPECT_EQ(description->text, "Four corners");
  EXPECT_EQ(maxFactions->text, "4");
  ASSERT_EQ(m.Factions.size(), 2u);

  const auto& player = m.Factions[0];
  EXPECT_EQ(player.FactionName, "Faction 0");
  EXPECT_TRUE(player.playerControlled);
  // The player starts on colour 1 and the opponent on colour 0, so the two differ from the start.
  EXPECT_EQ(player.FactionColorID, 1);
  EXPECT_EQ(player.FactionColor, kGreen);
  EXPECT_EQ(player.FactionUI.get(), sample);
  // A difficulty applies to computer opponents, so the player's row hides that menu; the
  // opponent's row below shows it.
  EXPECT_FALSE(Shown(sample->npcManagerMenu));
  EXPECT_FALSE(Shown(sample->RemoveFactionButton));

  const auto& opponent = m.Factions[1];
  FactionUIInfo& row = Row(m, 1);
  EXPECT_EQ(opponent.FactionName, "Faction 1");
  EXPECT_FALSE(opponent.playerControlled);
  EXPECT_EQ(opponent.FactionColor, kRed);
  EXPECT_EQ(opponent.npcMgr.get(), easy.get());
  EXPECT_NE(&row, sample);
  EXPECT_EQ(row.gameObject().parent(), rows);
  EXPECT_TRUE(Shown(row.npcManagerMenu));
  // The opponent can't be removed yet, as a match needs two factions. Rows added beyond the second
  // do show the button.
  EXPECT_FALSE(Shown(row.RemoveFactionButton));
  EXPECT_THAT(OptionTexts(*row.npcManagerMenu), ElementsAre("Easy", "Hard"));
  EXPECT_EQ(row.ColorImg->color, kRed);
  // The opponent has colour 0, so the next one is colour 1, green.
  EXPECT_EQ(row.NextColorImg->color, kGreen);

  for (int i = 0; i < 2; ++i) {
    const FactionUIInfo& r = Row(m, i);
    EXPECT_EQ(m.Factions[i].TypeInfo.get(), &humans);
    EXPECT_EQ(m.Factions[i].InitialPopulation, 5);
    EXPECT_THAT(OptionTexts(*r.FactionTypeMenu), ElementsAre("Humans", "Orcs"));
    EXPECT_EQ(r.PopulationInput->text(), "5");
    EXPECT_EQ(r.FactionNameInput->text(), m.Factions[i].FactionName);
  }
}

TEST_F(SetupMenuTest, FactionsAreAddedUpToTheMapsMaximumAndRemovedDownToTwo) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu();
  // Two factions are there from the start, so two more reach the first map's limit of 4 and the
  // next call is refused.
  m.AddFaction();
  m.AddFaction();
  ASSERT_EQ(m.Factions.size(), 4u);
  EXPECT_TRUE(Shown(Row(m, 2).RemoveFactionButton));
  EXPECT_TRUE(Shown(Row(m, 3).RemoveFactionButton));
  EXPECT_THAT(log.Errors(), IsEmpty());
  m.AddFaction();
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Single Player Manager]: Map maximum factions amount has been reached."));
  EXPECT_EQ(m.Factions.size(), 4u);

  // The third row's own button removes it; later names keep their numbers.
  Ref<GameObject> third = &Row(m, 2).gameObject();
  Row(m, 2).RemoveFactionButton->Click();
  Step();
  EXPECT_FALSE(third);
  ASSERT_EQ(m.Factions.size(), 3u);
  // The fourth faction has moved down to index 2 but is still called Faction 3: names are not
  // renumbered with positions.
  EXPECT_EQ(m.Factions[2].FactionName, "Faction 3");

  // Refused: the player, an index that is not there, and any removal once two are left.
  for (int id : {0, -1, 3, 7}) m.RemoveFaction(id);
  EXPECT_EQ(m.Factions.size(), 3u);
  // Removing index 2 leaves two factions, so the next call meets the lower limit and Faction 1
  // stays, along with its row.
  m.RemoveFaction(2);
  m.RemoveFaction(1);
  Step();
  ASSERT_EQ(m.Factions.size(), 2u);
  EXPECT_EQ(m.Factions[1].FactionName, "Faction 1");
  EXPECT_TRUE(m.Factions[1].FactionUI);
}

TEST_F(SetupMenuTest, ChoosingASmallerMapTrimsTheFactionsFromTheEndAndOffersItsTypes) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu();
  m.AddFaction();
  m.AddFaction();
  // Held across the change of map to show that the second row's object survives and isn't rebuilt.
  Ref<GameObject> second = &Row(m, 1).gameObject();
  ASSERT_TRUE(mapMenu->Select(1));
  Step();
  EXPECT_EQ(m.CurrentMapID, 1);
  ASSERT_EQ(m.Factions.size(), 2u);
  EXPECT_EQ(m.Factions[1].FactionName, "Faction 1");
  EXPECT_TRUE(second);
  EXPECT_EQ(description->text, "Two islands");
  EXPECT_EQ(maxFactions->text, "2");
  for (int i = 0; i < 2; ++i) {
    // The second map doesn't offer humans, so both factions move to its one type, orcs.
    EXPECT_EQ(m.Factions[i].TypeInfo.get(), &orcs);
    EXPECT_THAT(OptionTexts(*Row(m, i).FactionTypeMenu), ElementsAre("Orcs"));
  }
  // The sample row and one copy are left; the rows of the two trimmed factions are gone from the
  // parent after the Step.
  EXPECT_EQ(rows->childCount(), 2u);
}

TEST_F(SetupMenuTest, PopulationIsCheckedWhenEditingEnds) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu();
  FactionUIInfo& row = Row(m, 1);
  InputField& input = *row.PopulationInput;
  // Typed one key at a time, "12" passes through "1", below the minimum: nothing is judged yet.
  input.SetText("1");
  EXPECT_EQ(input.text(), "1");
  // Submit ends the editing, which is when the number is judged; SetText above changed the text
  // alone.
  ASSERT_TRUE(input.Submit("12"));
  EXPECT_EQ(m.Factions[1].InitialPopulation, 12);

  struct Case {
    std::string typed;
    std::string shown;  ///< what the field shows afterwards
    int kept;           ///< the faction's population afterwards
  };
  // The cases build on one another. A refused entry puts the minimum, 5, in the field and leaves
  // the faction's number alone, so 12 lasts through "3" and "-4" until the accepted "5" replaces
  // it. 99999999999 is more than a 32-bit int can hold and is refused in the same way as the empty
  // text.
  for (const Case& c : std::vector<Case>{{"3", "5", 12},
                                         {"-4", "5", 12},
                                         {"5", "5", 5},
                                         {"", "5", 5},
                                         {"99999999999", "5", 5},
                                         {"40", "40", 40}}) {
    input.Submit(c.typed);
    EXPECT_EQ(input.text(), c.shown) << "typed '" << c.typed << "'";
    EXPECT_EQ(m.Factions[1].InitialPopulation, c.kept) << "typed '" << c.typed << "'";
  }
  // Rows edit their own faction.
  EXPECT_EQ(m.Factions[0].InitialPopulation, 5);
}

TEST_F(SetupMenuTest, RowEventsChangeTheirOwnFaction) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu();
  FactionUIInfo& row = Row(m, 1);

  row.FactionNameInput->Submit("Crimson Horde");
  EXPECT_EQ(m.Factions[1].FactionName, "Crimson Horde");
  // An empty name is refused: the faction keeps its last name and the field goes back to showing
  // it.
  row.FactionNameInput->Submit("");
  EXPECT_EQ(m.Factions[1].FactionName, "Crimson Horde");
  EXPECT_EQ(row.FactionNameInput->text(), "Crimson Horde");

  ASSERT_TRUE(row.npcManagerMenu->Select(1));
  EXPECT_EQ(m.Factions[1].npcMgr.get(), hard.get());
  ASSERT_TRUE(row.FactionTypeMenu->Select(1));
  EXPECT_EQ(m.Factions[1].TypeInfo.get(), &orcs);
  // The player's type is checked as well, to show that the choice went to the row's own faction.
  EXPECT_EQ(m.Factions[0].TypeInfo.get(), &humans);

  // An option the controller has no template or type for is refused with its message.
  row.npcManagerMenu->AddOptions(std::vector<std::string>{"Insane"});
  row.FactionTypeMenu->AddOptions(std::vector<std::string>{"Elves"});
  row.npcManagerMenu->Select(2);
  row.FactionTypeMenu->Select(2);
  EXPECT_EQ(m.Factions[1].npcMgr.get(), hard.get());
  EXPECT_EQ(m.Factions[1].TypeInfo.get(), &orcs);
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Faction UI Info]: NPC Manager hasn't been defined in the Single Player "
                          "Manager.",
                          "[Faction UI Info]: Faction type hasn't been defined in the Single Player "
                          "Manager."));

  // The colour cycles red, green, blue and back to red; the next one is shown beside it.
  std::vector<Color> seen, next;
  // The faction starts at colour 0, so the clicks lead to 1, 2 and back to 0, and the colour shown
  // as next is one further each time: 2, 0, 1.
  for (int i = 0; i < 3; ++i) {
    row.ColorButton->Click();
    seen.push_back(m.Factions[1].FactionColor);
    next.push_back(row.NextColorImg->color);
    EXPECT_EQ(row.ColorImg->color, m.Factions[1].FactionColor);
  }
  EXPECT_THAT(seen, ElementsAre(kGreen, kBlue, kRed));
  EXPECT_THAT(next, ElementsAre(kBlue, kRed, kGreen));
  EXPECT_EQ(m.Factions[1].FactionColorID, 0);
}

// --- Configuration problems: logged, and the menu carries on ----------------------------------

TEST_F(SetupMenuTest, WithoutMapsTheMenuStillSetsUpTwoFactionsAndRefusesToStart) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu([](SinglePlayerManager& s) { s.Maps.clear(); });
  // -1 stands for no map at all, and CurrentMap() then gives null, so callers have to check it.
  EXPECT_EQ(m.CurrentMapID, -1);
  EXPECT_EQ(m.CurrentMap(), nullptr);
  ASSERT_EQ(m.Factions.size(), 2u);
  EXPECT_FALSE(m.Factions[0].TypeInfo);
  EXPECT_FALSE(m.Factions[1].TypeInfo);
  // Without a map there is no maximum to allow another faction, so the count stays at two.
  m.AddFaction();
  EXPECT_EQ(m.Factions.size(), 2u);
  // Drops the errors logged while the menu opened, leaving those of StartGame.
  log.Clear();
  m.StartGame();
  EXPECT_THAT(log.Errors(), ElementsAre("[Single Player Manager]: There is no map to start."));
  // The refusal is logged and also written to the menu's message text, where the player can see
  // it.
  EXPECT_EQ(message->text, "[Single Player Manager]: There is no map to start.");
}

TEST_F(SetupMenuTest, BrokenMapsAreLoggedAndRefusedAtStart) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu([](SinglePlayerManager& s) {
    // The first map names no scene but has room for 4; the second names one but has room for 1.
    // Each therefore fails at start for a reason of its own.
    s.Maps = {{"", "Nowhere", "", 4, {}}, {"tiny", "Tiny", "", 1, {}}};
  });
  // The order follows the opening of the menu: the maps by ID, then each faction as it looks for a
  // type, then the factions together.
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Single Player Manager]: Map ID 0 is invalid.",
                          "[Single Player Manager]: Map ID 1 max factions (1) is lower than 2.",
                          "[Single Player Manager]: Map ID 0 has no faction types: faction 0 has "
                          "none.",
                          "[Single Player Manager]: Map ID 0 has no faction types: faction 1 has "
                          "none.",
                          "[Single Player Manager]: Map ID 0 has no faction types: the factions "
                          "have none."));
  EXPECT_FALSE(m.Factions[1].TypeInfo);
  EXPECT_THAT(OptionTexts(*Row(m, 1).FactionTypeMenu), IsEmpty());
  // A type choice on a map without types is refused, not read out of range.
  Row(m, 1).OnFactionTypeChange();
  EXPECT_FALSE(m.Factions[1].TypeInfo);

  struct Case {
    int map;
    std::string error;
  };
  for (const Case& c :
       {Case{0, "[Single Player Manager]: Map 'Nowhere' can't be started: it names no scene."},
        Case{1, "[Single Player Manager]: Map 'Tiny' can't be started: it has room for 1 "
                "faction(s), a match needs 2."}}) {
    // Select comes before the clearing, so anything logged by the change of map is not mistaken
    // for an error of StartGame.
    mapMenu->Select(c.map);
    log.Clear();
    m.StartGame();
    // One reason is given for each refusal, even though neither map has any faction types.
    EXPECT_THAT(log.Errors(), ElementsAre(c.error));
    EXPECT_EQ(message->text, c.error);
  }
}

TEST_F(SetupMenuTest, NoTemplatesAndTooFewColoursFallBack) {
  BuildWidgets();
  SinglePlayerManager& m = OpenMenu([](SinglePlayerManager& s) {
    s.npcManagers.clear();
    s.AllowedColors = {kRed};
  });
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Single Player Manager]: You must include at least one NPC Manager.",
                          "[Single Player Manager]: 1 allowed colour(s): factions will share "
                          "colours.",
                          "[Single Player Manager]: No NPC Manager for faction 0: it has none.",
                          "[Single Player Manager]: No NPC Manager for faction 1: it has none."));
  EXPECT_FALSE(m.Factions[1].npcMgr);
  // The player would normally get colour 1, which a list of one doesn't have, so it falls back to
  // 0.
  EXPECT_EQ(m.Factions[0].FactionColorID, 0);
  EXPECT_EQ(m.Factions[0].FactionColor, kRed);
  // With a single colour the cycle leads from 0 straight back to 0: the click is accepted and
  // changes nothing.
  Row(m, 1).ColorButton->Click();
  EXPECT_EQ(m.Factions[1].FactionColorID, 0);
  EXPECT_EQ(m.Factions[1].FactionColor, kRed);
  log.Clear();
  // The handler still runs with no templates to choose from, so it has to check the index before
  // it reads the list.
  Row(m, 1).OnDifficultyLevelChange();
  EXPECT_THAT(log.Errors(), ElementsAre("[Faction UI Info]: NPC Manager hasn't been defined in the "
                                        "Single Player Manager."));

  // No colours at all: the default blue, and the colour button only says why it does nothing.
  NewScene("Again");
  // The widgets from the first half belonged to the scene just replaced, so they are built again
  // before the second menu opens.
  BuildWidgets();
  SinglePlayerManager& bare = OpenMenu([](SinglePlayerManager& s) { s.AllowedColors.clear(); });
  EXPECT_EQ(bare.Factions[0].FactionColor, kBlue);
  log.Clear();
  Row(bare, 1).ColorButton->Click();
  EXPECT_EQ(bare.Factions[1].FactionColor, kBlue);
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Faction UI Info]: There are no allowed colours to cycle through."));
}

TEST_F(SetupMenuTest, WithoutWidgetsTheSetupStillWorks) {
  // BuildWidgets is left out on purpose, so the widget pointers are all null. Of those, the
  // missing map menu is the one reported.
  SinglePlayerManager& m = OpenMenu();
  EXPECT_THAT(log.Errors(), ElementsAre("[Single Player Manager]: You must add a drop down menu to "
                                        "pick the maps."));
  ASSERT_EQ(m.Factions.size(), 2u);
  // With no sample row to copy, a faction has no row, yet it can still be added, removed and given
  // a type.
  EXPECT_FALSE(m.Factions[1].FactionUI);
  m.AddFaction();
  m.RemoveFaction(2);
  EXPECT_EQ(m.Factions.size(), 2u);
  EXPECT_EQ(m.Factions[1].TypeInfo.get(), &humans);
}

// --- Lifetime ---------------------------------------------------------------------------------

TEST_F(SetupMenuTest, ANewControllerReplacesAnEarlierOneAndTheInstanceGoesWithItsController) {
  Ref<SinglePlayerManager> first = &OpenMenu();
  SinglePlayerManager& second = OpenMenu();
  // Checked without a Step in between: the earlier controller has to be gone as soon as the second
  // one is set up.
  EXPECT_FALSE(first);
  EXPECT_EQ(SinglePlayerManager::instance.get(), &second);
  // DestroyImmediate doesn't wait for the end of the frame, so the instance can be checked on the
  // next line.
  scene->DestroyImmediate(second.gameObject());
  EXPECT_FALSE(SinglePlayerManager::instance.IsSet());
}

}  // namespace
}  // namespace rts
