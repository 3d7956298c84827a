// Stocks and costs, and the resource list.
#include <gtest/gtest.h>

#include "economy_fixture.h"

namespace rts {
namespace {

// Checks the arithmetic of faction stocks and the upkeep of the global resource list. Most cases
// start a match with a player and an NPC slot, each opening with 150 gold, and then call the
// resource manager directly. Costs are compared with stock after scaling by the faction's need
// ratio, and unknown types or factions read as -1 instead of failing.
class StockTest : public testing::EconomyFixture {
 protected:
  // AddEconomy sets the starting gold to zero, so the 150 has to be written after it, and before a
  // match starts and hands out the stocks.
  void SetUp() override {
    AddEconomy(true);
    gold->StartingAmount = 150;
    capital = &CentreTemplate("capital");
  }
  GameObject* capital = nullptr;
};

TEST_F(StockTest, CostsAreCheckedWithTheNeedRatioAndGodModeFreesOnlyThePlayer) {
  StartWith(*capital, {0, 0, 0}, true);
  using R = ResourceManager::Resources;
  struct Case {
    float ratio;
    std::vector<R> cost;
    bool affordable;
  } cases[] = {
      {1, {}, true},
      {1, {{"gold", 150}}, true},
      {1, {{"gold", 151}}, false},
      {1.5f, {{"gold", 100}}, true},  // needs 150: exactly the stock
      {1.5f, {{"gold", 101}}, false},
      {1, {{"iron", 1}}, false},   // no such type: its stock reads -1
      {1, {{"iron", -2}}, true},
  };
  // The rule is stock >= amount x ratio. With ratio 1.5, 100 gold needs 150 and passes, while 101
  // needs 151.5 and fails. For the unknown type the stock of -1 is below 1 but not below -2.
  for (const Case& c : cases) {
    resourceMgr->FactionResourcesInfo[1].resourceNeedRatio = c.ratio;
    EXPECT_EQ(resourceMgr->CheckResources(c.cost, 1), c.affordable)
        << c.ratio << " x " << (c.cost.empty() ? 0 : c.cost[0].Amount);
  }
  // The setter refuses values under 1, so the ratio keeps the 1 left by the last case above.
  resourceMgr->FactionResourcesInfo[1].SetResourceNeedRatio(0.5f);  // below 1: ignored
  EXPECT_FLOAT_EQ(resourceMgr->FactionResourcesInfo[1].GetResourceNeedRatio(), 1.f);

  GodMode::Enabled = true;
  const std::vector<R> dear{{"gold", 1000}};
  EXPECT_TRUE(resourceMgr->CheckResources(dear, 0));
  // In god mode the player's payment is skipped entirely: 150 stays 150 although 1000 was asked.
  // Faction 1 still pays, 150 - 50 = 100.
  resourceMgr->TakeResources(dear, 0);
  EXPECT_EQ(Stock("gold", 0), 150);
  EXPECT_FALSE(resourceMgr->CheckResources(dear, 1));
  resourceMgr->TakeResources({{"gold", 50}}, 1);
  EXPECT_EQ(Stock("gold", 1), 100);
}

TEST_F(StockTest, AwardsAndProductionForNoFactionChangeNothing) {
  StartWith(*capital, {0, 0, 0}, true);
  // With two slots the valid IDs are 0 and 1, so these are one below, the first past the end and
  // one far outside.
  for (int outside : {-1, 2, 99}) {
    resourceMgr->AddResource(outside, "gold", 10);
    EXPECT_EQ(resourceMgr->GetResourceAmount(outside, "gold"), -1);
  }
  EXPECT_EQ(Stock("gold", 0), 150);
  EXPECT_EQ(Stock("gold", 1), 150);

  // A free killer's award goes nowhere.
  GameObject& hut = BuildingTemplate({.code = "hut", .maxHealth = 10});
  hut.GetComponent<BuildingHealth>()->destroyAward = {{"gold", 40}};
  Building& h = *BuildingManager::CreatePlacedInstance(hut.GetComponent<Building>(), {10, 0, 0},
                                                       1, true);
  Step();
  Building& freeOne = SceneBuilding(hut, {-10, 0, 0}, 0);
  // Both flags are set before the building's first frame, which is when it is placed. Being free,
  // it belongs to no faction even though slot 0 was passed in.
  freeOne.free = true;
  freeOne.placedByDefault = true;
  Step();
  // The hut has 10 health, so this kills it with the free building as the source. Neither stock
  // may receive the 40 gold.
  h.HealthComp->AddHealth(-100, &freeOne);
  EXPECT_EQ(Stock("gold", 0), 150);
  EXPECT_EQ(Stock("gold", 1), 150);
}

TEST_F(StockTest, TheResourceListHoldsEachResourceOnceUntilItLeavesPlay) {
  GameObject& tree = ResourceTemplate("wood", 10);
  Resource& a = SceneResource(tree, {5, 0, 0});
  SceneResource(tree, {-5, 0, 0});
  StartWith(*capital, {0, 0, 0});
  EXPECT_EQ(resourceMgr->AllResources.size(), 2u);
  EXPECT_EQ(resourceMgr->ResourcesAmount, 2);
  // Registering a listed resource again leaves the list as it is, so callers need not check first.
  resourceMgr->RegisterResource(a);
  EXPECT_EQ(resourceMgr->AllResources.size(), 2u);
  Resource* made = ResourceManager::CreateResource(tree.GetComponent<Resource>(), {0, 0, 8});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FactionID, 0);  // offered to the borders: the capital's claims it
  EXPECT_EQ(ResourceManager::FilterResourceList(resourceMgr->AllResources, "wood").size(), 3u);
  // Three resources are listed by now, the two from the scene and the created one, so removing one
  // leaves two.
  scene->Destroy(a.gameObject());
  Step();
  EXPECT_EQ(resourceMgr->AllResources.size(), 2u);
}

}  // namespace
}  // namespace rts
