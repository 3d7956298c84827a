// Tasks, upgrades, transports and portals on the shipped content.
#include <gtest/gtest.h>

#include <algorithm>

#include "economy/resource_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "tasks/task_launcher.h"
#include "tasks/task_manager.h"
#include "tasks/upgrade.h"
#include "tasks/upgrade_manager.h"
#include "transport/apc.h"
#include "transport/portal.h"

namespace rts {
namespace {

using Msg = TaskManager::AddTaskMsg;

// The handler below is a free function and can hold no state of its own, so it counts here. The
// count outlives a test, so the test that reads it sets it to 0 first.
int launchersAdded = 0;
void CountLauncherAdded(TaskLauncher*, int, int) { ++launchersAdded; }

// A match of the shipped content on a named map. content is declared before runner because
// runner's initialiser uses *content, and members are destroyed in reverse order, so runner goes
// while content still exists.
struct Match {
  std::unique_ptr<Content> content = LoadGameContent(std::string(RTS_SOURCE_DIR) + "/content");
  MatchRunner runner{*content};
  // The checks are EXPECT_ because gtest's ASSERT_ macros return from the function, which a
  // constructor doesn't allow. After a failure here the test body still runs. One frame is played
  // before the test gets the match.
  explicit Match(const char* map) {
    EXPECT_TRUE(content->errors().empty());
    MatchOptions o;
    o.map = map;
    o.seconds = 600;
    EXPECT_TRUE(runner.Start(o));
    runner.Frame();
  }
  // Counts 30 frames to a second and drops a part of a frame: Run(0.5) plays 15 frames, Run(20)
  // plays 600.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) runner.Frame();
  }
  Scene& scene() { return *runner.scene(); }
  GameManager::FactionInfo& slot(int f) { return GameManager::Instance->Factions[f]; }
  // Looks the capital up in the faction's slot on each call, so a call made after an upgrade gives
  // the building that took the old one's place.
  Building& capital(int f) { return *slot(f).CapitalBuilding->GetComponent<Building>(); }
  const Building* Template(const char* name) {
    return content->FindTemplate(name)->GetComponent<Building>();
  }
  // Counts the faction's units with exactly this code and passes over refs that are empty. An
  // upgraded soldier counts as "veteran", not under its old code.
  int Count(int f, const std::string& code) {
    FactionManager& fm = *slot(f).FactionMgr;
    return static_cast<int>(std::count_if(fm.Units.begin(), fm.Units.end(), [&](const Ref<Unit>& u) {
      return u && u->GetCode() == code;
    }));
  }
  // Places a building for faction 0 at an offset from its capital, under that capital's border,
  // then completes it by adding the whole maximum health at once instead of sending builders. A
  // frame runs after each of the two steps, so the caller gets a building that has lived through
  // both.
  Building* BuildNear(const char* name, Vec3 offset) {
    Building* b = BuildingManager::CreatePlacedInstance(
        Template(name), capital(0).transform().position() + offset, capital(0).CurrentCenter.get(),
        0, false);
    runner.Frame();
    b->HealthComp->AddHealth(b->HealthComp->MaxHealth(), nullptr);
    runner.Frame();
    return b;
  }
};

// Checks that food and population stay exact through queuing, refusal, cancelling and training. A
// worker costs 50 food and counts in the population from the moment it is queued.
TEST(TasksContentTest, CapitalTrainsFiveWorkersWithExactStocksAfterACancelAtEachPosition) {
  Match m("green_valley");
  ResourceManager& stocks = *ResourceManager::instance;
  TaskManager& tasks = *TaskManager::instance;
  TaskLauncher& launcher = *m.capital(0).GetComponent<TaskLauncher>();
  stocks.AddResource(0, "food", 1000);
  const int food = stocks.GetResourceAmount(0, "food");
  const int population = m.slot(0).GetCurrentPopulation();
  const int workers = m.Count(0, "worker");
  // Each pass fills the queue, cancels one position and then empties it, so the next pass starts
  // from the same food and population.
  for (int position = 0; position < launcher.MaxTasks; ++position) {
    for (int i = 0; i < launcher.MaxTasks; ++i)
      ASSERT_EQ(tasks.AddTask(launcher, 0, TaskTypes::CreateUnit), Msg::Success);
    // A refused task must cost nothing: the stock checked next is down by MaxTasks workers, not by
    // one more.
    EXPECT_EQ(tasks.AddTask(launcher, 0, TaskTypes::CreateUnit), Msg::MaxTasksReached);
    EXPECT_EQ(stocks.GetResourceAmount(0, "food"), food - 50 * launcher.MaxTasks);
    // For a cancel the second argument is the position in the queue; for CreateUnit it is the
    // index in TasksList. With a queue of 5 the food goes from 250 below the start to 200 below.
    ASSERT_EQ(tasks.AddTask(launcher, position, TaskTypes::CancelPendingTask), Msg::Success);
    EXPECT_EQ(launcher.GetTaskQueueCount(), launcher.MaxTasks - 1) << position;
    EXPECT_EQ(stocks.GetResourceAmount(0, "food"), food - 50 * (launcher.MaxTasks - 1)) << position;
    EXPECT_EQ(m.slot(0).GetCurrentPopulation(), population + launcher.MaxTasks - 1) << position;
    launcher.CancelAllInProgressTasks();
    EXPECT_EQ(stocks.GetResourceAmount(0, "food"), food);
    EXPECT_EQ(m.slot(0).GetCurrentPopulation(), population);
  }
  // Four are queued, and a fifth joins once the first is done, so the queue is also extended while
  // it is running. Four tasks are then left, and the five reload times played below leave room to
  // spare.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(tasks.AddTask(launcher, 0, TaskTypes::CreateUnit), Msg::Success);
  m.Run(launcher.TasksList[0].ReloadTime + 1);
  ASSERT_EQ(tasks.AddTask(launcher, 0, TaskTypes::CreateUnit), Msg::Success);
  m.Run(5 * launcher.TasksList[0].ReloadTime);
  EXPECT_EQ(m.Count(0, "worker"), workers + 5);
  EXPECT_EQ(m.slot(0).GetCurrentPopulation(), population + 5);
  // 5 workers × 50 food, with nothing left over from the cancelled rounds.
  EXPECT_EQ(stocks.GetResourceAmount(0, "food"), food - 250);
  EXPECT_EQ(launcher.GetTaskQueueCount(), 0);
}

TEST(TasksContentTest, APlacedAndBuiltBarracksRegistersItsLauncherOnce) {
  Match m("green_valley");
  launchersAdded = 0;
  // Subscribed after the match has started, so the launchers that came with the map aren't counted
  // and the expected count is exactly 1.
  CustomEvents::TaskLauncherAdded.Subscribe(&CountLauncherAdded);
  Building* barracks = m.BuildNear("barracks", Vec3(12, 0, 0));
  m.Run(1);
  TaskLauncher* launcher = barracks->GetComponent<TaskLauncher>();
  // A reference to the faction's own list, not a copy, so the last check sees the list as it is
  // after the building is destroyed. That check compares launcher as an address and doesn't read
  // through it.
  const auto& list = m.slot(0).FactionMgr->TaskLaunchers;
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [&](const Ref<TaskLauncher>& l) { return l.get() == launcher; }),
            1);
  EXPECT_EQ(launchersAdded, 1);
  barracks->HealthComp->DestroyFactionEntity(false);
  EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                           [&](const Ref<TaskLauncher>& l) { return l.get() == launcher; }));
}

// In a barracks task 0 trains the soldier and task 2 is the upgrade. The upgrade has to change the
// launcher that ran it and also reach a barracks placed afterwards.
TEST(TasksContentTest, AUnitUpgradeAppliesToUnitsTrainedLaterAlsoByLaterBarracks) {
  Match m("green_valley");
  ResourceManager::instance->AddResource(0, "food", 1000);
  ResourceManager::instance->AddResource(0, "gold", 1000);
  Building* first = m.BuildNear("barracks", Vec3(12, 0, 0));
  TaskLauncher& launcher = *first->GetComponent<TaskLauncher>();
  ASSERT_EQ(TaskManager::instance->AddTask(launcher, 2, TaskTypes::unitUpgrade), Msg::Success);
  m.Run(launcher.TasksList[2].ReloadTime + 1);
  EXPECT_EQ(launcher.TasksList[0].UnitCreationSettings.Prefabs[0]->name(), "veteran");
  // Built after the upgrade has finished, so its launcher can't have been there to be changed. It
  // has to pick the upgrade up when it is added.
  Building* second = m.BuildNear("barracks", Vec3(-12, 0, 0));
  TaskLauncher& later = *second->GetComponent<TaskLauncher>();
  ASSERT_EQ(TaskManager::instance->AddTask(later, 0, TaskTypes::CreateUnit), Msg::Success);
  m.Run(later.TasksList[0].ReloadTime + 1);
  // The first barracks trained nothing, so this one veteran came from the later barracks.
  EXPECT_EQ(m.Count(0, "veteran"), 1);
  // The other factions still train soldiers.
  EXPECT_TRUE(UpgradeManager::instance->upgradedUnitTasks.size() == 1 &&
              UpgradeManager::instance->upgradedUnitTasks[0].factionID == 0);
}

// Upgrading a capital replaces the building. The new one must take over as the faction's capital,
// or destroying it would not end the faction.
TEST(TasksContentTest, AnUpgradedCapitalKeepsTheFactionDefeatable) {
  Match m("green_valley");
  const BuildingUpgrade* upgrade = m.capital(1).GetComponent<BuildingUpgrade>();
  UpgradeManager::instance->LaunchUpgrade(upgrade, 0, 1);
  m.Run(0.5);
  // Fetched again after the upgrade: a reference taken before it would be to the building that was
  // replaced.
  Building& citadel = m.capital(1);
  EXPECT_EQ(citadel.GetCode(), "citadel");
  EXPECT_TRUE(citadel.FactionCapital);
  EXPECT_FALSE(m.slot(1).Lost);
  citadel.HealthComp->DestroyFactionEntity(false);
  EXPECT_TRUE(m.slot(1).Lost);
}

// Boards six workers, drives the wagon over the ford and sets them down, all through movement
// orders as in play.
TEST(TasksContentTest, AWagonCarriesSixUnitsAcrossTwinIslesAndSetsThemDown) {
  Match m("twin_isles");
  Unit& wagon = *m.scene().Find("Player Wagon")->GetComponent<Unit>();
  APC& apc = *wagon.GetComponent<APC>();
  const Unit* worker = m.content->FindTemplate("worker")->GetComponent<Unit>();
  std::vector<Unit*> passengers;
  // The workers start in a row beside the wagon, from 2 to 7 units to its left, so they don't
  // stand on one spot.
  for (int i = 0; i < 6; ++i)
    passengers.push_back(UnitManager::Instance->CreateUnit(
        worker, wagon.transform().position() + Vec3(-2 - i, 0, 3), 0, nullptr, false));
  m.Run(0.2);
  for (Unit* u : passengers)
    MovementManager::Instance->Move(*u, apc.GetInteractionPosition(), 0, &wagon.gameObject(),
                                    InputMode::APC);
  m.Run(20);
  // An ASSERT, since the crossing proves nothing about passengers unless all six are aboard.
  ASSERT_EQ(apc.GetCount(), 6);
  MovementManager::Instance->Move(wagon, Vec3(0, 0, 25), 0, nullptr, InputMode::movement);
  m.Run(40);
  ASSERT_GT(wagon.transform().position().z, 10) << "the wagon crossed the ford";
  apc.EjectAll(false);
  m.Run(0.5);
  // Each passenger must be active again and stand on the far side with the wagon, not where it
  // boarded.
  for (Unit* u : passengers) {
    EXPECT_TRUE(u->gameObject().activeInHierarchy());
    EXPECT_GT(u->transform().position().z, 10);
  }
}

// The worker is sent to the south portal's own position with the portal as its target. It must
// come out at the north portal and get within 1.5 units of that portal's goto position.
TEST(TasksContentTest, UnitsSentThroughAPortalEndAtItsExitPoint) {
  Match m("twin_isles");
  Portal& south = *m.scene().Find("South Portal")->GetComponent<Portal>();
  Portal& north = *m.scene().Find("North Portal")->GetComponent<Portal>();
  Unit& worker = *m.scene().Find("Player Worker 1")->GetComponent<Unit>();
  MovementManager::Instance->Move(worker, south.GetSpawnPosition(), 0, &south.gameObject(),
                                  InputMode::portal);
  m.Run(20);
  EXPECT_LT(DistanceXZ(worker.transform().position(), north.gotoPosition->transform().position()),
            1.5f);
}

}  // namespace
}  // namespace rts

namespace rts {
namespace {

// Bad task, upgrade and portal data gets a precise error at load, never a problem in play.
TEST(TasksBadContent, EachMistakeIsReportedWithFileFieldAndExpectation) {
  // components is the JSON put into the template's components array; error is the expected message
  // without the file name in front.
  struct Case {
    const char* name;
    const char* components;
    const char* error;
  };
  // Each case has one mistake, and the path in its message counts from 0:
  // /components/0/TasksList/0 is the first task of the first component. The unknown type's text
  // stops at "expected one of", so the list of types can grow without changing this test.
  const Case cases[] = {
      {"negative_time",
       R"({"type": "TaskLauncher", "TasksList": [{"Code": "t", "TaskType": "CreateUnit",
           "ReloadTime": -1, "UnitCreationSettings": {"Prefabs": ["x"]}}]})",
       "/components/0/TasksList/0/ReloadTime: expected a number from 0 to 3600, got -1"},
      {"negative_cost",
       R"({"type": "TaskLauncher", "TasksList": [{"Code": "t", "TaskType": "CreateUnit",
           "RequiredResources": [{"Name": "gold", "Amount": -5}],
           "UnitCreationSettings": {"Prefabs": ["x"]}}]})",
       "/components/0/TasksList/0/RequiredResources/0/Amount: expected a whole number from 0 to "
       "1000000, got -5"},
      {"unknown_type",
       R"({"type": "TaskLauncher", "TasksList": [{"Code": "t", "TaskType": "Dance"}]})",
       "/components/0/TasksList/0/TaskType: expected one of"},
      {"no_templates",
       R"({"type": "TaskLauncher", "TasksList": [{"Code": "t", "TaskType": "CreateUnit"}]})",
       "/components/0/TasksList/0/UnitCreationSettings/Prefabs: expected at least one unit "
       "template for a CreateUnit task"},
      {"missing_upgrade",
       R"({"type": "TaskLauncher", "TasksList": [{"Code": "t", "TaskType": "unitUpgrade"}]})",
       "/components/0/TasksList/0/unitUpgrade: expected the name of a template with a "
       "UnitUpgrade"},
      {"portal_to_itself", R"({"type": "Portal", "targetPortal": ""})",
       "/components/0/targetPortal: expected another portal: this portal links to itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Content for each case, so one case's errors can't satisfy the next.
    Content bad;
    const std::string text = std::string(R"({"kind": "template", "components": [)") +
                             c.components + "]}";
    bad.LoadTexts({{"content/buildings/broken.json", text}}, GameTypes());
    const std::string expected = std::string("content/buildings/broken.json: ") + c.error;
    const auto& errors = bad.errors();
    // rfind(expected, 0) == 0 holds when the message starts with the expected text. What follows
    // it, and other errors in the list, don't matter.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [&](const std::string& e) { return e.rfind(expected, 0) == 0; }))
        << ::testing::PrintToString(errors);
  }
}

}  // namespace
}  // namespace rts
