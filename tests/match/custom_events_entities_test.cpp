// The event bus with real units, buildings and attacks: every raise's debug line and the event
// it notifies, the order in which a match's own flow raises them, and the example listener.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "entities/entity_fixture.h"
#include "game/game_types.h"
#include "match/custom_events_example.h"
#include "platform/content/type_registry.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the handlers received, one line per call: the payload, described.
std::vector<std::string> received;

// Takes units and buildings alike, as both convert to their base class. Null has a text of its own
// because some cases raise events with nothing in them.
std::string Describe(const FactionEntity* e) { return e ? e->GetName() : "null"; }
// The owner goes through the overload above, so an attack without an owner would read "attack of
// null".
std::string Describe(const AttackEntity* a) {
  return a ? fmt::format("attack of {}", Describe(a->Owner())) : "null";
}
std::string Describe(const GameManager::FactionInfo* slot) { return slot ? slot->Name : "null"; }
std::string Describe(float value) { return fmt::format("{}", value); }

// One template serves events of different signatures: the argument types pick the Describe
// overloads, and the results become a single line. A unit, -25 and another unit give "Ann, -25,
// Rex".
template <class... Args>
void Record(Args... args) {
  const std::vector<std::string> parts{Describe(args)...};
  received.push_back(fmt::format("{}", fmt::join(parts, ", ")));
}

/// Subscribes the recorder to `event`; the returned call unsubscribes it.
template <class... Args>
std::function<void()> Listen(Event<Args...>& event) {
  // Each signature has its own instance of Record, and its address is the same here and in the
  // returned call. That is how Unsubscribe finds the registration again.
  event.Subscribe(&Record<Args...>);
  // The event is captured by reference, so it must outlive the returned call. The events used here
  // are static members of CustomEvents, which do.
  return [&event] { event.Unsubscribe(&Record<Args...>); };
}

// One row of the table below: an event, the bus method that must notify it, and the two texts
// expected from that single raise.
struct RaiseCase {
  const char* what;
  // A function and not a finished subscription, so that building the table subscribes nothing.
  // Calling it subscribes the recorder and hands back the call that undoes it.
  std::function<std::function<void()>()> listen;  ///< subscribes to the event it must notify
  std::function<void(CustomEvents&)> raise;
  std::string line;     ///< the debug line
  std::string payload;  ///< what the handler must receive
};

// A running match between Blue, the player's faction with ID 0, and Red with ID 1, plus templates
// to spawn from. The soldier has an attack and the worker has none, so attack events need a
// soldier.
class CustomEventsEntitiesTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    // The list is a global and would otherwise still hold the lines of the test before.
    received.clear();
    AddServices();
    // The order of this list sets the faction IDs that SpawnUnit takes and the debug lines print:
    // Blue is 0 and Red is 1.
    StartMatchWithCapitals({{"Blue", true, {-20, 0, -20}}, {"Red", false, {20, 0, 20}}});
    worker = &UnitTemplate({.code = "worker", .movement = false});
    soldier = &UnitTemplate({.code = "soldier", .movement = false, .attack = true});
    house = &BuildingTemplate({.code = "house"});
  }
  // Gives the unit a name that the expected lines can tell apart, and returns the same unit so
  // that the call can wrap SpawnUnit.
  Unit& Named(Unit& u, const std::string& name) {
    u._name = name;
    return u;
  }
  GameObject* worker = nullptr;
  GameObject* soldier = nullptr;
  GameObject* house = nullptr;
};

TEST_F(CustomEventsEntitiesTest, EachRaiseWritesItsLineOnlyWhenDebuggingAndNotifiesItsEvent) {
  // Two units of Blue and one of Red, so that lines with two participants show which of them is
  // the subject and whose faction ID is printed.
  Unit& ann = Named(SpawnUnit(*worker, {0, 0, 0}, 0), "Ann");
  Unit& bob = Named(SpawnUnit(*worker, {2, 0, 0}, 0), "Bob");
  Unit& rex = Named(SpawnUnit(*soldier, {8, 0, 8}, 1), "Rex");
  Building& home =
      *BuildingManager::CreatePlacedInstance(house->GetComponent<Building>(), {-5, 0, 5}, 0, false);
  home._name = "Home";
  Step();
  AttackEntity* attack = rex.AttackComp.get();
  // The attack cases would expect "attack of Rex" but receive "null" without this component, so
  // the test stops here if it is absent.
  ASSERT_NE(attack, nullptr);
  GameManager::FactionInfo& blue = GameManager::Instance->Factions[0];

  using CE = CustomEvents;
  // The raises call the bus directly and do not act out what they announce: after "unit dead" Rex
  // is still there for the later rows. The lines are compared in full, so a changed letter in a
  // message fails its row.
  const std::vector<RaiseCase> cases = {
      {"unit created", [] { return Listen(CE::UnitCreated); },
       [&](CE& b) { b.OnUnitCreated(&ann); }, "Unit 'Ann' (Faction ID 0) created", "Ann"},
      {"unit dead", [] { return Listen(CE::UnitDead); }, [&](CE& b) { b.OnUnitDead(&rex); },
       "Unit 'Rex' (Faction ID 1) dead", "Rex"},
      {"unit selected", [] { return Listen(CE::UnitSelected); },
       [&](CE& b) { b.OnUnitSelected(&ann); }, "Unit 'Ann' (Faction ID 0) selected", "Ann"},
      {"unit deselected", [] { return Listen(CE::UnitDeselcted); },
       [&](CE& b) { b.OnUnitDeselected(&ann); }, "Unit 'Ann' (Faction ID 0) deselected", "Ann"},
      {"move attempt", [] { return Listen(CE::UnitMoveAttempt); },
       [&](CE& b) { b.OnUnitMoveAttempt(&bob); }, "Player attempted to move Unit: 'Bob'", "Bob"},
      {"unit health, whole", [] { return Listen(CE::UnitHealthUpdated); },
       [&](CE& b) { b.OnUnitHealthUpdated(&ann, -25, &rex); },
       "Unit 'Ann' (Faction ID 0) health has been updated by -25", "Ann, -25, Rex"},
      {"unit health, fraction", [] { return Listen(CE::UnitHealthUpdated); },
       [&](CE& b) { b.OnUnitHealthUpdated(&ann, 12.5f, nullptr); },
       "Unit 'Ann' (Faction ID 0) health has been updated by 12.5", "Ann, 12.5, null"},
      {"start building", [] { return Listen(CE::UnitStartBuilding); },
       [&](CE& b) { b.OnUnitStartBuilding(&bob, &home); },
       "Unit 'Bob' (Faction ID 0) started constructing building: 'Home'", "Bob, Home"},
      {"stop building", [] { return Listen(CE::UnitStopBuilding); },
       [&](CE& b) { b.OnUnitStopBuilding(&bob, &home); },
       "Unit 'Bob' (Faction ID 0) stopped constructing building: 'Home'", "Bob, Home"},
      {"building order", [] { return Listen(CE::UnitBuildingOrder); },
       [&](CE& b) { b.OnUnitBuildingOrder(&bob, &home); },
       "Unit 'Bob' (Faction ID 0) has been orderd to construct: 'Home'", "Bob, Home"},
      {"start healing", [] { return Listen(CE::UnitStartHealing); },
       [&](CE& b) { b.OnUnitStartHealing(&ann, &bob); },
       "Unit 'Ann' (Faction ID 0) started healing unit: 'Bob'", "Ann, Bob"},
      {"stop healing", [] { return Listen(CE::UnitStopHealing); },
       [&](CE& b) { b.OnUnitStopHealing(&ann, &bob); },
       "Unit 'Ann' (Faction ID 0) stopped healing unit: 'Bob'", "Ann, Bob"},
      {"start converting", [] { return Listen(CE::UnitStartConverting); },
       [&](CE& b) { b.OnUnitStartConverting(&rex, &ann); },
       "Unit 'Rex' (Faction ID 1) started converting unit: 'Ann'", "Rex, Ann"},
      {"stop converting", [] { return Listen(CE::UnitStopConverting); },
       [&](CE& b) { b.OnUnitStopConverting(&rex, &ann); },
       "Unit 'Rex' (Faction ID 1) stopped converting unit: 'Ann'", "Rex, Ann"},
      {"converted", [] { return Listen(CE::UnitConverted); },
       [&](CE& b) { b.OnUnitConverted(&rex, &ann); }, "Ann has been converted.", "Rex, Ann"},
      {"attack switch", [] { return Listen(CE::AttackSwitch); },
       [&](CE& b) { b.OnAttackSwitch(attack, nullptr); },
       "Faction Entity 'Rex' (Faction ID: 1) has changed its attack type.", "attack of Rex, null"},
      {"target locked", [] { return Listen(CE::AttackTargetLocked); },
       [&](CE& b) { b.OnAttackTargetLocked(attack, &ann); },
       "Faction Entity 'Rex' (Faction ID: 1) just locked attack victim: Ann", "attack of Rex, Ann"},
      {"attack performed", [] { return Listen(CE::AttackPerformed); },
       [&](CE& b) { b.OnAttackPerformed(attack, &home); },
       "Faction Entity 'Rex' (Faction ID: 1) just performed attack on victim: Home",
       "attack of Rex, Home"},
      {"attacker in range", [] { return Listen(CE::AttackerInRange); },
       [&](CE& b) { b.OnAttackerInRange(attack, &ann); },
       "Faction Entity 'Rex' (Faction ID: 1) is in attack range of: Ann", "attack of Rex, Ann"},
      {"building placed", [] { return Listen(CE::BuildingPlaced); },
       [&](CE& b) { b.OnBuildingPlaced(&home); }, "Building 'Home' (Faction ID 0) placed", "Home"},
      {"building built", [] { return Listen(CE::BuildingBuilt); },
       [&](CE& b) { b.OnBuildingBuilt(&home); }, "Building 'Home' (Faction ID 0) built", "Home"},
      {"building destroyed", [] { return Listen(CE::BuildingDestroyed); },
       [&](CE& b) { b.OnBuildingDestroyed(&home); }, "Building 'Home' (Faction ID 0) destroyed",
       "Home"},
      {"building selected", [] { return Listen(CE::BuildingSelected); },
       [&](CE& b) { b.OnBuildingSelected(&home); }, "Building 'Home' (Faction ID 0) selected",
       "Home"},
      {"building deselected", [] { return Listen(CE::BuildingDeselected); },
       [&](CE& b) { b.OnBuildingDeselected(&home); }, "Building 'Home' (Faction ID 0) deselected",
       "Home"},
      {"start placement", [] { return Listen(CE::BuildingStartPlacement); },
       [&](CE& b) { b.OnBuildingStartPlacement(&home); },
       "Building 'Home' (Faction ID 0) started getting placed.", "Home"},
      {"stop placement", [] { return Listen(CE::BuildingStopPlacement); },
       [&](CE& b) { b.OnBuildingStopPlacement(&home); },
       "Building 'Home' (Faction ID 0) stopped getting placed.", "Home"},
      {"building health", [] { return Listen(CE::BuildingHealthUpdated); },
       [&](CE& b) { b.OnBuildingHealthUpdated(&home, -7.5f, &rex); },
       "Building 'Home' (Faction ID 0) health has been updated by: -7.5", "Home, -7.5, Rex"},
      {"max population", [] { return Listen(CE::MaxPopulationUpdated); },
       [&](CE& b) { b.OnMaxPopulationUpdated(&blue, 5); },
       "Blue just updated its max population by 5", "Blue, 5"},
      // A payload that is already gone must not take the game down once debugging is on.
      {"missing units", [] { return Listen(CE::UnitStartHealing); },
       [](CE& b) { b.OnUnitStartHealing(nullptr, nullptr); },
       "Unit '' (Faction ID -1) started healing unit: ''", "null, null"},
      {"missing attack", [] { return Listen(CE::AttackPerformed); },
       [](CE& b) { b.OnAttackPerformed(nullptr, nullptr); },
       "Faction Entity '' (Faction ID: -1) just performed attack on victim: ", "null, null"},
      {"missing slot", [] { return Listen(CE::FactionWin); },
       [](CE& b) { b.OnFactionWin(nullptr); }, "Faction:  won the game.", "null"},
  };

  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder listens to one event at a time. A raise that notified a different event would
    // leave the received list empty and fail the row.
    const std::function<void()> stop = c.listen();
    // The same raise runs twice: first with debugging off, where the handler is called and nothing
    // is logged, then with it on, where the line appears as well.
    for (bool debug : {false, true}) {
      // Both lists are emptied before each pass, so exactly one payload and at most one line may
      // be there afterwards.
      log.Clear();
      received.clear();
      bus->DebugEnabled = debug;
      c.raise(*bus);
      EXPECT_THAT(received, ElementsAre(c.payload));
      if (debug)
        EXPECT_THAT(log.Texts(), ElementsAre(c.line));
      else
        EXPECT_THAT(log.lines, IsEmpty());
      // This matters most for the rows with missing payloads, which must give empty names and the
      // ID -1 without an error being logged.
      EXPECT_THAT(log.Errors(), IsEmpty());
    }
    // Needed before the next row: the two health rows share an event, and a recorder left behind
    // would receive the second payload twice.
    stop();
  }
}

TEST_F(CustomEventsEntitiesTest, AMatchWonRaisesItsEventsInTheOrderThingsHappen) {
  Unit& ann = Named(SpawnUnit(*worker, {0, 0, 0}, 0), "Ann");
  Named(SpawnUnit(*soldier, {8, 0, 8}, 1), "Rex");
  // Looked up while the capital still stands; the reference is used once, for the blow that brings
  // it down.
  Building& redCapital =
      *GameManager::Instance->Factions[1].CapitalBuilding->GetComponent<Building>();
  Step();
  // Debugging goes on and the log is emptied only after the spawning, so the expected list starts
  // with the selection.
  bus->DebugEnabled = true;
  log.Clear();
  // Six events share one recorder, so `received` shows their order relative to each other and not
  // just within each event.
  const std::function<void()> stops[] = {
      Listen(CustomEvents::UnitSelected),      Listen(CustomEvents::UnitDeselcted),
      Listen(CustomEvents::UnitDead),          Listen(CustomEvents::BuildingDestroyed),
      Listen(CustomEvents::FactionEliminated), Listen(CustomEvents::FactionWin)};

  // The player's unit is selected; then Red's capital falls, which defeats Red and wins the
  // match: the capital's population goes, then Red's army, the win clears the player's
  // selection, and the capital's own destruction is announced last, once its health has finished
  // with it.
  selectionMgr->SelectUnit(ann, false);
  // The damage of 10000 is meant to exceed the capital's health by far. This single call sets off
  // the whole chain checked below, without another Step.
  redCapital.HealthComp->AddHealth(-10000, &ann);

  // The names stand for Ann selected, Rex dead, Red eliminated, Ann deselected, Blue winning and
  // the capital destroyed.
  EXPECT_THAT(received, ElementsAre("Ann", "Rex", "Red", "Ann", "Blue", "capital"));
  // The log has eight lines against six payloads, because the two population updates have no
  // recorder. The capital takes back its 10 places first, then Rex's death lowers the current
  // population by 1.
  EXPECT_THAT(
      log.Infos(),
      ElementsAre(
          "Unit 'Ann' (Faction ID 0) selected", "Red just updated its max population by -10",
          "Red just updated its current population by -1", "Unit 'Rex' (Faction ID 1) dead",
          "Faction: Red has been eliminated from the game.", "Unit 'Ann' (Faction ID 0) deselected",
          "Faction: Blue won the game.", "Building 'capital' (Faction ID 1) destroyed"));
  EXPECT_TRUE(selectionMgr->SelectedUnits.empty());
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  for (const auto& stop : stops) stop();
}

// --- The example listener ------------------------------------------------------------------

class CustomEventsExampleTest : public CustomEventsEntitiesTest {
 protected:
  static constexpr const char* kLine = "Local player created a new Unit";
  // Counts over the whole test, since the log is not cleared in between. An unchanged number after
  // a spawn therefore means that the listener stayed silent.
  int Lines() const {
    const auto infos = log.Infos();
    return static_cast<int>(std::count(infos.begin(), infos.end(), kLine));
  }
};

TEST_F(CustomEventsExampleTest, ListensOnlyBetweenOnEnabledAndOnDisabledToThePlayersUnits) {
  auto& example = scene->CreateObject("Script").AddComponent<CustomEventsExample>();
  Step();
  SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  EXPECT_EQ(Lines(), 0);  // being enabled as a component does not subscribe it

  // The method is called by hand here, as the Step after adding the component did not subscribe
  // it.
  example.OnEnabled();
  SpawnUnit(*worker, {2, 0, 0}, 0);
  SpawnUnit(*worker, {4, 0, 0}, 1);                          // Red's
  SpawnUnit(*worker, {6, 0, 0}, 0, nullptr, /*free=*/true);  // nobody's
  Step();
  // Of the three units just created, only the first belongs to the player's faction: the second is
  // Red's and the third is free although it was spawned with ID 0.
  EXPECT_EQ(Lines(), 1);

  example.OnDisabled();
  SpawnUnit(*worker, {8, 0, 0}, 0);
  Step();
  EXPECT_EQ(Lines(), 1);
  // The one handler left is the no-op that the event itself holds, so OnDisabled has removed the
  // example's registration.
  EXPECT_EQ(CustomEvents::UnitCreated.HandlerCount(), 1u);
}

TEST_F(CustomEventsExampleTest, IsCalledByNameAndLeavesTheBusWhenDestroyed) {
  TypeRegistry types;
  RegisterGameTypes(types);
  const TypeRegistry::ComponentType* type = types.FindComponent("CustomEventsExample");
  // The component must be registered under this exact name, or content that refers to it by name
  // could not create it.
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type->make()->TypeName(), "CustomEventsExample");

  GameObject& script = scene->CreateObject("Script");
  auto& example = script.AddComponent<CustomEventsExample>();
  // A button or a script calls the two operations by name; twice subscribes twice.
  example.Invoke("OnEnabled", 0);
  // Each Invoke gets a Step in which to run before the handlers are counted.
  Step();
  example.Invoke("OnEnabled", 0);
  Step();
  // The no-op and two registrations of the same method, as a second OnEnabled does not replace the
  // first.
  EXPECT_EQ(CustomEvents::UnitCreated.HandlerCount(), 3u);
  SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  // One new unit gives two lines, one for each registration.
  EXPECT_EQ(Lines(), 2);

  // The handler lists outlive the scene: a destroyed listener leaves them entirely.
  scene->DestroyImmediate(script);
  // OnDisabled was not called before the object was destroyed, yet both registrations are gone and
  // only the no-op is left.
  EXPECT_EQ(CustomEvents::UnitCreated.HandlerCount(), 1u);
  SpawnUnit(*worker, {2, 0, 0}, 0);
  Step();
  // A further unit of the player adds no line, so the total stays at the two from before.
  EXPECT_EQ(Lines(), 2);
}

}  // namespace
}  // namespace rts
