// Context orders that put workers to work: collecting a resource, constructing or repairing a
// building, with the worker-position limits and their messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "economy/economy_fixture.h"

namespace rts {
namespace {

// Workers are ordered onto resources and buildings by direct calls to ActionOnResource and
// ActionOnBuilding, and each worker's own target shows whether it was sent. Scene resources are
// placed first, then Start begins the match around the capital, and only then does Workers spawn
// and select the units. The hut and the ruin are added after Start. Messages stay in uiMgr until
// replaced, so a test that needs a fresh one clears it first.
class EconomyOrdersTest : public testing::EconomyFixture {
 protected:
  void SetUp() override {
    AddEconomy();
    capital = &CentreTemplate("capital", 20);
    worker = &WorkerTemplate();
  }
  /// After the map's resources and buildings are placed, so the capital's border claims them.
  void Start() { StartWith(*capital, {0, 0, 0}); }
  // Spawns n player workers 2 units apart along x and leaves exactly these selected, so n = 2 at x
  // = 0 gives workers at 0 and 2. They are selected in spawn order, which is why ws[0] is the
  // first to get a free position in the tests below.
  std::vector<Unit*> Workers(int n, Vec3 at) {
    std::vector<Unit*> out;
    for (int i = 0; i < n; ++i) out.push_back(&SpawnUnit(*worker, at + Vec3(2.f * i, 0, 0), 0));
    Step();
    selectionMgr->DeselectUnits();
    for (Unit* u : out) selectionMgr->SelectUnit(*u, true);
    return out;
  }
  GameObject* capital = nullptr;
  GameObject* worker = nullptr;
};

TEST_F(EconomyOrdersTest, AResourceRefusesWithItsMessagesBeforeAnyCollectorIsSent) {
  // About 42 units from the capital at the origin, while the other two lie about 8.5 away, so only
  // this one fails on distance.
  Resource& far = SceneResource(ResourceTemplate("gold", 50), {30, 0, 30});  // outside the border
  Resource& empty = SceneResource(ResourceTemplate("gold", 0, 1, 4, false), {6, 0, 6});
  Resource& full = SceneResource(ResourceTemplate("gold", 50, 1, 1), {-6, 0, 6});
  Start();
  std::vector<Unit*> ws = Workers(2, {0, 0, -8});
  selectionMgr->ActionOnResource(far, TaskTypes::Null);
  EXPECT_EQ(uiMgr->PlayerMessage, "The target resource is outside your faction's borders");
  selectionMgr->ActionOnResource(empty, TaskTypes::Null);
  EXPECT_EQ(uiMgr->PlayerMessage, "The targer resource is empty!");
  selectionMgr->ActionOnResource(full, TaskTypes::Attack);  // another task: silent
  // Covers the two earlier refusals as well, since no order so far may have given this worker a
  // target.
  EXPECT_EQ(ws[0]->CollectorComp->GetTarget(), nullptr);

  // One position and two collectors: the first goes, the second is told.
  uiMgr->PlayerMessage.clear();
  selectionMgr->ActionOnResource(full, TaskTypes::Null);
  EXPECT_EQ(ws[0]->CollectorComp->GetTarget(), &full);
  EXPECT_EQ(ws[1]->CollectorComp->GetTarget(), nullptr);
  EXPECT_EQ(uiMgr->PlayerMessage, "Max amount of collectors has been reached!");
}

TEST_F(EconomyOrdersTest, ACollectorAlreadyAtWorkIsNotCountedTwice) {
  Resource& r = SceneResource(ResourceTemplate("gold", 50, 1, 2), {6, 0, 6});
  Start();
  std::vector<Unit*> ws = Workers(2, {0, 0, -8});
  ws[0]->CollectorComp->SetTarget(&r, InputMode::none);
  Step();
  // The case needs one of the two positions to be held before the order. Counting ws[0] again
  // would make three workers for two positions, and ws[1] would be turned away with a message.
  ASSERT_EQ(r.WorkerMgr->currWorkers, 1);
  uiMgr->PlayerMessage.clear();
  // Both selected: the one at work keeps its position, the other takes the last one.
  selectionMgr->ActionOnResource(r, TaskTypes::Null);
  EXPECT_EQ(ws[1]->CollectorComp->GetTarget(), &r);
  EXPECT_EQ(uiMgr->PlayerMessage, "");
}

TEST_F(EconomyOrdersTest, BuildersRepairUpToTheFreePositionsAndAreToldWhenFull) {
  GameObject& tmpl = BuildingTemplate({.code = "hut", .radius = 2, .placedByDefault = true});
  AddWorkerPositions(tmpl, 1, 3);
  Start();
  Building& hut = SceneBuilding(tmpl, {10, 0, -10}, 0);
  Step();
  std::vector<Unit*> ws = Workers(2, {0, 0, -8});
  selectionMgr->ActionOnBuilding(hut, TaskTypes::Null);  // full health: nothing to do
  EXPECT_EQ(ws[0]->BuilderComp->GetTarget(), nullptr);

  // The damage gives the builders something to repair; the same order did nothing at full health.
  hut.HealthComp->AddHealthLocal(-50, nullptr);
  selectionMgr->ActionOnBuilding(hut, TaskTypes::Null);
  EXPECT_EQ(ws[0]->BuilderComp->GetTarget(), &hut);
  EXPECT_EQ(ws[1]->BuilderComp->GetTarget(), nullptr);
  // One position was free when the order came, so ws[0] takes it and the message concerns the
  // worker left over.
  EXPECT_EQ(uiMgr->PlayerMessage, "Maximum builder amount for building has been reached!");
  Step();
  // Only the worker without a target is selected now, and the single position is already taken.
  // The order is refused from the start, with a different wording from the one above.
  selectionMgr->SelectUnit(*ws[1], false);
  selectionMgr->ActionOnBuilding(hut, TaskTypes::Null);
  EXPECT_EQ(uiMgr->PlayerMessage, "Max building amount for building has been reached!");
}

TEST_F(EconomyOrdersTest, OnlyBuildersAllowedToMayConstructAFreeBuilding) {
  GameObject& tmpl = BuildingTemplate({.code = "ruin", .radius = 2});
  // Set on the template before the ruin is made from it; the ruin is then placed with faction -1.
  tmpl.GetComponent<Building>()->free = true;
  AddWorkerPositions(tmpl, 2, 3);
  Start();
  Building& ruin = SceneBuilding(tmpl, {10, 0, 10}, -1);
  Step();
  std::vector<Unit*> ws = Workers(2, {0, 0, -8});
  // Only the second worker gets the permission, so the refusal has to skip the first one without
  // ending the order for the rest.
  ws[1]->BuilderComp->constructFreeBuildings = true;
  // These three are preconditions: if the ruin were unplaced, owned or at full health, the result
  // below could have another cause than the permission.
  ASSERT_TRUE(ruin.Placed);
  ASSERT_TRUE(ruin.IsFree());
  ASSERT_LT(ruin.HealthComp->CurrHealth, ruin.HealthComp->MaxHealth());
  selectionMgr->ActionOnBuilding(ruin, TaskTypes::Null);
  EXPECT_EQ(ws[0]->BuilderComp->GetTarget(), nullptr);
  EXPECT_EQ(ws[1]->BuilderComp->GetTarget(), &ruin);
  // The message appears even though one of the two workers was sent. The ruin has two positions,
  // so the limit plays no part.
  EXPECT_EQ(uiMgr->PlayerMessage, "Selected unit(s) can't construct free buildings!");
}

}  // namespace
}  // namespace rts
