// Entity health: the one entry for damage and healing, the zero handler and its award, unit
// damage reactions.
#include <gtest/gtest.h>

#include "entity_fixture.h"

namespace rts {
namespace {

// Records both events in one list, so a test can check their order as well as their content. The
// members are static because the handlers are subscribed as plain functions with no object behind
// them, and the list therefore outlives a single test.
struct EventLog {
  static inline std::vector<std::string> lines;
  static void Health(Unit* u, float v, FactionEntity*) {
    lines.push_back(fmt::format("health {} {}", u->GetName(), v));
  }
  static void Dead(Unit* u) { lines.push_back("dead " + u->GetName()); }
};

class HealthTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    // Empties what an earlier test may have left in the shared list.
    EventLog::lines.clear();
    AddServices();
    StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}, {"Enemy", false, {20, 0, 20}}});
    soldier = &UnitTemplate({.code = "soldier", .movement = false, .maxHealth = 50});
    // Put on the template before any soldier is spawned, so each copy is worth 25 gold to its
    // killer.
    soldier->GetComponent<UnitHealth>()->destroyAward = {{"gold", 25}};
    CustomEvents::UnitHealthUpdated.Subscribe(&EventLog::Health);
    CustomEvents::UnitDead.Subscribe(&EventLog::Dead);
  }
  int Gold(int faction) { return resourceMgr->GetResourceAmount(faction, "gold"); }
  GameObject* soldier = nullptr;
};

TEST_F(HealthTest, UnitsStartAtFullHealth) {
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 1);
  // Read without a Step: health is already set when the unit is created, and it is the 50 of this
  // template, not the UnitDef default of 100.
  EXPECT_EQ(u.HealthComp->CurrHealth, 50);
}

// 50 - 20 leaves 30, and the second blow takes exactly that. The killing blow logs a death in
// place of a health line, and faction 0 goes from 100 to 125 gold.
TEST_F(HealthTest, DamageOfExactlyTheRemainingHealthKillsOnceAndPaysTheAwardOnce) {
  Unit& victim = SpawnUnit(*soldier, {0, 0, 0}, 1);
  Unit& killer = SpawnUnit(*soldier, {5, 0, 0}, 0);
  Step();
  EXPECT_EQ(Gold(0), 100);
  victim.HealthComp->AddHealth(-20, &killer);
  victim.HealthComp->AddHealth(-30, &killer);
  EXPECT_EQ(EventLog::lines, (std::vector<std::string>{"health soldier -20", "dead soldier"}));
  EXPECT_TRUE(victim.HealthComp->IsDead());
  EXPECT_EQ(Gold(0), 125);
  EXPECT_TRUE(Faction(1).Units.empty());

  // A second killing blow changes nothing but health, and pays nothing.
  victim.HealthComp->AddHealth(-10, &killer);
  // Health stays at 0 and does not fall to -10. The victim can still be used here because its
  // object only leaves the scene in the Step below.
  EXPECT_EQ(victim.HealthComp->CurrHealth, 0);
  EXPECT_EQ(Gold(0), 125);
  EXPECT_EQ(EventLog::lines.back(), "health soldier -10");  // the update handler, once dead
  Step();
  EXPECT_EQ(scene->Find("soldier"), &killer.gameObject());  // the victim's object is gone
}

// Both blows take the full 50, so each victim dies; what withholds the award is who struck, not
// how hard.
TEST_F(HealthTest, NoAwardForAKillerOfTheSameFactionOrWithoutSource) {
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& b = SpawnUnit(*soldier, {2, 0, 0}, 0);
  Unit& c = SpawnUnit(*soldier, {4, 0, 0}, 1);
  Step();
  a.HealthComp->AddHealth(-50, &b);
  c.HealthComp->AddHealth(-50, nullptr);
  EXPECT_EQ(Gold(0), 100);
  EXPECT_EQ(Gold(1), 100);
}

// 50 - 20 gives 30, the second blow is dropped, and healing by 500 stops at the maximum of 50
// although takeDamage is still off.
TEST_F(HealthTest, DamageIsIgnoredWhileTakeDamageIsOffButHealingStillAppliesAndClamps) {
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Step();
  u.HealthComp->AddHealth(-20, nullptr);
  u.HealthComp->takeDamage = false;
  u.HealthComp->AddHealth(-20, nullptr);
  EXPECT_EQ(u.HealthComp->CurrHealth, 30);
  u.HealthComp->AddHealth(500, nullptr);
  EXPECT_EQ(u.HealthComp->CurrHealth, 50);
}

TEST_F(HealthTest, DamageSetsTheTookDamageStateAndItsFlagOnlyWhenTheAnimationIsEnabled) {
  Unit& plain = SpawnUnit(*soldier, {0, 0, 0}, 0);
  // The order matters: the first unit was copied while the option was off and keeps it off, and
  // only the second copy gets it switched on.
  soldier->GetComponent<UnitHealth>()->enableDamageAnimation = true;
  Unit& animated = SpawnUnit(*soldier, {3, 0, 0}, 0);
  Step();
  plain.HealthComp->AddHealth(-5, nullptr);
  animated.HealthComp->AddHealth(-5, nullptr);
  // The unit's own state changes even without the animation; just the animator's TookDamage flag
  // is held back.
  EXPECT_EQ(plain.GetCurrAnimatorState(), UnitAnimState::takingDamage);
  EXPECT_FALSE(plain.animator->GetBool("TookDamage"));
  EXPECT_FALSE(plain.animator->GetBool("IsIdle"));
  EXPECT_TRUE(animated.animator->GetBool("TookDamage"));
  EXPECT_TRUE(animated.HealthComp->IsDamageAnimationActive());
  // Seven frames at 30 per second are about 0.23 s.
  Step(7);  // 0.2 s and a little
  EXPECT_FALSE(animated.HealthComp->damageAnimationActive);
  EXPECT_FALSE(animated.HealthComp->IsDamageAnimationActive());
}

TEST_F(HealthTest, ADyingUnitFreesItsPopulationAndGoesToTheDeadState) {
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Step();
  auto& slot = GameManager::Instance->Factions[0];
  // SpawnUnit does not raise the count itself, so it is raised here by the one slot this soldier
  // takes; the death then has something to give back.
  slot.UpdateCurrentPopulation(1);  // as the creation task would have
  u.HealthComp->AddHealth(-50, nullptr);
  EXPECT_EQ(slot.currentPopulation, 0);
  EXPECT_EQ(u.GetCurrAnimatorState(), UnitAnimState::dead);
  EXPECT_TRUE(u.animator->GetBool("IsDead"));
  // Checked without a Step, because the unit leaves the list within the AddHealth call that kills
  // it.
  EXPECT_TRUE(UnitManager::allUnits->empty());
}

}  // namespace
}  // namespace rts
