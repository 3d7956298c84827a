// Whole defeat and win flows with real units and buildings: a faction's fall destroys what it
// has left, the player's fall loses the match, the last enemy's fall wins it.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "platform/time.h"

namespace rts {
namespace {

class MatchFlowTest : public testing::EntityFixture {
 protected:
  void Start(DefeatConditions condition) {
    AddServices();
    gm = &StartMatchWithCapitals({{"Player", true, {-20, 0, -20}},
                                  {"North", false, {20, 0, 20}},
                                  {"South", false, {20, 0, -20}}},
                                 condition);
    soldier = &UnitTemplate({.code = "soldier", .movement = false});
    house = &BuildingTemplate({.code = "house"});
    for (int f = 0; f < 3; ++f) {
      const Vec3 base = gm->Factions[f].CapitalPos;
      SpawnUnit(*soldier, base + Vec3(6, 0, 0), f);
      SpawnUnit(*soldier, base + Vec3(-6, 0, 0), f);
      BuildingManager::CreatePlacedInstance(house->GetComponent<Building>(), base + Vec3(0, 0, 8),
                                            f, true);
    }
    Step();
  }
  Building& Capital(int f) { return *gm->Factions[f].CapitalBuilding->GetComponent<Building>(); }
  GameManager* gm = nullptr;
  GameObject* soldier = nullptr;
  GameObject* house = nullptr;
};

TEST_F(MatchFlowTest, CapitalsFallOneByOneUntilThePlayerWins) {
  Start(DefeatConditions::destroyCapital);
  ASSERT_EQ(Faction(1).Units.size(), 2u);
  ASSERT_EQ(Faction(1).Buildings.size(), 2u);

  Capital(1).HealthComp->AddHealth(-10000, &*Faction(0).Units[0]);
  EXPECT_TRUE(gm->Factions[1].Lost);
  EXPECT_TRUE(Faction(1).Units.empty());
  EXPECT_TRUE(Faction(1).Buildings.empty());
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_EQ(Time::timeScale, 1);
  Step();  // the fallen faction's objects leave the scene at the frame's end
  EXPECT_EQ(scene->FindObjectsOfType<Unit>().size(), 4u);

  Capital(2).HealthComp->AddHealth(-10000, nullptr);
  EXPECT_TRUE(gm->Factions[2].Lost);
  EXPECT_EQ(gm->activeFactionsAmount, 1);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_EQ(Time::timeScale, 0);
  EXPECT_FALSE(gm->Factions[0].Lost);
  EXPECT_EQ(Faction(0).Units.size(), 2u);
}

TEST_F(MatchFlowTest, ThePlayersFallLosesEvenWithEnemiesLeft) {
  Start(DefeatConditions::destroyCapital);
  Capital(0).HealthComp->AddHealth(-10000, nullptr);
  EXPECT_TRUE(gm->Factions[0].Lost);
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_EQ(gm->activeFactionsAmount, 2);
  EXPECT_EQ(uiMgr->PlayerMessage, "Player (Faction ID:0) has been defeated.");
}

TEST_F(MatchFlowTest, UnderEliminateAllOnlyTheLastEntityDecides) {
  Start(DefeatConditions::eliminateAll);
  Capital(1).HealthComp->AddHealth(-10000, nullptr);
  EXPECT_FALSE(gm->Factions[1].Lost);
  // Destroy the rest one by one: the last removal reports the defeat.
  while (!Faction(1).Buildings.empty())
    Faction(1).Buildings.front()->HealthComp->AddHealth(-10000, nullptr);
  EXPECT_FALSE(gm->Factions[1].Lost);
  Faction(1).Units.front()->HealthComp->AddHealth(-10000, nullptr);
  EXPECT_FALSE(gm->Factions[1].Lost);
  Faction(1).Units.front()->HealthComp->AddHealth(-10000, nullptr);
  EXPECT_TRUE(gm->Factions[1].Lost);
  EXPECT_EQ(gm->activeFactionsAmount, 2);  // reported once, though the sweep found it empty too
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
}

}  // namespace
}  // namespace rts
