// Building placement: the preview's validity checks and the player's flow.
#include <gtest/gtest.h>

#include "economy/economy_fixture.h"
#include "platform/camera.h"
#include "platform/input.h"

namespace rts {
namespace {

// Drives the placement preview and checks when a spot counts as placeable and what confirming it
// costs. The tests start a match with a capital at the origin whose border has size 12, ask
// placementMgr for a preview of building 0, move it and read CanPlace after a frame. The last test
// goes through camera and mouse input instead, up to a paid and registered house. The house must
// be in AllBuildings before a preview is started, and the wood amount must be raised before the
// match starts.
class PlacementTest : public testing::EconomyFixture {
 protected:
  void SetUp() override {
    AddEconomy(true);
    capital = &CentreTemplate("capital", 12);
    house = &BuildingTemplate({.code = "house", .radius = 1.5f, .addPopulation = 5});
    AddWorkerPositions(*house, 2, 2.5f);
    house->GetComponent<Building>()->resources = {{"wood", 30}};
    placementMgr->AllBuildings = {house};
    // Index 1 is wood because AddServices puts gold at 0 and AddEconomy appends wood, stone and
    // food after it.
    resourceMgr->ResourcesInfo[1].TypeInfo->StartingAmount = 100;  // wood
  }
  Building& Preview() { return *placementMgr->CurrentBuilding; }
  // SetPosition only writes the transform, so NewPos is raised by hand to mark the preview as
  // moved. Read CanPlace only after the step.
  void MovePreview(Vec3 at) {
    Preview().transform().SetPosition(at);
    Preview().PlacerComp->NewPos = true;
    Step();
  }
  GameObject* capital = nullptr;
  GameObject* house = nullptr;
};

TEST_F(PlacementTest, APreviewIsValidOnlyInsideItsTerritoryAndClearOfOtherBuildings) {
  StartWith(*capital, {0, 0, 0});
  placementMgr->StartPlacingBuilding(0);
  ASSERT_TRUE(placementMgr->CurrentBuilding);
  EXPECT_TRUE(BuildingPlacement::IsBuilding);
  MovePreview({8, 0, 0});
  EXPECT_TRUE(Preview().PlacerComp->CanPlace);
  MovePreview({20, 0, 0});  // outside the border of 12
  EXPECT_FALSE(Preview().PlacerComp->CanPlace);
  // The house's box spans -0.5 to 2.5 on x and z, wholly within the capital's -3 to 3.
  MovePreview({1, 0, 1});  // on the capital
  EXPECT_FALSE(Preview().PlacerComp->CanPlace);
}

TEST_F(PlacementTest, APreviewWithNoGroundUnderItIsInvalid) {
  StartWith(*capital, {0, 0, 0});
  placementMgr->StartPlacingBuilding(0);
  MovePreview({8, 0, 0});
  EXPECT_TRUE(Preview().PlacerComp->CanPlace);
  MovePreview({8, 3, 0});  // lifted: the ground is out of reach below it
  EXPECT_FALSE(Preview().PlacerComp->CanPlace);
  // Going back shows that the refusal is not sticky: the same spot is judged valid again.
  MovePreview({8, 0, 0});
  EXPECT_TRUE(Preview().PlacerComp->CanPlace);
}

TEST_F(PlacementTest, TheLastOverlapLeavingRechecksEverythingOutsideTheTerritory) {
  StartWith(*capital, {0, 0, 0});
  Unit& u = SpawnUnit(UnitTemplate({.code = "scout"}), {30, 0, 0}, 0);
  Step();
  placementMgr->StartPlacingBuilding(0);
  MovePreview({30, 0, 0});
  BuildingPlacer& placer = *Preview().PlacerComp;
  Collider& body = *u.MovementComp->GetTargetPositionCollider();
  // The callbacks are called directly, so the count goes to 1 and back to 0 at known moments.
  placer.OnTriggerEnter(body);
  EXPECT_EQ(placer.collisionAmount, 1);
  placer.OnTriggerExit(body);
  EXPECT_EQ(placer.collisionAmount, 0);
  // An overlap count of zero is not enough: at x = 30 the preview is still outside the border of
  // 12.
  EXPECT_FALSE(placer.CanPlace);
}

TEST_F(PlacementTest, InOverlappingTerritoriesTheBorderDrawnOnTopOwnsTheSpot) {
  GameObject& post = CentreTemplate("post", 12, true, false);
  Border::BuildingInBorder noHouses;
  noHouses.prefab = house;
  noHouses.maxAmount = 0;
  // This is set on the template before StartWith, which makes the capital from it.
  capital->GetComponent<Border>()->buildingsInBorder = {noHouses};
  StartWith(*capital, {0, 0, 0});
  Building& p = SceneBuilding(post, {16, 0, 0}, 0);
  Step();
  placementMgr->StartPlacingBuilding(0);
  // The spot is about 8.9 from both centres, so distance cannot settle which border owns it.
  MovePreview({8, 0, 4});  // in both territories: the capital's, drawn on top, forbids houses
  EXPECT_FALSE(Preview().PlacerComp->CanPlace);
  MovePreview({23, 0, 4});  // the post's alone
  EXPECT_TRUE(Preview().PlacerComp->CanPlace);
  EXPECT_EQ(Preview().CurrentCenter.get(), p.BorderComp.get());
  MovePreview({8, 0, 4});  // and back: the same answer whatever way the preview came
  EXPECT_FALSE(Preview().PlacerComp->CanPlace);
}

TEST_F(PlacementTest, ASecondStartReplacesThePreviewAndAConfirmedOnePaysAndRegisters) {
  StartWith(*capital, {0, 0, 0});
  placementMgr->StartPlacingBuilding(0);
  // A Ref tests false once its object is gone, which a raw pointer could not show.
  const Ref<Building> first = placementMgr->CurrentBuilding;
  placementMgr->StartPlacingBuilding(0);
  Step();
  EXPECT_FALSE(first);
  ASSERT_TRUE(placementMgr->CurrentBuilding);
  EXPECT_EQ(Faction(0).Buildings.size(), 1u);  // previews are never registered

  // Confirmed with the primary button over the ground where the pointer points.
  GameObject& camObject = scene->CreateObject("Main Camera");
  camObject.SetTag("MainCamera");
  camObject.AddComponent<Camera>();
  camObject.transform().SetPosition({8, 30, -20});
  camObject.transform().LookAt({8, 0, 0});
  Input::BeginFrame(1.f / 30);
  // The camera looks at (8, 0, 0), so the screen's centre points there.
  Input::SetMousePosition(Vec2(Screen::width / 2.f, Screen::height / 2.f));
  Step();
  ASSERT_TRUE(Preview().PlacerComp->CanPlace);
  // The press gets its own input frame, after the preview has followed the pointer and become
  // valid.
  Input::BeginFrame(1.f / 30);
  Input::SetMouseButton(0, true);
  Step();
  Input::Reset();
  EXPECT_FALSE(placementMgr->CurrentBuilding);
  EXPECT_EQ(Stock("wood"), 70);
  ASSERT_EQ(Faction(0).Buildings.size(), 2u);
  Building& placed = *Faction(0).Buildings[1];
  EXPECT_FALSE(placed.IsBuilt);
  Border& border = *GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Border>();
  EXPECT_EQ(border.GetBuildingsInRange().size(), 1u);
  EXPECT_NEAR(placed.transform().position().x, 8, 0.1);

  // Without the price the preview is refused with the player's message.
  resourceMgr->AddResource(0, "wood", -70);
  // The stock is now 70 - 70 = 0, below the price of 30, so no preview appears.
  placementMgr->StartPlacingBuilding(0);
  EXPECT_FALSE(placementMgr->CurrentBuilding);
  EXPECT_EQ(uiMgr->PlayerMessage, "Not enough resources to launch task!");
}

}  // namespace
}  // namespace rts
