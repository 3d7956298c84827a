/*
 * Checks the event bus by itself, with plain functions and small listeners in place of real units.
 * The tests add a bus, subscribe handlers to its static events, raise through the bus and compare
 * the global call list and the captured log with what they expect. They cover the order of
 * handlers, changes and exceptions during a raise, the debug lines, and how long buses and
 * listeners live. Handler lists are static while the bus is a component in a scene, so several
 * tests look at what is left when one of them goes away. Handler counts include the no-op that
 * each event holds from the start.
 */
#include "match/custom_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "match_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Handlers append here in the order they run, so one comparison checks who was called, how often
// and in which order.
std::vector<std::string> calls;

// Reads the slot's name and therefore needs a real slot, whereas B ignores its argument.
void A(GameManager::FactionInfo* slot) { calls.push_back("A " + slot->Name); }
void B(GameManager::FactionInfo*) { calls.push_back("B"); }

// A plain object and not a component, so its destruction does not end its subscriptions. It has to
// live as long as a raise can still reach it.
struct Listener {
  std::string name;
  void OnWin(GameManager::FactionInfo*) { calls.push_back(name); }
  // Adds another B on each call, so B's registrations grow with the number of raises.
  void SubscribeB(GameManager::FactionInfo*) {
    calls.push_back(name);
    CustomEvents::FactionWin.Subscribe(&B);
  }
  // The handler is bound anew, and it matches the registered one because the method and the object
  // are the same.
  void UnsubscribeSelf(GameManager::FactionInfo*) {
    calls.push_back(name);
    CustomEvents::FactionWin.Unsubscribe(GameEventHandler::Bind<&Listener::UnsubscribeSelf>(this));
  }
};

class CustomEventsTest : public testing::MatchFixture {
 protected:
  // Runs before each test and empties the global list, which would otherwise keep the calls of the
  // previous test.
  CustomEventsTest() {
    calls.clear();
    slot.Name = "Blue";
  }
  GameManager::FactionInfo slot;
};

TEST_F(CustomEventsTest, HandlersRunInSubscriptionOrderAndTwiceWhenSubscribedTwice) {
  CustomEvents& bus = AddBus();
  Listener x{"x"};
  auto onWin = GameEventHandler::Bind<&Listener::OnWin>(&x);
  CustomEvents::FactionWin.Subscribe(&A);
  CustomEvents::FactionWin.Subscribe(onWin);
  CustomEvents::FactionWin.Subscribe(&A);
  // Three registrations and the no-op make four; subscribing A a second time is not folded into
  // the first.
  EXPECT_EQ(CustomEvents::FactionWin.HandlerCount(), 4u);  // with the no-op
  bus.OnFactionWin(&slot);
  EXPECT_THAT(calls, ElementsAre("A Blue", "x", "A Blue"));

  // Unsubscribing removes the last registration of that handler only.
  calls.clear();
  // The list was A, x, A. Taking out the last A leaves A, x; taking out the first would have left
  // x, A, which the next check would catch.
  CustomEvents::FactionWin.Unsubscribe(&A);
  bus.OnFactionWin(&slot);
  EXPECT_THAT(calls, ElementsAre("A Blue", "x"));

  // A handler that is not registered, or the same method on another object, is not removed.
  Listener y{"y"};
  calls.clear();
  CustomEvents::FactionWin.Unsubscribe(&B);
  // y has the same method as x but is another object, so nothing matches and x stays registered.
  CustomEvents::FactionWin.Unsubscribe(GameEventHandler::Bind<&Listener::OnWin>(&y));
  bus.OnFactionWin(&slot);
  EXPECT_THAT(calls, ElementsAre("A Blue", "x"));
  CustomEvents::FactionWin.Unsubscribe(onWin);
  CustomEvents::FactionWin.Unsubscribe(&A);
  EXPECT_EQ(CustomEvents::FactionWin.HandlerCount(), 1u);

  // The enable/disable form: on subscribes, off removes that registration again.
  calls.clear();
  // The same handler value serves both calls. The raise after the second one adds nothing, so "x"
  // appears once.
  CustomEvents::FactionWin.SetSubscribed(onWin, true);
  bus.OnFactionWin(&slot);
  CustomEvents::FactionWin.SetSubscribed(onWin, false);
  bus.OnFactionWin(&slot);
  EXPECT_THAT(calls, ElementsAre("x"));
}

TEST_F(CustomEventsTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
  CustomEvents& bus = AddBus();
  Listener adder{"adder"};
  Listener leaver{"leaver"};
  CustomEvents::FactionWin.Subscribe(GameEventHandler::Bind<&Listener::SubscribeB>(&adder));
  CustomEvents::FactionWin.Subscribe(GameEventHandler::Bind<&Listener::UnsubscribeSelf>(&leaver));
  CustomEvents::FactionWin.Subscribe(&A);

  bus.OnFactionWin(&slot);
  // B was added during this raise and is not called yet, and the leaver's removal does not make
  // the raise skip A, which follows it.
  EXPECT_THAT(calls, ElementsAre("adder", "leaver", "A Blue"));
  calls.clear();
  bus.OnFactionWin(&slot);
  // B comes last because new handlers go to the end. The adder has run again and added a second B,
  // which would be heard from a third raise on.
  EXPECT_THAT(calls, ElementsAre("adder", "A Blue", "B"));
}

TEST_F(CustomEventsTest, AFailingHandlerStopsTheRaiseAndReachesTheRaiser) {
  CustomEvents& bus = AddBus();
  CustomEvents::FactionWin.Subscribe(&A);
  // The plus sign turns the lambda into a plain function pointer, the form in which A and B are
  // passed as well.
  CustomEvents::FactionWin.Subscribe(
      +[](GameManager::FactionInfo*) { throw std::runtime_error("boom"); });
  CustomEvents::FactionWin.Subscribe(&B);
  EXPECT_THROW(bus.OnFactionWin(&slot), std::runtime_error);
  // A ran before the exception and its call stands; B was behind the failing handler and is not
  // reached.
  EXPECT_THAT(calls, ElementsAre("A Blue"));
}

TEST_F(CustomEventsTest, DebugLinesAreWrittenOnlyWhenEnabled) {
  CustomEvents& bus = AddBus(false);
  // Ten raises, with null for the task launchers. With debugging on they give nine lines, because
  // a custom command writes none.
  auto raiseAll = [&] {
    bus.OnTaskLauncherAdded(nullptr, -1, -1);
    bus.OnTaskLauncherRemoved(nullptr, -1, -1);
    bus.OnTaskLaunched(nullptr, 3, 1);
    bus.OnTaskCanceled(nullptr, 3, 0);
    bus.OnTaskCompleted(nullptr, 3, 0);
    bus.OnCurrentPopulationUpdated(&slot, -2);
    bus.OnMaxPopulationUpdated(&slot, 15);
    bus.OnFactionEliminated(&slot);
    bus.OnFactionWin(&slot);
    bus.OnCustomCommand(NetworkInput{});
  };
  raiseAll();
  EXPECT_THAT(log.lines, IsEmpty());

  bus.DebugEnabled = true;
  raiseAll();
  EXPECT_THAT(
      log.Infos(),
      ElementsAre(
          "Task Launcher has been added.", "Task Launcher has been removed.",
          "Task Launcher launched a task.", "Task Launcher canceled a pending task.",
          "Task Launcher completed a task.", "Blue just updated its current population by -2",
          "Blue just updated its max population by 15",
          "Faction: Blue has been eliminated from the game.", "Faction: Blue won the game."));
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(CustomEventsTest, ARaiseWithoutSubscribersOnlyLogs) {
  CustomEvents& bus = AddBus(true);
  // One handler means the no-op alone, so the raise below has nobody to notify and still writes
  // its line.
  EXPECT_EQ(CustomEvents::FactionEliminated.HandlerCount(), 1u);
  bus.OnFactionEliminated(&slot);
  EXPECT_THAT(log.Texts(), ElementsAre("Faction: Blue has been eliminated from the game."));
}

TEST_F(CustomEventsTest, CustomCommandsArriveByValueAndAreNeverLogged) {
  CustomEvents& bus = AddBus(true);
  // Static, because a lambda without captures can still use it and so remains convertible to a
  // function pointer.
  static NetworkInput received;
  CustomEvents::CustomCommand.Subscribe(+[](NetworkInput in) {
    received = in;
    in.value = 0;  // a copy: the raiser's record is not touched
  });
  NetworkInput command{.factionID = 2,
                       .sourceMode = InputMode::customCommand,
                       .targetMode = InputMode::attack,
                       .sourceID = 4,
                       .groupSourceID = "1,2",
                       .targetID = 7,
                       .initialPosition = {1, 0, 2},
                       .targetPosition = {3, 0, 4},
                       .value = 9};
  bus.OnCustomCommand(command);
  EXPECT_EQ(received, command);
  // The handler set its own copy to 0, and the raiser's record still holds 9.
  EXPECT_EQ(command.value, 9);
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(CustomEventsTest, ASecondBusRemovesItselfAndTheFirstStaysTheInstance) {
  CustomEvents& first = AddBus();
  GameObject& other = scene->CreateObject("More events");
  Ref<CustomEvents> second = &other.AddComponent<CustomEvents>();
  EXPECT_EQ(CustomEvents::instance.get(), &first);
  // The second bus exists until this Step. Afterwards the component is gone while the object that
  // carried it remains.
  Step();
  EXPECT_FALSE(second);
  EXPECT_FALSE(other.destroyed());
  EXPECT_EQ(CustomEvents::instance.get(), &first);
}

// A listener that never unsubscribes; it can destroy another object when it hears the event.
class WinListener : public Component {
  RTS_COMPONENT(WinListener)
 public:
  std::string name;
  // Reads as null once the object is gone, so a second raise does not try to destroy it again.
  Ref<GameObject> destroyOnWin;
  void OnWin(GameManager::FactionInfo*) {
    calls.push_back(name);
    if (GameObject* o = destroyOnWin.get()) scene()->DestroyImmediate(*o);
  }
  // Already runs inside AddComponent: the test below counts the handlers before any Step.
  void Awake() override { CustomEvents::FactionWin.Subscribe(GameEventHandler::Bind<&WinListener::OnWin>(this)); }
};

TEST_F(CustomEventsTest, ADestroyedListenerIsNeverCalledAgain) {
  CustomEvents& bus = AddBus();
  // The name is set after Awake has subscribed the listener, which is fine because OnWin reads it
  // only when called.
  auto listen = [&](const std::string& name) -> WinListener& {
    auto& l = scene->CreateObject(name).AddComponent<WinListener>();
    l.name = name;
    return l;
  };
  WinListener& a = listen("a");
  WinListener& b = listen("b");
  WinListener& c = listen("c");
  // The handlers run in the order a, b, c, so a destroys b just before b's turn would come.
  a.destroyOnWin = &b.gameObject();
  EXPECT_EQ(CustomEvents::FactionWin.HandlerCount(), 4u);

  // b dies in the middle of the raise that has it in its list: it is skipped.
  bus.OnFactionWin(&slot);
  EXPECT_THAT(calls, ElementsAre("a", "c"));
  // The no-op, a and c are left; b's registration went with its object.
  EXPECT_EQ(CustomEvents::FactionWin.HandlerCount(), 3u);

  // A destruction at the end of the frame ends c's subscription too.
  calls.clear();
  // Unlike DestroyImmediate, this takes effect at the end of the frame, so the Step is needed
  // before the next raise.
  scene->Destroy(c.gameObject());
  Step();
  bus.OnFactionWin(&slot);
  EXPECT_THAT(calls, ElementsAre("a"));
}

TEST_F(CustomEventsTest, ANewSceneStartsWithNoHandlersNoBusAndTheDeclaredStatics) {
  AddBus();
  CustomEvents::FactionWin.Subscribe(&A);
  scene->CreateObject("l").AddComponent<WinListener>();
  // These statics, the time scale and the frame count are moved off their starting values, so the
  // checks after NewScene show a real reset.
  GameManager::PlayerFactionID = 3;
  GameManager::GameState = GameStates::Over;
  Time::timeScale = 0;
  Step(5);

  NewScene("Next match");
  EXPECT_FALSE(CustomEvents::instance);
  // Both the plain function and the component's handler are gone, and the no-op is back or still
  // there.
  EXPECT_EQ(CustomEvents::FactionWin.HandlerCount(), 1u);
  EXPECT_EQ(GameManager::PlayerFactionID, -1);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(Time::frameCount, 0);

  CustomEvents& next = AddBus();
  EXPECT_EQ(CustomEvents::instance.get(), &next);
  next.OnFactionWin(&slot);
  // The new bus raises normally, but neither A nor the listener of the old scene hears it.
  EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
}  // namespace rts
