// Selection by pointer: clicks through the selection colliders, the box, groups, the keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "selection/selection_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class SelectionManagerTest : public testing::SelectionFixture {
 protected:
  void SetUp() override { SetUpMatch(); }
};

TEST_F(SelectionManagerTest, APrimaryClickSelectsAndASecondaryClickOnTheGroundMovesTheSelection) {
  Unit& w = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  Click(0, {0, 0, 0});
  EXPECT_THAT(Selected(), ElementsAre(&w));
  Click(1, {10, 0, 5});
  const Vec3 goal = w.MovementComp->navAgent->destination();
  EXPECT_NEAR(goal.x, 10, 0.6f);
  EXPECT_NEAR(goal.z, 5, 0.6f);
  // A primary click on the ground clears the selection.
  Click(0, {-10, 0, 10});
  EXPECT_THAT(Selected(), IsEmpty());
}

TEST_F(SelectionManagerTest, ClicksOverTheUiSelectNothing) {
  SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  Click(0, {0, 0, 0}, /*overUi=*/true);
  EXPECT_THAT(Selected(), IsEmpty());
}

TEST_F(SelectionManagerTest, TheBoxTakesEveryPlayerUnitWhoseScreenPointIsInside) {
  // Units in all four corners of a wide box: each is tested by its own screen point, so none is
  // missed however far it lies from where the drag started. The enemy inside is never taken.
  Unit& a = SpawnUnit(*worker, {-14, 0, -9}, 0);
  Unit& b = SpawnUnit(*worker, {14, 0, -9}, 0);
  Unit& c = SpawnUnit(*worker, {-14, 0, 9}, 0);
  Unit& d = SpawnUnit(*soldier, {14, 0, 9}, 0);
  SpawnUnit(*worker, {20, 0, 0}, 0);  // outside
  SpawnUnit(*worker, {0, 0, 0}, 1);   // the enemy's
  Step();
  Drag({-16, 0, -11}, {16, 0, 11});
  EXPECT_THAT(Selected(), UnorderedElementsAre(&a, &b, &c, &d));
  EXPECT_FALSE(selectionMgr->CreatedSelectionBox || selectionMgr->SelectionBoxEnabled);
}

TEST_F(SelectionManagerTest, ABoxStartedOnTheUiNeverWipesTheSelection) {
  Unit& kept = SpawnUnit(*worker, {20, 0, 0}, 0);
  SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  selectionMgr->SelectUnit(kept, false);
  // The press lands on a HUD button, then the finger drifts across the map.
  Drag({-5, 0, -5}, {5, 0, 5}, /*startOverUi=*/true);
  EXPECT_THAT(Selected(), ElementsAre(&kept));
  EXPECT_FALSE(selectionMgr->CreatedSelectionBox);
}

TEST_F(SelectionManagerTest, APauseInMidDragDropsTheBox) {
  SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  Frame([&] {
    Input::SetMousePosition(At({-5, 0, -5}));
    Input::SetMouseButton(0, true);
  });
  Frame([&] { Input::SetMousePosition(At({5, 0, 5})); });
  EXPECT_TRUE(selectionMgr->SelectionBoxEnabled);
  GameManager::GameState = GameStates::Paused;
  Frame([&] { Input::SetMouseButton(0, false); });  // released while paused: never seen
  EXPECT_FALSE(selectionMgr->CreatedSelectionBox || selectionMgr->SelectionBoxEnabled);
  GameManager::GameState = GameStates::Running;
  Frame([&] { Input::SetMousePosition(At({8, 0, 8})); });
  EXPECT_FALSE(selectionMgr->SelectionBoxEnabled);
  EXPECT_THAT(Selected(), IsEmpty());
}

TEST_F(SelectionManagerTest, GroupsAssignRecallAndForgetUnitsThatLeftTheFaction) {
  Unit& a = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& b = SpawnUnit(*worker, {3, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*soldier, {20, 0, 20}, 1);
  Step();
  selectionMgr->SelectUnit(b, false);
  selectionMgr->SelectUnit(a, true);
  Key(KeyCode::Alpha2);
  EXPECT_EQ(uiMgr->PlayerMessage, "Unit selection group set.");
  Key(KeyCode::Escape);
  EXPECT_THAT(Selected(), IsEmpty());
  Key(KeyCode::Alpha2);
  EXPECT_THAT(Selected(), ElementsAre(&b, &a));

  // b is converted away: recalling the group selects only a (not the enemy's b first, which
  // would then keep a out), and b leaves the group.
  b.ConvertLocal(enemy);
  Key(KeyCode::Escape);
  Key(KeyCode::Alpha2);
  EXPECT_THAT(Selected(), ElementsAre(&a));
  EXPECT_EQ(selectionMgr->SelectionGroups[2].size(), 1u);
}

TEST_F(SelectionManagerTest, TheIdleKeySelectsThePlayersIdleUnits) {
  selectionMgr->selectIdleWorkersOnly = false;
  Unit& a = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& busy = SpawnUnit(*worker, {3, 0, 0}, 0);
  SpawnUnit(*worker, {6, 0, 0}, 1);
  Step();
  mvtMgr->Move(busy, {20, 0, 0}, 0, nullptr, InputMode::movement);
  Step(2);
  Key(KeyCode::I);
  EXPECT_THAT(Selected(), ElementsAre(&a));
}

TEST_F(SelectionManagerTest, ClickingABuildingSelectsItAloneAndShowsItsRallyMarker) {
  Building& b = SceneBuilding(BuildingTemplate({.code = "barracks", .placedByDefault = true,
                                                .rallyPoint = true}),
                              {0, 0, 10}, 0);
  Unit& w = SpawnUnit(*worker, {0, 0, -5}, 0);
  Step();
  selectionMgr->SelectUnit(w, false);
  Click(0, {0, 0, 10});
  EXPECT_TRUE(selectionMgr->IsBuildingSelected(&b));
  EXPECT_THAT(Selected(), IsEmpty());
  EXPECT_TRUE(b.GotoPosition()->activeSelf());
  Click(0, {0, 0, -5});
  EXPECT_FALSE(selectionMgr->IsBuildingSelected(&b));
  EXPECT_FALSE(b.GotoPosition()->activeSelf());
}

}  // namespace
}  // namespace rts
