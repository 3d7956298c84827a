// NPC territory expansion on the shipped map: when the territory manager asks for a new centre,
// and where it puts it. Each test steers Crimson (capital at 115, 115) by its territory
// manager's fields and stock; the other factions play on untouched.
#include <gtest/gtest.h>

#include <cmath>

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "game/match_runner.h"
#include "game/npc_check.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_territory_manager.h"
#include "platform/scene.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

constexpr int kCrimson = 1;

class NPCExpansionTest : public testing::ShippedMatchTest {
 protected:
  void SetUp() override {
    ShippedMatchTest::SetUp();
    if (HasFatalFailure()) return;
    Frames(3);
    // The timer is driven by hand: 50 s when eager, 500 s when not.
    T().expandReloadRange = {50, 50};
    T().growReloadRange = {500, 500};
    T().expandTimer = 400;
  }

  void Frames(int n) {
    for (; n > 0; --n) runner->Frame();
  }
  GameManager& GM() { return *GameManager::Instance.get(); }
  NPCManager& NPC() {
    return *GM().Factions[kCrimson].GetNPCMgrIns()->GetComponent<NPCManager>();
  }
  NPCTerritoryManager& T() { return *NPC().territoryManager_NPC; }
  NPCBuildingPlacer& Placer() { return *NPC().buildingPlacer_NPC; }
  Building& Capital() { return *GM().Factions[kCrimson].CapitalBuilding->GetComponent<Building>(); }
  void Stock(int amount) {
    ResourceManager& r = *ResourceManager::instance.get();
    for (const char* name : {"wood", "stone", "gold", "food"}) {
      r.AddResource(kCrimson, name, -r.GetResourceAmount(kCrimson, name));
      r.AddResource(kCrimson, name, amount);
    }
  }
  /// Placement jobs for a centre (a building with a border of its own).
  int CentreJobs() {
    int n = 0;
    for (const auto& job : Placer().pendingBuildings)
      if (job.buildingPrefab && job.buildingPrefab->gameObject().GetComponent<Border>()) ++n;
    return n;
  }
  Resource* Named(const std::string& name) {
    GameObject* o = runner->scene()->Find(name);
    return o ? o->GetComponent<Resource>() : nullptr;
  }
  /// The site chosen must be in the capital's territory, on the line towards `target`, as far
  /// out as the placement circle allows.
  void ExpectSiteTowards(const Resource& target) {
    const NPCTerritoryManager::ExpansionSite where = T().ChooseExpansionSite();
    ASSERT_EQ(where.target, &target) << (where.target ? where.target->gameObject().name() : "none");
    ASSERT_EQ(where.center, &Capital());
    const Vec3 c = Capital().transform().position(), t = target.transform().position();
    const float reach = Capital().BorderComp->GetSize() -
                        T().centerRegulator->buildAroundDistance - 3;
    EXPECT_NEAR(DistanceXZ(c, where.site), reach, 0.01f);
    EXPECT_NEAR(DistanceXZ(c, where.site) + DistanceXZ(where.site, t), DistanceXZ(c, t), 0.01f);
  }
  float ShareOfCapital() {
    const float r = Capital().BorderComp->GetSize();
    return 3.14159265f * r * r / 16900.0f;
  }

};

// The capital alone covers about 6 % of the map; the thresholds are set around that.
TEST_F(NPCExpansionTest, TheTimerAsksForACentreBelowTheMaximumFastWhenShortAndNoneAtTheLimits) {
  ASSERT_EQ(CentreJobs(), 0);
  const float share = ShareOfCapital();
  struct Case {
    const char* what;
    float min, max;
    int lowResourceAmount, maxCenters;
    bool asks;
    float reload;  ///< the timer drawn again, -1: left alone
  };
  for (const Case& c : {
           Case{"below the minimum", share + 0.1f, 0.9f, 0, 4, true, 50},
           Case{"above it, nothing dry", share - 0.01f, 0.9f, 0, 4, true, 500},
           Case{"above it, a kind runs dry", share - 0.01f, 0.9f, 1000000, 4, true, 50},
           Case{"at the maximum share", share - 0.02f, share - 0.01f, 1000000, 4, false, -1},
           Case{"at the most centres", share + 0.1f, 0.9f, 1000000, 1, false, 50},
       }) {
    SCOPED_TRACE(c.what);
    T().territoryRatio = {c.min, c.max};
    T().isActive = !T().HasReachedMinTerritory();
    T().lowResourceAmount = c.lowResourceAmount;
    T().maxCenters = c.maxCenters;
    T().expandTimer = 0;
    Stock(10000);
    Frames(1);
    EXPECT_EQ(CentreJobs(), c.asks ? 1 : 0);
    if (c.reload < 0)
      EXPECT_EQ(T().expandTimer, 0);
    else
      EXPECT_NEAR(T().expandTimer, c.reload, 0.1f);
    // A request on its way holds the next one back, whatever the timer does.
    T().expandTimer = 0;
    Frames(1);
    EXPECT_EQ(CentreJobs(), c.asks ? 1 : 0);
    while (!Placer().pendingBuildings.empty()) Placer().StopPlacingBuilding();
  }
  EXPECT_EQ(CheckNPCBooks(*runner->scene()), "");
}

// Crimson's own deposits all lie in its capital's territory; the nearest free ones are a berry
// bush (78, 108) at 38 and a rich gold deposit (84, 86) at 42.
TEST_F(NPCExpansionTest, TheSiteIsTowardsTheNearestFreeDepositADryKindFirstAndNotOneWhoseSiteFailed) {
  Resource* bush = Named("Middle Berry Bush 10");
  Resource* gold = Named("Middle Rich Gold Deposit 2");
  Resource* ownGold = Named("Crimson Gold Deposit 8");
  ASSERT_TRUE(bush && gold && ownGold);
  ASSERT_EQ(ownGold->ClaimedBy.get(), Capital().BorderComp.get());
  T().lowResourceAmount = 0;
  ExpectSiteTowards(*bush);

  // Crimson's gold runs out: gold is dry, and the farther gold deposit goes first.
  ownGold->AddAmount(-ownGold->GetAmount(), nullptr);
  Frames(1);
  EXPECT_EQ(T().DryKinds(), std::vector<std::string>{"gold"});
  ExpectSiteTowards(*gold);

  // The placement around that site fails: the deposit is left aside, and the next gold deposit
  // (48, 46) still goes before the bush.
  Stock(10000);
  ASSERT_TRUE(Placer().pendingBuildings.empty());
  T().OnExpandRequest(true);
  ASSERT_EQ(CentreJobs(), 1);
  EXPECT_EQ(T().expandTarget.get(), gold);
  Placer().StopPlacingBuilding();
  EXPECT_EQ(T().blockedTargets.size(), 1u);
  ExpectSiteTowards(*Named("Middle Rich Gold Deposit 1"));

  // Left to itself the placement finds a spot near the site, in the capital's territory.
  const NPCTerritoryManager::ExpansionSite where = T().ChooseExpansionSite();
  T().OnExpandRequest(true);
  ASSERT_EQ(CentreJobs(), 1);
  Building* placed = nullptr;
  for (int i = 0; i < 90 * 30 && !placed; ++i) {
    Frames(1);
    for (const Ref<Building>& b : GM().Factions[kCrimson].FactionMgr->Buildings)
      if (b && b->BorderComp && b.get() != &Capital()) placed = b.get();
  }
  ASSERT_TRUE(placed) << "no centre placed in 90 s";
  EXPECT_LT(DistanceXZ(placed->transform().position(), where.site), 6);
  EXPECT_EQ(placed->CurrentCenter.get(), Capital().BorderComp.get());
  EXPECT_EQ(CheckNPCBooks(*runner->scene()), "");
}

TEST_F(NPCExpansionTest, AnUnaffordableRequestIsDroppedAndAskedAgainAtTheNextRunOfTheTimer) {
  T().territoryRatio = {ShareOfCapital() + 0.1f, 0.9f};
  T().isActive = true;
  Stock(0);
  T().expandTimer = 0;
  Frames(1);
  EXPECT_EQ(CentreJobs(), 0);
  EXPECT_NEAR(T().expandTimer, 50, 0.1f) << "a dropped request must wait for the timer";
  Stock(10000);
  Frames(45 * 30);
  EXPECT_EQ(CentreJobs(), 0) << "asked again before the timer ran out";
  Frames(6 * 30);
  EXPECT_EQ(CentreJobs(), 1);
}

}  // namespace
}  // namespace rts
