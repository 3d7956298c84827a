// Context orders of a secondary click: attacks on units and buildings, refusals, rally points.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/unit_attack.h"
#include "selection/selection_fixture.h"
#include "transport/apc.h"

namespace rts {
namespace {

// Units and buildings are spawned for faction 0, the player, and faction 1, and the orders given
// to the selection are judged by what they leave behind: an attack target, a player message, a
// rally point or a path goal. Some orders go through Click, which feeds a screen point and button
// into the input state over three frames. Others call ActionOnUnit or ActionOnBuilding directly
// and leave the pointer out. SetUpMatch must come first, as it creates the soldier template and
// the camera that Click needs.
class ContextOrdersTest : public testing::SelectionFixture {};

TEST_F(ContextOrdersTest, AttackingAUnitWaitsForThePeaceTimeToEnd) {
  SetUpMatch(/*peaceTime=*/60);
  Unit& s = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*soldier, {8, 0, 0}, 1);
  Step();
  selectionMgr->SelectUnit(s, false);
  Click(1, {8, 0, 0});
  EXPECT_EQ(uiMgr->PlayerMessage, "Can't attack in peace time!");
  EXPECT_FALSE(s.AttackComp->Target);

  // The soldier is not selected again, so the second click also shows that a refused order keeps
  // the selection.
  GameManager::Instance->PeaceTime = 0;
  Click(1, {8, 0, 0});
  EXPECT_EQ(s.AttackComp->Target.get(), &enemy);
}

TEST_F(ContextOrdersTest, DeadAndDestroyedTargetsAreRefusedWithTheirMessages) {
  SetUpMatch();
  Unit& s = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*soldier, {8, 0, 0}, 1);
  Building& house = SceneBuilding(BuildingTemplate({.placedByDefault = true}), {0, 0, 15}, 1);
  Step();
  selectionMgr->SelectUnit(s, false);
  enemy.HealthComp->AddHealthLocal(-1000, nullptr);
  // No frame runs between the killing blow and the order, and the dead unit is passed in directly,
  // so the result does not depend on a click finding it.
  selectionMgr->ActionOnUnit(enemy, TaskTypes::Null);
  EXPECT_EQ(uiMgr->PlayerMessage, "Target unit is dead!");
  house.HealthComp->AddHealthLocal(-1000, nullptr);
  selectionMgr->ActionOnBuilding(house, TaskTypes::Null);
  EXPECT_EQ(uiMgr->PlayerMessage, "Target building has been destroyed!");
  // Checked once for both orders: neither refusal may leave a target behind.
  EXPECT_FALSE(s.AttackComp->Target);
}

TEST_F(ContextOrdersTest, WithNothingSelectedAnOrderOnAUnitDoesNothing) {
  SetUpMatch();
  Unit& enemy = SpawnUnit(*soldier, {8, 0, 0}, 1);
  Step();
  selectionMgr->ActionOnUnit(enemy, TaskTypes::Null);
  selectionMgr->ActionOnUnit(enemy, TaskTypes::Attack);
  EXPECT_EQ(uiMgr->PlayerMessage, "");
  EXPECT_THAT(log.Errors(), ::testing::IsEmpty());
}

TEST_F(ContextOrdersTest, AnEnemyBuildingIsAttackedOnlyByPlainOrAttackOrders) {
  SetUpMatch();
  Unit& s = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Building& house = SceneBuilding(BuildingTemplate({.placedByDefault = true}), {0, 0, 15}, 1);
  Step();
  selectionMgr->SelectUnit(s, false);
  // The later click on the same house succeeds with the same selection, so it is the Heal task
  // that keeps the target empty here.
  selectionMgr->ActionOnBuilding(house, TaskTypes::Heal);
  EXPECT_FALSE(s.AttackComp->Target);
  Click(1, {0, 0, 15});
  EXPECT_EQ(s.AttackComp->Target.get(), &house);
}

TEST_F(ContextOrdersTest, TheRallyPointFollowsTheGroundAndFriendlyBuildingsOnly) {
  SetUpMatch();
  Building& barracks = SceneBuilding(
      BuildingTemplate({.code = "barracks", .placedByDefault = true, .rallyPoint = true}),
      {0, 0, 0}, 0);
  Building& house = SceneBuilding(BuildingTemplate({.placedByDefault = true}), {15, 0, 0}, 0);
  Building& enemyHouse = SceneBuilding(BuildingTemplate({.placedByDefault = true}), {-15, 0, 0}, 1);
  Step();
  selectionMgr->SelectBuilding(barracks);
  Click(1, {5, 0, 20});
  // For a ground click the rally point stays the building's own goto object, and that object is
  // moved to the clicked spot, here z = 20.
  EXPECT_EQ(barracks.RallyPoint.get(), barracks.GotoPosition());
  EXPECT_NEAR(barracks.GotoPosition()->transform().position().z, 20, 0.5f);

  selectionMgr->SelectBuilding(barracks);
  // This must come before the click on the friendly house, while the rally point is still the goto
  // object; otherwise the comparison below would not hold.
  Click(1, {-15, 0, 0});
  EXPECT_EQ(barracks.RallyPoint.get(), barracks.GotoPosition());
  (void)enemyHouse;
  selectionMgr->SelectBuilding(barracks);
  Click(1, {15, 0, 0});
  EXPECT_EQ(barracks.RallyPoint.get(), &house.gameObject());
}

TEST_F(ContextOrdersTest, UnitsBoardATransportButTheTransportIsNeverOrderedIntoItself) {
  SetUpMatch();
  GameObject& wagonTemplate = UnitTemplate({.code = "wagon"});
  wagonTemplate.AddComponent<APC>();
  Unit& wagon = SpawnUnit(wagonTemplate, {10, 0, 0}, 0);
  Unit& s = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Step();
  selectionMgr->SelectUnit(wagon, false);
  selectionMgr->SelectUnit(s, true);
  // Taken before the order, so that an unchanged value proves the wagon got no new goal although
  // it is selected too.
  const Vec3 wagonGoal = wagon.MovementComp->navAgent->destination();
  selectionMgr->ActionOnUnit(wagon, TaskTypes::Null);
  EXPECT_EQ(wagon.MovementComp->navAgent->destination(), wagonGoal);
  // The soldier starts 10 units away, so a goal left at its starting place would fail this.
  EXPECT_LT(DistanceXZ(s.MovementComp->navAgent->destination(), wagon.transform().position()), 3);
}

}  // namespace
}  // namespace rts
