// Ten game minutes of the player's economy on the shipped map: four workers on four resource
// types, then two of them building a house.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "economy/builder.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_manager.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/log.h"

namespace rts {
namespace {

template <class T>
T& Find(Scene& s, const char* name) {
  GameObject* o = s.Find(name);
  EXPECT_NE(o, nullptr) << name;
  return *o->GetComponent<T>();
}

/// Work never runs on nothing: in progress means a live target, and a trip to a drop-off
/// building belongs to a target or to the last load of an emptied one.
void ExpectNoWorkWithoutATarget(const Scene& s, double at) {
  for (const ResourceCollector* c : s.FindObjectsOfType<ResourceCollector>()) {
    if (c->IsInProgress()) ASSERT_TRUE(c->IsActive()) << "collector at " << at << " s";
    if (c->IsDroppingOff())
      ASSERT_TRUE(c->IsActive() || c->finishingTrip) << "collector at " << at << " s";
  }
  for (const Builder* b : s.FindObjectsOfType<Builder>())
    if (b->IsInProgress()) ASSERT_TRUE(b->IsActive()) << "builder at " << at << " s";
}

TEST(GreenValleyEconomyTest, WorkersBringInWhatCapacityCollectionTimeAndWalkingAllow) {
  LogCapture log;
  auto content = LoadGameContent(std::string(RTS_SOURCE_DIR) + "/content");
  ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  MatchRunner runner(*content);
  MatchOptions o;
  o.map = "green_valley";
  o.seconds = 600;
  ASSERT_TRUE(runner.Start(o));
  runner.Frame();
  Scene& s = *runner.scene();
  ResourceManager& stocks = *ResourceManager::instance;
  GameManager& gm = *GameManager::Instance;
  Building& capital = *gm.Factions[0].CapitalBuilding->GetComponent<Building>();

  struct Job {
    const char* worker;
    const char* resource;
    const char* type;
    Unit* unit = nullptr;
    Ref<Resource> target;
    int start = 0;
    int amount = 0;  ///< units in the resource at the start
    float period = 0, walk = 0;
  };
  Job jobs[] = {{"Player Worker 1", "Resources/Player Tree 1", "wood"},
                {"Player Worker 2", "Resources/Player Berry Bush 5", "food"},
                {"Player Worker 3", "Resources/Player Stone Deposit 7", "stone"},
                {"Player Worker 4", "Resources/Player Gold Deposit 8", "gold"}};
  for (Job& j : jobs) {
    j.unit = &Find<Unit>(s, j.worker);
    j.target = &Find<Resource>(s, j.resource);
    ASSERT_TRUE(j.target);
    ASSERT_EQ(j.target->GetResourceName(), j.type);
    ASSERT_EQ(j.target->FactionID, 0) << j.resource << " lies in the player's territory";
    j.start = stocks.GetResourceAmount(0, j.type);
    // The tree and the bush are to run out within the ten minutes whatever the shipped amounts:
    // a load's multiple for the tree, a part-load over for the bush.
    if (j.type == std::string("wood")) j.target->amount = 240;
    if (j.type == std::string("food")) j.target->amount = 150;
    j.amount = j.target->GetAmount();
    j.period = j.target->GetCollectOneUnitDuration();
    // One way between the resource and the drop-off ring around the capital.
    const float d = Distance(j.target->transform().position(), capital.transform().position()) -
                    capital.GetRadius();
    j.walk = d / j.unit->MovementComp->GetSpeed();
    // Measured against the rates alone: the workers look for nothing by themselves.
    j.unit->CollectorComp->autoBehavior.Toggle(false);
    j.unit->CollectorComp->SetTarget(j.target.get(), InputMode::collect);
    ASSERT_TRUE(j.unit->CollectorComp->IsActive()) << j.worker;
  }
  const int capacity = jobs[0].unit->CollectorComp->maxCapacity;

  Building* house = nullptr;
  int maxPopulationBefore = 0;
  int finishingFrames = 0;
  while (!runner.Done()) {
    runner.Frame();
    const double t = runner.gameSeconds();
    ExpectNoWorkWithoutATarget(s, t);
    if (HasFatalFailure()) return;
    for (const Job& j : jobs)
      finishingFrames += j.unit->CollectorComp->finishingTrip ? 1 : 0;
    // Once the wood and food workers are out of work, they build a house together.
    const bool bothIdle = !jobs[0].unit->CollectorComp->IsActive() &&
                          !jobs[0].unit->CollectorComp->finishingTrip &&
                          !jobs[1].unit->CollectorComp->IsActive() &&
                          !jobs[1].unit->CollectorComp->finishingTrip;
    if (!house && bothIdle) {
      const Building* tmpl = content->FindTemplate("house")->GetComponent<Building>();
      ASSERT_TRUE(stocks.CheckResources(tmpl->GetResources(), 0));
      stocks.TakeResources(tmpl->GetResources(), 0);
      maxPopulationBefore = gm.Factions[0].GetMaxPopulation();
      house = BuildingManager::CreatePlacedInstance(tmpl, capital.transform().position() +
                                                              Vec3(10, 0, -4),
                                                    capital.CurrentCenter.get(), 0, false);
      ASSERT_NE(house, nullptr);
      jobs[0].unit->BuilderComp->SetTarget(house, InputMode::builder);
      jobs[1].unit->BuilderComp->SetTarget(house, InputMode::builder);
      ASSERT_TRUE(jobs[0].unit->BuilderComp->IsActive());
      ASSERT_TRUE(jobs[1].unit->BuilderComp->IsActive());
    }
  }
  const double T = runner.gameSeconds();

  // The tree (240 wood, a multiple of the capacity) and the bush run out within the ten
  // minutes; the tree's last unit filled a load, which was delivered all the same.
  EXPECT_EQ(stocks.GetResourceAmount(0, "wood") - jobs[0].start + 0, jobs[0].amount - 40)
      << "the house cost 40 wood";
  const int foodCarried = jobs[1].unit->CollectorComp->GetCarried(stocks.GetResourceID("food"));
  EXPECT_EQ(stocks.GetResourceAmount(0, "food") - jobs[1].start + foodCarried, jobs[1].amount);
  EXPECT_EQ(foodCarried, jobs[1].amount % capacity) << "a last part-load stays carried";

  // Stone and gold go on all the time: whole loads, as many as the cycle of collecting a load,
  // walking to the drop-off and back allows. Above: collecting alone with no walking at all.
  // Below: every unit a frame late (the tick comes in the frame after the timer runs out) and the
  // walks half as long again as the straight line (rings, paths round the capital).
  for (int i : {2, 3}) {
    const Job& j = jobs[i];
    // The house cost 10 stone.
    const int delivered = stocks.GetResourceAmount(0, j.type) - j.start + (i == 2 ? 10 : 0);
    const double fastest = capacity * j.period;
    const double slowest = capacity * (j.period + 2.0 / 30) + 2 * 1.5 * j.walk;
    EXPECT_EQ(delivered % capacity, 0) << j.type;
    EXPECT_LE(delivered, std::floor(T / fastest) * capacity) << j.type;
    EXPECT_GE(delivered, std::floor((T - 1.5 * j.walk) / slowest) * capacity) << j.type;
    ASSERT_TRUE(j.target) << j.type << " ran out: the rates no longer bound the amount";
  }

  ASSERT_NE(house, nullptr) << "the wood and food workers never ran out of work";
  EXPECT_TRUE(house->IsBuilt);
  EXPECT_EQ(gm.Factions[0].GetMaxPopulation(), maxPopulationBefore + house->addPopulation);
  EXPECT_LT(finishingFrames, 30 * 60) << "a last trip lasts no longer than a walk";
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

}  // namespace
}  // namespace rts
