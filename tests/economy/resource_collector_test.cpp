// Gathering and drop-off: loads per type, trips to the nearest drop-off building and back, and
// the ways a trip ends that the round itself does not cover.
#include <gtest/gtest.h>

#include "economy_fixture.h"

namespace rts {
namespace {

// Follows workers through gathering rounds: an order, a spot at the resource, a load, a trip to a
// drop-off building and the way back. Static handlers turn the collection events into text lines
// in one shared list, which lets the tests check both the order and the number of events. Each
// test places its resources, starts the match with a capital, spawns workers and then steps until
// stock or collector state shows the outcome. The later tests cover the edges of a round, such as
// full resources, rally points, treasures and the floor on collecting time.
struct CollectEvents {
  static inline std::vector<std::string> lines;
  static std::string Name(Resource* r) { return r ? r->GetResourceName() : "(gone)"; }
  static void Start(Unit*, Resource* r) { lines.push_back("start " + Name(r)); }
  static void Stop(Unit*, Resource* r) { lines.push_back("stop " + Name(r)); }
  static void Order(Unit*, Resource* r) { lines.push_back("order " + Name(r)); }
  static void Empty(Resource* r) { lines.push_back("empty " + Name(r)); }
};

using Status = ResourceCollector::DropOffStatus;

// Holds the worker and capital templates. The tests instantiate them, so a change to a template
// has to come before StartWith or Worker is called.
class CollectorTest : public testing::EconomyFixture {
 protected:
  // The line list is static and outlives each test, so it is cleared before anything can raise an
  // event. AddEconomy comes before the templates because it creates the services and resource
  // types.
  void SetUp() override {
    CollectEvents::lines.clear();
    AddEconomy();
    CustomEvents::UnitStartCollecting.Subscribe(&CollectEvents::Start);
    CustomEvents::UnitStopCollecting.Subscribe(&CollectEvents::Stop);
    CustomEvents::UnitCollectionOrder.Subscribe(&CollectEvents::Order);
    CustomEvents::ResourceEmpty.Subscribe(&CollectEvents::Empty);
    worker = &WorkerTemplate(5);
    capital = &CentreTemplate("capital");
  }
  ResourceCollector& Collector(Unit& u) { return *u.CollectorComp; }
  // Spawns for faction 0 and runs one frame, so the unit has been through a frame before a test
  // gives it an order.
  Unit& Worker(Vec3 at) {
    Unit& u = SpawnUnit(*worker, at, 0);
    Step();
    return u;
  }
  GameObject* worker = nullptr;
  GameObject* capital = nullptr;
};

TEST_F(CollectorTest, AFullLoadIsCarriedToTheDropOffAndTheWorkerGoesBackToItsSpot) {
  // At 0.5 s a unit, a load of 5 takes about 2.5 s to gather, so a stock of 10 means two full
  // trips.
  Resource& wood = SceneResource(ResourceTemplate("wood", 40, 0.5f), {12, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Unit& u = Worker({6, 0, 4});
  ResourceCollector& c = Collector(u);
  c.SetTarget(&wood, InputMode::collect);
  EXPECT_EQ(wood.WorkerMgr->currWorkers, 1);

  int most = 0;
  bool wentBack = false;
  // RunUntil evaluates the condition before each step, so the lambda also samples the load and the
  // trip state frame by frame. A peak load or a short goingBack phase would be missed by looking
  // only at the end.
  ASSERT_TRUE(RunUntil(
      [&] {
        most = std::max(most, c.GetCarried(resourceMgr->GetResourceID("wood")));
        wentBack |= c.dropOffStatus == Status::goingBack;
        return Stock("wood") == 10;
      },
      60));
  EXPECT_EQ(most, 5);  // exactly the capacity, never more, while a drop-off exists
  EXPECT_TRUE(wentBack);
  // Units are conserved: what is left, what is in stock and what the worker holds add up to the
  // original 40. The carried part is subtracted because the worker may already have begun its
  // third load.
  EXPECT_EQ(wood.GetAmount(), 40 - 10 - c.GetCarried(resourceMgr->GetResourceID("wood")));
  // One start for the whole round: coming back from an unload is not a new start.
  EXPECT_EQ(std::count(CollectEvents::lines.begin(), CollectEvents::lines.end(), "start wood"), 1);
  EXPECT_EQ(CollectEvents::lines.front(), "order wood");
}

TEST_F(CollectorTest, ALoadFilledByTheResourcesLastUnitIsDeliveredAndTheWorkEnds) {
  // The amount equals the worker's capacity of 5, so the unit that fills the load is also the one
  // that empties the resource.
  Resource& wood = SceneResource(ResourceTemplate("wood", 5, 0.5f), {12, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Unit& u = Worker({8, 0, 3});
  ResourceCollector& c = Collector(u);
  c.SetTarget(&wood, InputMode::collect);
  ASSERT_TRUE(RunUntil([&] { return !c.IsActive(); }, 30));
  // The last unit filled the load: the collector stopped in full but its trip goes on.
  EXPECT_TRUE(c.finishingTrip);
  EXPECT_FALSE(c.IsInProgress());
  // The collector is no longer active here, so only finishingTrip keeps the delivery going.
  // Dropping that flag when the work stops would lose the five units.
  ASSERT_TRUE(RunUntil([&] { return Stock("wood") == 5; }, 30));
  Step();
  EXPECT_EQ(c.dropOffStatus, Status::inactive);
  EXPECT_FALSE(c.finishingTrip);
  EXPECT_EQ(c.GetCarried(resourceMgr->GetResourceID("wood")), 0);
  // The resource reports empty before the worker reports its stop, and the delivery afterwards
  // adds no further event.
  EXPECT_EQ(CollectEvents::lines,
            (std::vector<std::string>{"order wood", "start wood", "empty wood", "stop wood"}));
}

TEST_F(CollectorTest, ACollectorSentElsewhereDuringATripKeepsItsLoadAndFreesItsSpot) {
  Resource& stone = SceneResource(ResourceTemplate("stone", 50, 0.3f), {14, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Unit& u = Worker({10, 0, 3});
  ResourceCollector& c = Collector(u);
  c.SetTarget(&stone, InputMode::collect);
  ASSERT_TRUE(RunUntil([&] { return c.IsDroppingOff(); }, 30));
  // A plain movement order during the trip cancels the collecting job at once, without a step: the
  // spot is released and the stop event raised, but the load stays with the worker.
  mvtMgr->Move(u, {-10, 0, 15}, 0, nullptr, InputMode::movement);
  EXPECT_FALSE(c.IsActive());
  EXPECT_EQ(c.dropOffStatus, Status::inactive);
  EXPECT_EQ(stone.WorkerMgr->currWorkers, 0);
  EXPECT_EQ(CollectEvents::lines.back(), "stop stone");
  const int stoneID = resourceMgr->GetResourceID("stone");
  EXPECT_EQ(c.GetCarried(stoneID), 5);
  // Sixty more frames show that the abandoned trip does not deliver by itself later on.
  Step(60);
  EXPECT_EQ(Stock("stone"), 0);

  // The kept load goes with the next one.
  c.SetTarget(&stone, InputMode::collect);
  ASSERT_TRUE(RunUntil([&] { return Stock("stone") > 0; }, 60));
  // The kept 5 plus one newly gathered unit make 6. A worker that returns with a full load still
  // collects one unit before its next trip starts, so this delivery exceeds the capacity of 5.
  EXPECT_EQ(Stock("stone"), 6);
}

TEST_F(CollectorTest, ADropOffDestroyedOnTheWaySendsTheCollectorToTheNextOrBackToWait) {
  GameObject& store = CentreTemplate("store", 5, true);
  // The gold at x = 17 is 9 m from the store at x = 26 and 17 m from the capital at the origin, so
  // the store is the nearer drop-off for the first trip.
  Resource& gold = SceneResource(ResourceTemplate("gold", 100, 0.3f), {17, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Building& near = SceneBuilding(store, {26, 0, 0}, 0);
  Step();
  ASSERT_TRUE(near.IsBuilt);
  Unit& u = Worker({14, 0, 3});
  ResourceCollector& c = Collector(u);
  c.SetTarget(&gold, InputMode::collect);
  ASSERT_TRUE(RunUntil([&] { return c.IsDroppingOff(); }, 30));
  EXPECT_EQ(c.dropOffBuilding.get(), &near);
  near.HealthComp->DestroyFactionEntity(false);
  // The steps give the collector time to notice that its target is gone and to choose another. The
  // load is kept, as the later stock of exactly 5 shows.
  Step(2);
  EXPECT_TRUE(c.IsDroppingOff());
  EXPECT_EQ(c.dropOffBuilding.get(),
            GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>());
  ASSERT_TRUE(RunUntil([&] { return Stock("gold") == 5; }, 30));

  // With no drop-off left the trip ends at once with the player's message.
  ASSERT_TRUE(RunUntil([&] { return c.IsDroppingOff(); }, 30));
  // Passing true destroys the capital as an upgrade, which removes the building without defeating
  // the player's faction, so the match goes on while no drop-off is left.
  GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>()
      ->HealthComp->DestroyFactionEntity(true);
  Step(2);
  EXPECT_FALSE(c.IsDroppingOff());
  // Only the trip ends. The collecting job itself stays active, still holding its load.
  EXPECT_TRUE(c.IsActive());
  EXPECT_EQ(uiMgr->PlayerMessage,
            "Unit can't drop off resources as there's no suitable drop off building on the map!");
}

TEST_F(CollectorTest, TheOtherCollectorsOfAnEmptiedResourceStopInFullOnTheNextFrame) {
  // With automatic collection the three units reach the stock without either worker having to fill
  // its load of 5.
  resourceMgr->AutoCollect = true;
  Resource& food = SceneResource(ResourceTemplate("food", 3, 0.5f), {10, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Unit& a = Worker({8, 0, 3});
  Unit& b = Worker({8, 0, -3});
  Collector(a).SetTarget(&food, InputMode::collect);
  Collector(b).SetTarget(&food, InputMode::collect);
  ASSERT_TRUE(RunUntil([&] { return Stock("food") == 3; }, 30));
  Step();  // the emptied resource leaves at the end of the frame that emptied it; then they stop
  for (Unit* u : {&a, &b}) {
    EXPECT_FALSE(Collector(*u).IsActive());
    EXPECT_FALSE(Collector(*u).IsInProgress());
    EXPECT_EQ(u->GetCurrAnimatorState(), UnitAnimState::idle);
    EXPECT_TRUE(u->IsIdle());
  }
  // Both workers raise a stop, the one that took the last unit and the one that was still
  // collecting. Their order is left open, so only the count is checked.
  EXPECT_EQ(std::count_if(CollectEvents::lines.begin(), CollectEvents::lines.end(),
                          [](const std::string& l) { return l.rfind("stop", 0) == 0; }),
            2);
}

TEST_F(CollectorTest, TheAutomaticSearchSkipsResourcesWithoutAFreeSpot) {
  // Both resources have a single worker spot. Seen from worker b at (3, 0, 6), the full one is
  // about 7.8 m away and the free one about 11.2 m, so a search by distance alone would pick the
  // wrong one.
  Resource& full = SceneResource(ResourceTemplate("wood", 100, 1, 1), {8, 0, 0});
  Resource& free = SceneResource(ResourceTemplate("wood", 100, 1, 1), {-8, 0, 8});
  StartWith(*capital, {0, 0, 0});
  Unit& a = Worker({6, 0, 3});
  Collector(a).SetTarget(&full, InputMode::collect);
  Unit& b = Worker({3, 0, 6});
  Collector(b).autoBehavior.Toggle(true);
  // The search runs at intervals rather than on toggling, so the test allows it up to 12 s.
  ASSERT_TRUE(RunUntil([&] { return Collector(b).IsActive(); }, 12));
  EXPECT_EQ(Collector(b).GetTarget(), &free);

  // Told directly, a worker is refused by a resource with every spot taken and stays put.
  Unit& c = Worker({2, 0, -6});
  const Vec3 before = c.transform().position();
  Collector(c).SetTarget(&full, InputMode::collect);
  EXPECT_FALSE(Collector(c).IsActive());
  EXPECT_FALSE(c.MovementComp->IsMoving());
  EXPECT_EQ(c.transform().position(), before);
}

TEST_F(CollectorTest, NewWorkersGoToWorkAtTheirCreatorsRallyPointWhileItHasRoom) {
  Resource& r = SceneResource(ResourceTemplate("wood", 100, 1, 1), {10, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Building& c = *GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>();
  // The resource serves as the rally point and has one spot for two new workers. The first one
  // takes it, and the second is sent to the place without a job.
  c.RallyPoint = &r.gameObject();
  Unit& first = SpawnUnit(*worker, {5, 0, 5}, 0, &c);
  Unit& second = SpawnUnit(*worker, {5, 0, -5}, 0, &c);
  Step();
  EXPECT_EQ(Collector(first).GetTarget(), &r);
  EXPECT_FALSE(Collector(second).IsActive());  // no room left: it walks there instead
  EXPECT_TRUE(second.MovementComp->IsMoving());
}

TEST_F(CollectorTest, ATreasureThatStaysOnTheMapEmptyStillPaysItsBundleOnce) {
  resourceMgr->AutoCollect = true;
  // The chest holds one unit and stays in the scene when empty, so its payout cannot depend on the
  // object being destroyed.
  GameObject& chest = ResourceTemplate("gold", 1, 0.2f, 2, false);
  Treasure& t = chest.AddComponent<Treasure>();
  t.content = {{"wood", 30}, {"gold", 20}};
  Resource& r = SceneResource(chest, {8, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Unit& u = Worker({6, 0, 3});
  Collector(u).SetTarget(&r, InputMode::collect);
  ASSERT_TRUE(RunUntil([&] { return r.IsEmpty(); }, 20));
  // Another 30 frames with the empty chest still on the map would reveal a repeated payout.
  Step(30);
  EXPECT_EQ(Stock("wood"), 30);
  // Exactly the 20 from the bundle: the chest's own unit of gold is not added to the stock, or
  // this would read 21.
  EXPECT_EQ(Stock("gold"), 20);
  EXPECT_FALSE(Collector(u).IsActive());
  Collector(u).SetTarget(&r, InputMode::collect);  // empty: refused
  EXPECT_FALSE(Collector(u).IsActive());
}

TEST_F(CollectorTest, BonusesNeverBringTheTimeToCollectAUnitBelowItsFloor) {
  Resource& r = SceneResource(ResourceTemplate("wood", 10, 1.5f), {8, 0, 0});
  r.UpdateCollectOneUnitDuration(-1);
  EXPECT_FLOAT_EQ(r.GetCollectOneUnitDuration(), 0.5f);
  // The stored time falls to 0.5 - 3 = -2.5 while the getter returns the floor. Clamping applies
  // on reading only; if the stored value were clamped, adding 4 below would give more than the
  // original 1.5.
  r.UpdateCollectOneUnitDuration(-3);
  EXPECT_FLOAT_EQ(r.GetCollectOneUnitDuration(), Resource::kMinCollectOneUnitDuration);
  r.UpdateCollectOneUnitDuration(4);  // switching both bonuses off restores the designer's time
  EXPECT_FLOAT_EQ(r.GetCollectOneUnitDuration(), 1.5f);
}

TEST_F(CollectorTest, AFreePositionWithoutATransformIsHandedOutFirst) {
  GameObject& tmpl = ResourceTemplate("stone", 10, 1, 2);
  tmpl.GetComponent<WorkerManager>()->workerPositions.push_back({});  // the third has no spot
  Resource& r = SceneResource(tmpl, {8, 0, 0});
  StartWith(*capital, {0, 0, 0});
  Unit& u = Worker({6, 0, 0});
  // Without a transform on the chosen position, Add returns the resource's own position. The ID of
  // 2 is the index of the entry appended after the two ring spots.
  const std::optional<Vec3> at = r.WorkerMgr->Add(u);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(*at, r.transform().position());
  EXPECT_EQ(u.LastWorkerPosID, 2);
  r.WorkerMgr->Remove(u);
  r.WorkerMgr->Remove(u);  // holding none: nothing changes
  EXPECT_EQ(r.WorkerMgr->currWorkers, 0);
}

}  // namespace
}  // namespace rts
