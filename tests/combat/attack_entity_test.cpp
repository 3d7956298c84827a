// The attack loop: search, lock, chase, strike, reload; dropping targets that may no longer be
// attacked; the search border; peace time; the attack switcher and the faction's attack power;
// building attacks.
#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "entities/border.h"
#include "orders/movement_manager.h"

namespace rts {
namespace {

class AttackEntityTest : public testing::CombatFixture {};

TEST_F(AttackEntityTest, AnIdleSoldierFindsChasesAndKillsTheNearestEnemy) {
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  // Spawned first but farther off, 7 against 5, so a search that simply took the first enemy in
  // the list would pick this one and fail the test.
  Unit& far = SpawnUnit(*worker, {7, 0, 0}, 1);
  Unit& near = SpawnUnit(*worker, {0, 0, 5}, 1);
  Step(2);  // the first search comes on the first frame
  EXPECT_EQ(a.AttackComp->Target.get(), &near);
  EXPECT_TRUE(a.MovementComp->IsMoving());
  // Reads as false once the unit is destroyed. The plain reference `near` dangles from then on and
  // must not be used after the long step.
  Ref<Unit> nearRef = &near;
  Step(30 * 15);  // 100 health at 10 a second, after a short walk
  EXPECT_FALSE(nearRef);  // dead and gone
  EXPECT_EQ(a.AttackComp->Target.get(), &far);  // searched again once the first one fell
  // The first kill adds 100 and `far` adds whatever it has lost so far. With `far` at 70 health
  // the second term is 10 * 30 / 10 = 30, which makes 130.
  EXPECT_EQ(a.AttackComp->GetDealtDamage(), 100 + 10 * (100 - Health(far)) / 10);
}

TEST_F(AttackEntityTest, AUnitHittingABuildingTurnsOnAnEnemyUnitThatHurtsItAndOnlyOnThat) {
  // Set on the template before any spawn, so that the units made from it start with the setting.
  soldier->GetComponent<UnitAttack>()->engageWhenAttacked = true;
  Building& capital = *GameManager::Instance->Factions[1].CapitalBuilding->GetComponent<Building>();
  Unit& sieger = SpawnUnit(*soldier, {26, 0, 26}, 0);
  Unit& friendly = SpawnUnit(*soldier, {24, 0, 26}, 0);
  Unit& enemy = SpawnUnit(*worker, {22, 0, 26}, 1);
  Step();
  MovementManager::Instance->LaunchAttack(sieger, capital.gameObject(),
                                          MovementManager::AttackModes::Full);
  Step(3);
  ASSERT_EQ(sieger.AttackComp->Target.get(), &capital);
  // Blows from the building itself or from its own side are no reason to leave the building.
  sieger.HealthComp->AddHealth(-5, &capital);
  // A negative amount with a source counts as a blow from that source. The four blows in this test
  // take 20 of the soldier's 100 health, so it lives to the last check.
  sieger.HealthComp->AddHealth(-5, &friendly);
  EXPECT_EQ(sieger.AttackComp->Target.get(), &capital);
  sieger.HealthComp->AddHealth(-5, &enemy);
  EXPECT_EQ(sieger.AttackComp->Target.get(), &enemy);
  // Fighting a unit, it keeps to it when another one hits.
  Unit& second = SpawnUnit(*worker, {30, 0, 22}, 1);
  Step();
  sieger.HealthComp->AddHealth(-5, &second);
  EXPECT_EQ(sieger.AttackComp->Target.get(), &enemy);
}

TEST_F(AttackEntityTest, ATargetThatLeavesPlayIsLetGoAlsoWhileTheAttackCannotEngage) {
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& t = SpawnUnit(*worker, {0, 0, 3}, 1);
  Step();
  a.AttackComp->SetTargetLocal(t);
  // Five seconds far outlast the single frame stepped below, so the target has to be dropped while
  // the attack is still cooling down.
  a.AttackComp->coolDownTimer = 5;  // cannot engage for a while
  scene->DestroyImmediate(t.gameObject());
  Step();
  // A reference to a destroyed object reads as false by itself, so a plain truth test would pass
  // even if the attack had kept it. IsSet shows that the reference was really cleared.
  EXPECT_FALSE(a.AttackComp->Target.IsSet());
}

TEST_F(AttackEntityTest, WithoutReloadTheAttackHitsOnEveryReadyFrame) {
  soldier->GetComponent<UnitAttack>()->useReload = false;
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& t = SpawnUnit(*worker, {0, 0, 1.2f}, 1);
  // At 10 a blow and a blow each frame, the usual 100 health would be gone after ten frames and
  // the count would stop short.
  t.HealthComp->maxHealth = t.HealthComp->CurrHealth = 100000;
  Step();
  a.AttackComp->SetTarget(t);
  Step(10);  // standing in range: arrives at once
  // Created only now because its constructor zeroes the count and subscribes: the blows of the ten
  // frames before are left out.
  testing::CombatFixture::HitCounter counter;
  Step(30);
  EXPECT_EQ(counter.hits, 30);
}

TEST_F(AttackEntityTest, ATargetThatChangesSidesOrLeavesPlayIsDropped) {
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& converted = SpawnUnit(*worker, {0, 0, 1.2f}, 1);
  Unit& boarded = SpawnUnit(*worker, {1.2f, 0, 0}, 1);
  Unit& converter = SpawnUnit(*worker, {-5, 0, 0}, 0);
  Step();
  // Keeps the attack from picking a target by itself. Otherwise it could turn to `boarded`, an
  // enemy just 1.2 away, and Target would not be empty after the drop.
  a.AttackComp->engageInRange = false;
  a.AttackComp->SetTargetLocal(converted);
  converted.Convert(converter);
  Step();
  EXPECT_FALSE(a.AttackComp->Target);
  const int health = Health(converted);
  // Two seconds, long enough for further blows at the one-second reload if the attack had gone on.
  Step(60);
  EXPECT_EQ(Health(converted), health);  // no longer struck

  a.AttackComp->SetTargetLocal(boarded);
  // The object still exists, merely inactive, so the reference does not go false by itself as it
  // would after destruction; the attack has to let go of it.
  boarded.gameObject().SetActive(false);  // as when it boards a transport
  Step();
  EXPECT_FALSE(a.AttackComp->Target);
}

TEST_F(AttackEntityTest, ASearchBorderThatGoesIsForgottenAndTheOwnRangeUsedAgain) {
  testing::BuildingDef def{"outpost", 2};
  GameObject& tmpl = BuildingTemplate(def);
  tmpl.AddComponent<Border>().size = 30;
  Building& b = SceneBuilding(tmpl, {-20, 0, 0}, 0);
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Step();
  Border& border = *b.GetComponent<Border>();
  a.AttackComp->SearchRangeCenter = &border;
  // The border is still alive here, so the field can only be empty because the attack answered the
  // event.
  bus->OnBorderDeactivated(&border);
  EXPECT_FALSE(a.AttackComp->SearchRangeCenter);
  // A border destroyed without notice reads as none as well.
  a.AttackComp->SearchRangeCenter = &border;
  // The border sits on the building's object and goes with it; `border` dangles from here on.
  scene->DestroyImmediate(b.gameObject());
  Unit& enemy = SpawnUnit(*worker, {0, 0, 6}, 1);
  Step(40);
  EXPECT_EQ(a.AttackComp->Target.get(), &enemy);
}

TEST_F(AttackEntityTest, PeaceTimeHoldsTheSearchAndTheBlows) {
  // In seconds. The test runs 120 frames, about 4 seconds, so peace holds to its end.
  GameManager::Instance->PeaceTime = 100;
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& t = SpawnUnit(*worker, {0, 0, 1.2f}, 1);
  Step(60);
  EXPECT_FALSE(a.AttackComp->Target);
  // Giving the target by hand bypasses the search, so this half tests that the blows themselves
  // are held back.
  a.AttackComp->SetTarget(t);
  Step(60);
  EXPECT_EQ(Health(t), 100);
}

TEST_F(AttackEntityTest, ADelayedTriggeredAttackWaitsForTheTriggerAndTheDelay) {
  UnitAttack& sword = *soldier->GetComponent<UnitAttack>();
  sword.delayTriggerEnabled = true;
  sword.delayDuration = 0.5f;
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& t = SpawnUnit(*worker, {0, 0, 1.2f}, 1);
  Step();
  a.AttackComp->SetTarget(t);
  // Two seconds outlast both the half-second delay and the one-second reload, so the missing
  // trigger is all that still holds the blow back.
  Step(60);
  EXPECT_EQ(Health(t), 100);
  a.AttackComp->TriggerAttack();
  // Two frames are far less than the half-second delay: the delay has run out during the wait
  // above and does not start again at the trigger. One blow takes 100 to 90.
  Step(2);
  EXPECT_EQ(Health(t), 90);
}

TEST_F(AttackEntityTest, SightOnceEstablishedHoldsUntilTheNextTargetIsLocked) {
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Step();
  AttackLOS& los = a.AttackComp->lineOfSight;
  const GameObject& self = a.gameObject();
  a.transform().SetRotation(LookRotation({0, 0, 1}));
  // The order of these three calls matters. The refused one must come first, because the accepted
  // second one establishes sight, and the third, 135 degrees off, passes only thanks to that.
  EXPECT_FALSE(los.IsInSight({10, 0, 0}, nullptr, nullptr, self));  // 90 degrees off
  EXPECT_TRUE(los.IsInSight({3, 0, 10}, nullptr, nullptr, self));   // about 17 degrees
  EXPECT_TRUE(los.IsInSight({-10, 0, -10}, nullptr, nullptr, self));  // behind, but established
  Unit& t = SpawnUnit(*worker, {-10, 0, -10}, 1);
  a.AttackComp->SetTargetLocal(t);
  EXPECT_FALSE(los.IsActive);  // a new target is judged afresh
}

TEST_F(AttackEntityTest, OfTwoEnemiesAtTheSameDistanceTheEarlierInTheListIsChosen) {
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& first = SpawnUnit(*worker, {0, 0, 6}, 1);
  SpawnUnit(*worker, {0, 0, -6}, 1);
  Step(2);
  EXPECT_EQ(a.AttackComp->Target.get(), &first);
}

class MultipleAttackTest : public AttackEntityTest {
 protected:
  /// A unit whose first attack is a special one and whose second is basic.
  GameObject& TwoAttacks() {
    // The template comes with one attack and a second is added below. That order gives the
    // indices, special 0 and basic 1, by which the manager and the tests address them.
    GameObject& tmpl = UnitTemplate({.code = "lancer", .attack = true});
    UnitAttack& special = *tmpl.GetComponent<UnitAttack>();
    special.basic = false;
    special.direct = true;
    special.attackPower = 50;
    special.coolDownEnabled = true;
    special.coolDownDuration = 3;
    UnitAttack& basic = tmpl.AddComponent<UnitAttack>();
    basic.rangeTypeCode = "melee";
    basic.direct = true;
    basic.attackPower = 7;
    tmpl.AddComponent<MultipleAttackManager>();
    return tmpl;
  }
};

TEST_F(MultipleAttackTest, TheFactionCountsTheBasicAttackWhateverItsPlaceAndSwitchesMoveIt) {
  Unit& u = SpawnUnit(TwoAttacks(), {0, 0, 0}, 0);
  Step();
  auto attacks = u.gameObject().GetComponents<UnitAttack>();
  MultipleAttackManager& mgr = *u.GetComponent<MultipleAttackManager>();
  EXPECT_EQ(mgr.BasicAttackID, 1);
  EXPECT_FALSE(attacks[0]->IsActive());
  EXPECT_TRUE(attacks[1]->IsActive());
  EXPECT_EQ(u.AttackComp.get(), attacks[1]);
  // Only the active attack counts: 7, neither the special attack's 50 nor the sum of 57.
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), 7);
  mgr.EnableAttack(0);
  EXPECT_EQ(u.AttackComp.get(), attacks[0]);
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), 50);
  // The two flags add up as integers, so 1 means exactly one attack is active.
  EXPECT_EQ(attacks[0]->IsActive() + attacks[1]->IsActive(), 1);

  // One strike with the special attack hands back to the basic one and starts the cooldown.
  Unit& t = SpawnUnit(*worker, {0, 0, 1.2f}, 1);
  Step();
  attacks[0]->SetTarget(t);
  // A third of a second is enough for the strike but well short of the 3-second cooldown, which
  // must still be running when it is checked.
  Step(10);
  EXPECT_EQ(u.AttackComp.get(), attacks[1]);
  EXPECT_TRUE(attacks[0]->CoolDownActive);
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), 7);
  u.HealthComp->DestroyFactionEntity(false);
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), 0);
}

TEST_F(MultipleAttackTest, SeveralOrNoBasicAttacksLeaveExactlyOneActive) {
  GameObject& several = TwoAttacks();
  // Each call to TwoAttacks builds a separate template, so this one has two basic attacks while
  // the one below ends up with none.
  several.GetComponents<UnitAttack>()[0]->basic = true;
  Unit& a = SpawnUnit(several, {0, 0, 0}, 0);
  GameObject& none = TwoAttacks();
  none.GetComponents<UnitAttack>()[1]->basic = false;
  Unit& b = SpawnUnit(none, {3, 0, 0}, 0);
  Step();
  for (Unit* u : {&a, &b}) {
    auto attacks = u->gameObject().GetComponents<UnitAttack>();
    EXPECT_TRUE(attacks[0]->IsActive());
    EXPECT_FALSE(attacks[1]->IsActive());
    EXPECT_EQ(u->GetComponent<MultipleAttackManager>()->BasicAttackID, 0);
  }
  // Both units fall back to attack 0 with its power of 50, so the faction has 2 x 50 = 100; with
  // attack 1 active it would be 7 for each unit.
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), 100);
}

TEST_F(AttackEntityTest, ATowerShootsWhatComesInRangeAndLetsGoOfWhatLeaves) {
  testing::BuildingDef def{"tower", 2, 0, 500, true};
  GameObject& tmpl = BuildingTemplate(def);
  BuildingAttack& bolts = tmpl.AddComponent<BuildingAttack>();
  bolts.searchRange = 12;
  bolts.searchReload = 0.5f;
  bolts.reloadDuration = 1;
  bolts.lineOfSight.enable = false;
  bolts.damage.unitDamage = 10;
  AttackObjectLauncher::Source source;
  source.attackObject = TemplateRef(arrow);
  bolts.attackObjectLauncher.sources = {source};
  Building& tower = SceneBuilding(tmpl, {0, 0, 0}, 0);
  Unit& t = SpawnUnit(*worker, {0, 0, 8}, 1);
  // Two seconds leave room for a search, every 0.5 seconds, and for the arrow, which covers the 8
  // units at speed 20 in about 0.4 seconds.
  Step(60);
  ASSERT_TRUE(tower.AttackComp);
  EXPECT_EQ(tower.AttackComp->Target.get(), &t);
  EXPECT_LT(Health(t), 100);
  // Warp moves the unit at once, from 8 to 30 units away, well past the search range of 12, so two
  // frames are enough to see the target dropped.
  t.MovementComp->navAgent->Warp({0, 0, 30});
  Step(2);
  EXPECT_FALSE(tower.AttackComp->Target);
}

}  // namespace
}  // namespace rts
