// Territory borders: claiming resources, per-type limits, and what a border's end leaves behind.
#include <gtest/gtest.h>

#include "economy/economy_fixture.h"

namespace rts {
namespace {

// Exercises the life of a territory: activation claims unowned resources in range, and
// deactivation or destruction gives back everything the border held. The static counters are
// raised by the border events and show that each change is announced once. The tests place
// capitals and outposts whose territories overlap, then check claims, building lists, per-type
// limits and gathering bonuses as things leave. Effects on a border's lists are visible either at
// once or after one step, depending on how the object goes.
struct BorderEvents {
  static inline int activated = 0, deactivated = 0;
  static void On(Border*) { ++activated; }
  static void Off(Border*) { ++deactivated; }
};

// Both building templates have a border of size 10, but the outpost is no drop-off. The tree takes
// 1.5 s a unit, the base value for the bonus arithmetic.
class BorderTest : public testing::EconomyFixture {
 protected:
  void SetUp() override {
    BorderEvents::activated = BorderEvents::deactivated = 0;
    AddEconomy(true);
    CustomEvents::BorderActivated.Subscribe(&BorderEvents::On);
    CustomEvents::BorderDeactivated.Subscribe(&BorderEvents::Off);
    capital = &CentreTemplate("capital", 10);
    outpost = &CentreTemplate("outpost", 10, true, false);
    tree = &ResourceTemplate("wood", 50, 1.5f);
  }
  GameObject* capital = nullptr;
  GameObject* outpost = nullptr;
  GameObject* tree = nullptr;
};

TEST_F(BorderTest, ABorderClaimsTheFreeResourcesStrictlyInsideIt) {
  Resource& inside = SceneResource(*tree, {9.9f, 0, 0});
  // Exactly 10 m from the centre with a border of size 10. The comparison is strict, so this one
  // stays unclaimed at faction -1 while the one at 9.9 m is taken.
  Resource& onTheEdge = SceneResource(*tree, {0, 0, 10});
  StartWith(*capital, {0, 0, 0});
  Building& c = *GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>();
  ASSERT_TRUE(c.BorderComp->IsActive);
  EXPECT_EQ(c.CurrentCenter.get(), c.BorderComp.get());
  EXPECT_EQ(inside.FactionID, 0);
  EXPECT_EQ(onTheEdge.FactionID, -1);
  EXPECT_EQ(Faction(0).BuildingCenters.size(), 1u);
  EXPECT_EQ(BorderEvents::activated, 1);
}

TEST_F(BorderTest, ADeactivatedBorderIsInactiveHandsItsResourcesOnAndRevertsItsBonuses) {
  // The tree lies 8 m from the capital and 6 m from the outpost at x = 14, inside both borders.
  // The capital owns it because it was activated first, although the outpost is nearer.
  Resource& shared = SceneResource(*tree, {8, 0, 0});
  GameObject& mill = BuildingTemplate({.code = "mill", .radius = 1.5f});
  AddWorkerPositions(mill, 1, 2.5f);
  Building::BonusResource bonus;
  bonus.resourceType = Type("wood");
  bonus.durationReduction = 0.5f;
  mill.GetComponent<Building>()->bonusResources = {bonus};
  StartWith(*capital, {0, 0, 0});
  Building& c = *GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>();
  Building& post = SceneBuilding(*outpost, {14, 0, 0}, 0);
  Step();
  ASSERT_TRUE(post.BorderComp->IsActive);
  EXPECT_EQ(shared.ClaimedBy.get(), c.BorderComp.get());  // the first border to look has it

  // The mill stands about 5.7 m from the capital and is registered with its border. Once built, it
  // takes 0.5 s off the wood there: 1.5 - 0.5 = 1.0.
  Building& m = *BuildingManager::CreatePlacedInstance(mill.GetComponent<Building>(), {4, 0, 4},
                                                       c.BorderComp.get(), 0, true);
  Step();
  ASSERT_TRUE(m.IsBuilt);
  EXPECT_FLOAT_EQ(shared.GetCollectOneUnitDuration(), 1.0f);
  EXPECT_EQ(c.BorderComp->GetBuildingsInRange().size(), 1u);

  // Deactivation undoes the claims in one call: the bonus comes off, the mill loses its centre and
  // the tree passes straight to the outpost's border, all without a step.
  c.BorderComp->Deactivate();
  EXPECT_FALSE(c.BorderComp->IsActive);
  EXPECT_FLOAT_EQ(shared.GetCollectOneUnitDuration(), 1.5f);
  EXPECT_FALSE(m.CurrentCenter);
  EXPECT_EQ(shared.ClaimedBy.get(), post.BorderComp.get());
  EXPECT_EQ(Faction(0).BuildingCenters.size(), 1u);
  // The repeated call must do nothing. Otherwise the event count would reach 2 and the bonus could
  // be reverted twice.
  c.BorderComp->Deactivate();  // a second time changes nothing
  EXPECT_EQ(BorderEvents::deactivated, 1);

  // The mill's own destruction later takes nothing off again.
  m.HealthComp->DestroyFactionEntity(false);
  Step();
  EXPECT_FLOAT_EQ(shared.GetCollectOneUnitDuration(), 1.5f);
}

TEST_F(BorderTest, ResourcesAndBuildingsThatLeaveTheTerritoryLeaveItsLists) {
  Resource& r = SceneResource(*tree, {5, 0, 0});
  GameObject& hut = BuildingTemplate({.code = "hut", .radius = 1.5f});
  AddWorkerPositions(hut, 1, 2.5f);
  Border::BuildingInBorder rule;
  rule.prefab = &hut;
  rule.maxAmount = 1;
  // The rule goes on the template, so it must be set before StartWith instantiates the capital
  // from it.
  capital->GetComponent<Border>()->buildingsInBorder = {rule};
  StartWith(*capital, {0, 0, 0});
  Border& border = *GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Border>();
  ASSERT_EQ(border.GetResourcesInRange().size(), 1u);
  scene->Destroy(r.gameObject());
  // The destroyed resource leaves the border's list with the frame, hence the step before the
  // check.
  Step();
  EXPECT_TRUE(border.GetResourcesInRange().empty());

  EXPECT_TRUE(border.AllowBuildingInBorder("hut"));
  EXPECT_TRUE(border.AllowBuildingInBorder("tower"));  // no rule: always allowed
  // The hut is still unfinished, yet it already uses up the limit of one. The limit counts placed
  // buildings, not completed ones.
  Building& h = *BuildingManager::CreatePlacedInstance(hut.GetComponent<Building>(), {5, 0, 5},
                                                       &border, 0, false);
  EXPECT_FALSE(border.AllowBuildingInBorder("hut"));
  // Destroying the hut frees its place immediately, with no step in between.
  h.HealthComp->DestroyFactionEntity(false);
  EXPECT_TRUE(border.AllowBuildingInBorder("hut"));
  EXPECT_TRUE(border.GetBuildingsInRange().empty());
}

}  // namespace
}  // namespace rts
