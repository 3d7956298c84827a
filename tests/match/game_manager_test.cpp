/*
 * Plays a match from set-up to its end through the game manager: slots are filled, capitals
 * shuffled, controllers created and services found, then defeats, population and peace time are
 * driven by direct calls or stepped frames. Values that set-up reads, such as the defeat
 * condition, are written on the template before it is started. The player slot and game state are
 * statics that outlive a scene, so some tests dirty them first and check the reset. Outcomes are
 * read from the slots, the captured error log and event handlers that write to static lists.
 */
#include "match/game_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "economy/resource_manager.h"
#include "entities/terrain_manager.h"
#include "entities/unit_manager.h"
#include "match/single_player_manager.h"
#include "match_fixture.h"
#include "orders/movement_manager.h"
#include "platform/physics/physics.h"
#include "platform/time.h"
#include "platform/ui/graphic.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GameManagerTest : public testing::MatchFixture {};

TEST_F(GameManagerTest, SetUpAddsAFactionManagerPerSlotAndStartsTheMatch) {
  Time::timeScale = 0;  // as a finished match leaves it
  GameManager::GameState = GameStates::Over;
  // The player sits in the second slot, so a PlayerFactionID of 1 has to come from a search of the
  // flags and not from a default of 0.
  GameManager& gm = StartMatch({{"Red", false, {10, 0, 0}}, {"Blue", true, {-10, 0, 5}}});

  EXPECT_EQ(GameManager::Instance.get(), &gm);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_TRUE(GameManager::initialized);
  EXPECT_EQ(Time::timeScale, 1);
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  EXPECT_EQ(GameManager::PlayerFactionID, 1);

  // One component per slot, in slot order, is what lets an index stand for a faction ID in the
  // checks below.
  auto managers = gm.gameObject().GetComponents<FactionManager>();
  ASSERT_EQ(managers.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(managers[i]->FactionID, i);
    EXPECT_EQ(gm.Factions[i].FactionMgr.get(), managers[i]);
    EXPECT_EQ(managers[i]->GameMgr.get(), &gm);
  }
  EXPECT_EQ(GameManager::PlayerFactionMgr.value().get(), managers[1]);
  EXPECT_EQ(gm.Factions[1].CapitalPos, Vec3(-10, 0, 5));
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(GameManagerTest, SetUpFindsTheScenesServicesAndKeepsCarriedUnitsApartInPhysics) {
  // The services must exist before StartMatch, since set-up searches the scene for them and stores
  // what it finds.
  CustomEvents& bus = AddBus();
  auto& resources = scene->CreateObject("Resources").AddComponent<ResourceManager>();
  auto& ui = scene->CreateObject("HUD").AddComponent<UIManager>();
  auto& units = scene->CreateObject("Units").AddComponent<UnitManager>();
  auto& selection = scene->CreateObject("Selection").AddComponent<SelectionManager>();
  auto& terrain = scene->CreateObject("Terrain").AddComponent<TerrainManager>();
  auto& movement = scene->CreateObject("Movement").AddComponent<MovementManager>();
  GameManager& gm = StartMatch(std::vector<testing::SlotDef>{{"Blue", true}});

  EXPECT_EQ(gm.ResourceMgr.get(), &resources);
  EXPECT_EQ(resources.gameMgr.get(), &gm);
  EXPECT_EQ(gm.UIMgr.get(), &ui);
  EXPECT_EQ(gm.Events.get(), &bus);
  EXPECT_EQ(gm.UnitMgr.get(), &units);
  EXPECT_EQ(gm.SelectionMgr.get(), &selection);
  EXPECT_EQ(gm.TerrainMgr.get(), &terrain);
  EXPECT_EQ(gm.MvtMgr.get(), &movement);
  // The resource manager gets one record per faction slot, and this match has one slot.
  EXPECT_EQ(resources.FactionResourcesInfo.size(), 1u);

  const PhysicsSystem& physics = PhysicsSystem::Of(*scene);
  // Only the pair of hidden and unit layers is ignored, and it reads the same in either order.
  // Units still collide with each other, and hidden objects with buildings.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(Layers::kHidden, Layers::kUnit));
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(Layers::kUnit, Layers::kHidden));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(Layers::kUnit, Layers::kUnit));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(Layers::kHidden, Layers::kBuilding));
}

TEST_F(GameManagerTest, StartShuffleMovesCapitalsAndKeepsCapitalPosOnTheCapital) {
  auto npcA = NPCTemplate("NPC A");
  auto npcB = NPCTemplate("NPC B");
  std::set<std::string> playerCapitals;
  // One seed shows only one arrangement of the two capitals. Sixteen give both a chance to turn
  // up, and fixed seeds keep the run repeatable.
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    // Each round needs a fresh scene, because a second game manager in the same scene would remove
    // itself.
    NewScene("Test");
    Random::InitState(seed);
    auto tmpl = GameManagerTemplate({{"Player", true, {1, 0, 0}, nullptr, npcA.get()},
                                     {"Enemy", false, {9, 0, 0}, nullptr, npcB.get()}});
    tmpl->GetComponent<GameManager>()->randomPlayerFaction = true;
    GameManager& gm = StartMatch(*tmpl);

    for (const auto& slot : gm.Factions) {
      ASSERT_TRUE(slot.CapitalBuilding);
      // The stored position must be updated together with the swapped building, or the slot would
      // point at the other faction's base.
      EXPECT_EQ(slot.CapitalPos, slot.CapitalBuilding->transform().position());
      // The NPC template travels with the capital it was set next to.
      const bool firstCapital = slot.CapitalBuilding->name() == "Player Capital";
      EXPECT_EQ(slot.npcMgr.get(), firstCapital ? npcA.get() : npcB.get());
    }
    // Names and the player flag stay with their slots.
    EXPECT_EQ(gm.Factions[0].Name, "Player");
    EXPECT_EQ(GameManager::PlayerFactionID, 0);
    playerCapitals.insert(gm.Factions[0].CapitalBuilding->name());
  }
  // The checks inside the loop would also pass if nothing were ever shuffled. Seeing both names
  // here proves that the player's slot kept its own capital for some seeds and got the other for
  // the rest.
  EXPECT_EQ(playerCapitals, (std::set<std::string>{"Player Capital", "Enemy Capital"}));
}

// One row of the table: a player flag per slot, the expected ID, with -1 for no player slot, and
// the exact errors in order.
struct PlayerSlotCase {
  const char* what;
  std::vector<bool> playerFlags;
  int expectedID;
  std::vector<std::string> errors;
};
// GoogleTest calls this to print the parameter in failure messages; without it the struct would
// show up as raw bytes.
void PrintTo(const PlayerSlotCase& c, std::ostream* os) { *os << c.what; }

class PlayerSlotTest : public GameManagerTest,
                       public ::testing::WithParamInterface<PlayerSlotCase> {};

TEST_P(PlayerSlotTest, FindsTheFirstPlayerSlotOrSaysWhatIsWrong) {
  std::vector<testing::SlotDef> slots;
  for (std::size_t i = 0; i < GetParam().playerFlags.size(); ++i)
    slots.push_back({"F" + std::to_string(i), GetParam().playerFlags[i]});
  GameManager& gm = StartMatch(slots);

  // For flags false, true, true, true the first hit wins, so the ID is 1 even though the error
  // about several players is logged.
  EXPECT_EQ(GameManager::PlayerFactionID, GetParam().expectedID);
  if (GetParam().expectedID >= 0)
    EXPECT_EQ(GameManager::PlayerFactionMgr.value().get(),
              gm.Factions[GetParam().expectedID].FactionMgr.get());
  else
    EXPECT_FALSE(GameManager::PlayerFactionMgr.value());
  EXPECT_EQ(log.Errors(), GetParam().errors);
  // Set-up carries on either way.
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
}

// The last argument turns "what" into the test name suffix, so each row's text must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Slots, PlayerSlotTest,
    ::testing::Values(
        PlayerSlotCase{"one", {false, true, false}, 1, {}},
        PlayerSlotCase{"none",
                       {false, false},
                       -1,
                       {"[Game Manager]: There's no faction labeled as player controlled."}},
        PlayerSlotCase{
            "several",
            {false, true, true, true},
            1,
            {"[Game Manager]: There's more than one faction labeled as player controlled."}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GameManagerTest, PlayerSlotStaticsFromAnEarlierMatchAreReset) {
  // This match leaves PlayerFactionID at 0. The next one has no player slot, so the ID reads -1
  // only if set-up clears the old value before searching.
  StartMatch({{"P", true}, {"N", false}});
  NewScene("Next");
  StartMatch({{"N1", false}, {"N2", false}});
  EXPECT_EQ(GameManager::PlayerFactionID, -1);
  EXPECT_FALSE(GameManager::PlayerFactionMgr.value());
}

TEST_F(GameManagerTest, FactionTypeLimitsAreCopiedFreshPerSlot) {
  FactionTypeInfo humans;
  humans.name = "humans";
  // The current count of 7 is put there on purpose: the slots' copies must start at 0 and not
  // inherit it.
  humans.Limits = {{"knight", 3, 7}, {"tower", 0, 0}};
  GameManager& gm =
      StartMatch({{"P", true, {}, &humans}, {"N", false, {}, &humans}, {"Free", false}});

  for (int i = 0; i < 2; ++i) {
    const auto& limits = gm.Factions[i].FactionMgr->Limits;
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0], (FactionTypeInfo::FactionLimitsVars{"knight", 3, 0}));
    EXPECT_EQ(limits[1], (FactionTypeInfo::FactionLimitsVars{"tower", 0, 0}));
  }
  // A slot without a faction type has no limits at all.
  EXPECT_THAT(gm.Factions[2].FactionMgr->Limits, IsEmpty());

  // Two slots of one type count separately, and the type itself is never counted.
  gm.Factions[0].FactionMgr->UpdateLimitsList("knight", true);
  // After one addition the three counts are 1 for the first slot, 0 for the second and an
  // unchanged 7 in the type, so no list is shared.
  EXPECT_EQ(gm.Factions[0].FactionMgr->Limits[0].CurrentAmount, 1);
  EXPECT_EQ(gm.Factions[1].FactionMgr->Limits[0].CurrentAmount, 0);
  EXPECT_EQ(humans.Limits[0].CurrentAmount, 7);
}

TEST_F(GameManagerTest, NPCSlotsGetALiveControllerAndAMissingTemplateIsReported) {
  auto npc = NPCTemplate("Hard NPC");
  // The player's slot is given an NPC template too, which shows that the player flag decides and
  // not the template's presence.
  GameManager& gm = StartMatch(
      {{"P", true, {}, nullptr, npc.get()}, {"N", false, {}, nullptr, npc.get()}, {"Idle", false}});

  EXPECT_FALSE(gm.Factions[0].GetNPCMgrIns());  // the player's slot never gets one
  EXPECT_FALSE(gm.Factions[0].IsNPCFaction());
  ASSERT_TRUE(gm.Factions[1].GetNPCMgrIns());
  // The slot holds an instance living in the match scene. The template itself stays untouched and
  // can serve several slots.
  EXPECT_NE(gm.Factions[1].GetNPCMgrIns(), npc.get());
  EXPECT_EQ(gm.Factions[1].GetNPCMgrIns()->name(), "Hard NPC");
  EXPECT_EQ(gm.Factions[1].GetNPCMgrIns()->scene(), scene.get());
  EXPECT_FALSE(gm.Factions[2].IsNPCFaction());
  // Set-up passes over the slot without a template quietly; the error comes only from the direct
  // InitNPCMgr call below.
  EXPECT_THAT(log.Errors(), IsEmpty());

  gm.Factions[2].InitNPCMgr();
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Game Manager]: NPC Manager hasn't been set for NPC faction."));
  EXPECT_FALSE(gm.Factions[2].GetNPCMgrIns());
}

TEST_F(GameManagerTest, ASlotWithoutACapitalIsReportedAndSetUpCarriesOn) {
  auto tmpl = GameManagerTemplate({{"P", true}, {"N", false}});
  tmpl->GetComponent<GameManager>()->Factions[1].CapitalBuilding = nullptr;
  GameManager& gm = StartMatch(*tmpl);
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Game Manager]: Faction 'N' (Faction ID: 1) has no capital building: "
                          "'CapitalBuilding' must name a building placed in the map scene."));
  // The missing capital costs the slot nothing else: it still has its faction manager, and the
  // match runs.
  EXPECT_TRUE(gm.Factions[1].FactionMgr);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
}

TEST_F(GameManagerTest, ASecondGameManagerRemovesItselfWithoutTouchingTheMatch) {
  GameManager& first = StartMatch({{"P", true}, {"N", false}});
  auto second = GameManagerTemplate({{"Other", true}});
  // The copy is made while the first match is running, so its set-up meets an Instance that is
  // already taken.
  GameObject& secondObject = scene->Instantiate(*second);
  Ref<GameManager> secondRef = secondObject.GetComponent<GameManager>();
  // Checked before any frame passes: the refusal has to come before the slots are set up, or
  // faction managers would already be on this object.
  EXPECT_THAT(secondObject.GetComponents<FactionManager>(), IsEmpty());
  EXPECT_THAT(log.Errors(), Contains("[GameManager] 'GameManager' is a second GameManager in the scene "
                                  "and removes itself; the first stays."));
  Step();
  // Every scene service refuses a second instance alike: its component goes, its object stays.
  EXPECT_FALSE(secondRef);
  EXPECT_FALSE(secondObject.destroyed());
  EXPECT_EQ(GameManager::Instance.get(), &first);
  EXPECT_EQ(GameManager::PlayerFactionID, 0);
}

TEST_F(GameManagerTest, PeaceTimeCountsDownAndStopsAtZero) {
  auto tmpl = GameManagerTemplate({{"P", true}, {"N", false}});
  // Peace time is in seconds and is reduced by the length of each frame.
  tmpl->GetComponent<GameManager>()->PeaceTime = 0.5f;
  GameManager& gm = StartMatch(*tmpl);
  EXPECT_TRUE(gm.InPeaceTime());
  Step(1, 0.3f);
  // 0.5 minus 0.3 is not exact in floating point, hence the tolerant comparison.
  EXPECT_FLOAT_EQ(gm.PeaceTime, 0.2f);
  Step(1, 0.3f);  // would go to -0.1
  // An exact comparison works here because the value is set to 0 and not left at the remainder.
  EXPECT_EQ(gm.PeaceTime, 0);
  EXPECT_FALSE(gm.InPeaceTime());
  Step(3, 0.3f);
  EXPECT_EQ(gm.PeaceTime, 0);
}

TEST_F(GameManagerTest, NoPeaceTimeMeansAttacksFromTheFirstFrame) {
  auto tmpl = GameManagerTemplate({{"P", true}, {"N", false}});
  tmpl->GetComponent<GameManager>()->PeaceTime = 0;
  GameManager& gm = StartMatch(*tmpl);
  EXPECT_FALSE(gm.InPeaceTime());
  // A frame must not push a peace time of 0 below it.
  Step();
  EXPECT_EQ(gm.PeaceTime, 0);
}

// --- Defeat, victory and loss ----------------------------------------------------------------

class DefeatTest : public GameManagerTest {
 protected:
  void SetUp() override {
    bus = &AddBus();
    // Subscribing happens before a test starts its match, so the record covers the match from its
    // set-up on.
    CustomEvents::FactionEliminated.Subscribe(&DefeatTest::RecordEliminated);
    CustomEvents::FactionWin.Subscribe(&DefeatTest::RecordWin);
  }
  // The name is copied into the record at once, so the list does not depend on the slot
  // afterwards.
  static void RecordEliminated(GameManager::FactionInfo* slot) {
    events.push_back("eliminated " + slot->Name);
  }
  static void RecordWin(GameManager::FactionInfo* slot) { events.push_back("win " + slot->Name); }

  // Static because the handlers are plain functions with no fixture object to write to.
  static inline std::vector<std::string> events;
  CustomEvents* bus = nullptr;

  // GoogleTest builds a new fixture for each test, but a static list survives, so without this the
  // next test would see old events.
  void TearDown() override { events.clear(); }
};

TEST_F(DefeatTest, TheLastNPCDefeatedWinsTheMatchForThePlayer) {
  GameManager& gm = StartMatch({{"Player", true}, {"North", false}, {"South", false}});

  // Three active factions become two. An NPC is still standing, so the match goes on.
  gm.OnFactionDefeated(1);
  EXPECT_TRUE(gm.Factions[1].Lost);
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_EQ(Time::timeScale, 1);

  // Now the player is the only active faction left, which ends the match and freezes time.
  gm.OnFactionDefeated(2);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_EQ(Time::timeScale, 0);
  // The elimination is announced before the win it causes.
  EXPECT_THAT(events, ElementsAre("eliminated North", "eliminated South", "win Player"));
  // Lost slots stay, so faction IDs never shift.
  ASSERT_EQ(gm.Factions.size(), 3u);
  EXPECT_TRUE(gm.Factions[2].Lost);
  EXPECT_FALSE(gm.Factions[0].Lost);
}

TEST_F(DefeatTest, ThePlayersDefeatLosesTheMatchEvenWithNPCsLeft) {
  GameManager& gm = StartMatch({{"Player", true}, {"North", false}, {"South", false}});
  gm.OnFactionDefeated(0);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_EQ(Time::timeScale, 0);
  EXPECT_TRUE(gm.Factions[0].Lost);
  // The count drops from 3 to 2, which would not end a match by itself; it is over because the
  // defeated slot is the player's. No win event follows, even though two NPCs remain.
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  EXPECT_THAT(events, ElementsAre("eliminated Player"));
}

TEST_F(DefeatTest, InATwoSlotMatchTheNPCsDefeatIsTheWin) {
  // With the player in slot 1, the win must be reported for the player's slot and not simply for
  // the first one.
  GameManager& gm = StartMatch({{"Enemy", false}, {"Player", true}});
  gm.OnFactionDefeated(0);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_THAT(events, ElementsAre("eliminated Enemy", "win Player"));
}

TEST_F(DefeatTest, ADefeatedNPCLosesItsControllerAndIsCountedOutOnce) {
  auto npc = NPCTemplate("NPC");
  GameManager& gm =
      StartMatch({{"Player", true}, {"North", false, {}, nullptr, npc.get()}, {"South", false}});
  // This reference turns empty once the object is destroyed, which is how the end of the
  // controller is seen below.
  Ref<GameObject> controller = gm.Factions[1].GetNPCMgrIns();
  ASSERT_TRUE(controller);

  gm.OnFactionDefeated(1);
  // The repeated call must change nothing. Counting North out twice would take 3 down to 1 and
  // hand the player a win with South still in the match.
  gm.OnFactionDefeated(1);
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_THAT(events, ElementsAre("eliminated North"));
  Step();
  EXPECT_FALSE(controller);
}

TEST_F(DefeatTest, AnIDOutsideTheSlotsIsReported) {
  GameManager& gm = StartMatch({{"Player", true}, {"North", false}});
  // One ID lies past the end and one below zero. Both are reported, and the active count stays at
  // 2.
  gm.OnFactionDefeated(5);
  gm.OnFactionDefeated(-1);
  EXPECT_THAT(log.Errors(), ElementsAre("[Game Manager]: Faction ID 5 is not a faction slot.",
                                        "[Game Manager]: Faction ID -1 is not a faction slot."));
  EXPECT_EQ(gm.activeFactionsAmount, 2);
}

TEST_F(DefeatTest, EliminateAllDefeatsAFactionManagerWithNothingLeft) {
  auto tmpl = GameManagerTemplate({{"Player", true}, {"North", false}});
  tmpl->GetComponent<GameManager>()->defeatCondition = DefeatConditions::eliminateAll;
  GameManager& gm = StartMatch(*tmpl);
  // The manager has no units or buildings on its lists, so under this condition the check passes
  // its own slot on as defeated. With two slots that also ends the match.
  gm.Factions[1].FactionMgr->CheckFactionDefeat();
  EXPECT_TRUE(gm.Factions[1].Lost);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
}

TEST_F(DefeatTest, UnderDestroyCapitalAnEmptyFactionIsNotDefeated) {
  GameManager& gm = StartMatch({{"Player", true}, {"North", false}});
  ASSERT_EQ(gm.GetDefeatCondition(), DefeatConditions::destroyCapital);
  // The faction is as empty as in the test before; only the defeat condition differs, and here an
  // empty list means nothing.
  gm.Factions[1].FactionMgr->CheckFactionDefeat();
  EXPECT_FALSE(gm.Factions[1].Lost);
  EXPECT_THAT(events, IsEmpty());
}

// --- Population --------------------------------------------------------------------------------

TEST_F(GameManagerTest, PopulationUpdatesRaiseTheirEventsWithTheArgument) {
  AddBus();
  // The handlers are lambdas turned into function pointers by the plus sign, so they cannot
  // capture a local. The list is static for that reason and is cleared in case the test runs
  // repeatedly in one process.
  static std::vector<std::pair<std::string, int>> seen;
  seen.clear();
  CustomEvents::MaxPopulationUpdated.Subscribe(
      +[](GameManager::FactionInfo* s, int v) { seen.emplace_back("max " + s->Name, v); });
  CustomEvents::CurrentPopulationUpdated.Subscribe(
      +[](GameManager::FactionInfo* s, int v) { seen.emplace_back("current " + s->Name, v); });
  GameManager& gm = StartMatch({{"P", true, {}, nullptr, nullptr, 10}, {"N", false}});
  auto& slot = gm.Factions[0];

  // With true the amount is added: 10 + 5 = 15. The event still carries the argument, 5, and not
  // the new total.
  slot.UpdateMaxPopulation(5, true);
  EXPECT_EQ(slot.GetMaxPopulation(), 15);
  slot.UpdateCurrentPopulation(12);
  // With false the amount replaces the maximum instead of being subtracted, so it becomes 8, not
  // 15 - 8 = 7.
  slot.UpdateMaxPopulation(8, false);  // a population building was lost
  EXPECT_EQ(slot.GetMaxPopulation(), 8);
  // 8 places minus 12 people gives -4; free population is not clamped at 0.
  EXPECT_EQ(slot.GetFreePopulation(), -4);
  // The current population takes a signed change: 12 - 2 = 10.
  slot.UpdateCurrentPopulation(-2);
  EXPECT_EQ(slot.GetCurrentPopulation(), 10);
  EXPECT_THAT(seen, ElementsAre(std::pair<std::string, int>{"max P", 5},
                                std::pair<std::string, int>{"current P", 12},
                                std::pair<std::string, int>{"max P", 8},
                                std::pair<std::string, int>{"current P", -2}));
}

// --- The single-player menu's hand-over ------------------------------------------------------

class MenuHandOverTest : public GameManagerTest {
 protected:
  // Builds the menu as it would arrive from its own scene: the first faction is the player's, and
  // the initial populations are 20, 21, 22 and so on, so each slot can be told apart.
  SinglePlayerManager& AddMenu(int factions) {
    GameObject& o = scene->CreateObject("SinglePlayerMenu");
    auto& menu = o.AddComponent<SinglePlayerManager>();
    // The bare controller set up its own two factions and logged its missing maps: replace both.
    menu.Factions.clear();
    log.Clear();
    for (int i = 0; i < factions; ++i) {
      SinglePlayerManager::FactionVars f;
      f.FactionName = "Menu " + std::to_string(i);
      f.FactionColor = {0, 1, 0, 1};
      f.playerControlled = i == 0;
      f.InitialPopulation = 20 + i;
      f.TypeInfo = &type;
      // The player's entry gets a template as well, so the hand-over can be seen dropping it.
      f.npcMgr = npc.get();
      menu.Factions.push_back(f);
    }
    return menu;
  }
  // The menu entries point at this type and at the NPC template below, so both belong to the
  // fixture and live through the match.
  FactionTypeInfo type;
  std::unique_ptr<GameObject> npc = NPCTemplate("Easy NPC");
};

TEST_F(MenuHandOverTest, MenuChoicesFillTheSlotsAndSurplusSlotsGoBeforeAnyFrame) {
  // The menu has to be in the scene before the match starts, since set-up looks for it then.
  Ref<SinglePlayerManager> menu = &AddMenu(2);
  auto tmpl = GameManagerTemplate(
      {{"A", false, {1, 0, 0}}, {"B", true, {2, 0, 0}}, {"C", false, {3, 0, 0}}});
  // Taken before the match starts, because set-up removes the third slot and the path to its
  // capital with it.
  Ref<GameObject> thirdCapital = tmpl->GetComponent<GameManager>()->Factions[2].CapitalBuilding;
  GameManager& gm = StartMatch(*tmpl);

  ASSERT_EQ(gm.Factions.size(), 2u);
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  // No frame has been stepped, so the capital, the surplus slot and the menu must already be gone
  // when set-up returns.
  EXPECT_FALSE(thirdCapital);
  EXPECT_EQ(gm.gameObject().GetComponents<FactionManager>().size(), 2u);
  EXPECT_FALSE(menu);

  EXPECT_EQ(gm.Factions[0].Name, "Menu 0");
  // In the scene the player flag was on the second slot; the menu's flags overwrite it, and the
  // player moves to slot 0.
  EXPECT_TRUE(gm.Factions[0].playerControlled);
  EXPECT_FALSE(gm.Factions[0].npcMgr);
  // The menu's initial population, 20 + 0, becomes the slot's maximum.
  EXPECT_EQ(gm.Factions[0].maxPopulation, 20);
  EXPECT_EQ(gm.Factions[0].TypeInfo.get(), &type);
  EXPECT_EQ(gm.Factions[1].Name, "Menu 1");
  EXPECT_FALSE(gm.Factions[1].playerControlled);
  EXPECT_EQ(gm.Factions[1].npcMgr.get(), npc.get());
  EXPECT_EQ(gm.Factions[1].FactionColor, (Color{0, 1, 0, 1}));
  EXPECT_EQ(GameManager::PlayerFactionID, 0);
  ASSERT_TRUE(gm.Factions[1].GetNPCMgrIns());
  EXPECT_EQ(gm.Factions[1].GetNPCMgrIns()->name(), "Easy NPC");
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(MenuHandOverTest, MoreMenuFactionsThanSlotsKeepsTheScenesSlotsAndDropsTheSetup) {
  // Three menu factions face two slots, and the whole setup is refused; the first two are not
  // squeezed in.
  Ref<SinglePlayerManager> menu = &AddMenu(3);
  GameManager& gm = StartMatch({{"A", false}, {"B", true}});
  EXPECT_THAT(log.Errors(),
              ElementsAre("[Game Manager]: Not enough slots available for all the factions coming "
                          "from the single player menu."));
  ASSERT_EQ(gm.Factions.size(), 2u);
  EXPECT_EQ(gm.Factions[0].Name, "A");
  // The slot keeps the maximum the scene gave it; a menu value would have been 21.
  EXPECT_EQ(gm.Factions[1].maxPopulation, 10);
  EXPECT_EQ(GameManager::PlayerFactionID, 1);
  // The refused setup is destroyed: a later visit to the menu must not find it.
  EXPECT_FALSE(menu);
  EXPECT_FALSE(SinglePlayerManager::instance);
}

// --- God mode ----------------------------------------------------------------------------------

TEST_F(GameManagerTest, GodModeStartsOffAndTogglesWithItsLabelColour) {
  GodMode::Enabled = true;  // left on by an earlier match
  GameObject& button = scene->CreateObject("God mode button");
  auto& label = button.AddComponent<Text>();
  auto& god = button.AddComponent<GodMode>();
  // The label is attached before the first step, so the starting state can colour it red.
  god.ButtonText = &label;
  Step();
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  EXPECT_FALSE(GodMode::Enabled);
  EXPECT_EQ(label.color, red);
  god.ToggleGodMode();
  EXPECT_TRUE(GodMode::Enabled);
  EXPECT_EQ(label.color, green);
  god.ToggleGodMode();
  EXPECT_FALSE(GodMode::Enabled);
  EXPECT_EQ(label.color, red);

  // Without a label the switch still works.
  auto& bare = scene->CreateObject("Bare").AddComponent<GodMode>();
  // The switch is shared by the components, and the button left it off, so one toggle here turns
  // it on.
  bare.ToggleGodMode();
  EXPECT_TRUE(GodMode::Enabled);
}

}  // namespace
}  // namespace rts
