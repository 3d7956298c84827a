// Damage: custom damages, area rings, damage over time, missing sources and targets; attack
// objects and launchers; the effect pool; bad combat data at load.
#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "game/content_check.h"

namespace rts {
namespace {

// Drives damage both by hand, through an attacker's AttackDamage, and through whole attacks in
// which an archer is given a target and its arrows come from the effect pool. Tests that call the
// damage code directly use Attacker, so that no attack of the unit's own blurs the numbers.
class AttackDamageTest : public testing::CombatFixture {
 protected:
  /// A soldier standing still (no search) whose attack is ready to be used by hand.
  Unit& Attacker(Vec3 at) {
    Unit& a = SpawnUnit(*soldier, at, 0);
    a.AttackComp->engageInRange = false;
    return a;
  }
};

TEST_F(AttackDamageTest, AreaRingsAddUpAndCustomDamageIsForSingleTargetsOnly) {
  Unit& a = Attacker({-10, 0, -10});
  Unit& centre = SpawnUnit(*worker, {0, 0, 0}, 1);
  Unit& one = SpawnUnit(*worker, {1, 0, 0}, 1);
  Unit& three = SpawnUnit(*worker, {0, 0, 3}, 1);
  Unit& six = SpawnUnit(*worker, {-6, 0, 0}, 1);
  Unit& own = SpawnUnit(*worker, {0, 0, -1}, 0);
  Step();
  AttackDamage& d = a.AttackComp->damage;
  // 99 is what GetDamage answers for a worker, yet the centre worker loses 70 below: an area
  // attack takes its amounts from the rings alone.
  d.customDamages = {{"worker", 99}};
  EXPECT_EQ(d.GetDamage(centre), 99);
  d.areaAttackEnabled = true;
  // Each ring that reaches a unit adds its damage. At distance 0 or 1 both apply, 50 + 20 = 70; at
  // 3 only the outer one does, 20; at 6 neither.
  d.attackRanges = {{2, 50, 50}, {5, 20, 20}};
  for (Unit* u : {&centre, &one, &three, &six}) u->HealthComp->maxHealth = u->HealthComp->CurrHealth = 1000;
  d.TriggerAttack(&centre, -1, true);
  EXPECT_EQ(Health(centre), 930);
  EXPECT_EQ(Health(one), 930);
  EXPECT_EQ(Health(three), 980);
  EXPECT_EQ(Health(six), 1000);
  EXPECT_EQ(Health(own), 100);  // never the source faction
  // Totals the three enemies that were reached, 160. The unit outside the rings and the attacker's
  // own worker add nothing.
  EXPECT_EQ(a.AttackComp->GetDealtDamage(), 70 + 70 + 20);
}

TEST_F(AttackDamageTest, AnAreaHitSkipsTheDeadAndOnAMissingTargetOnlyReportsItself) {
  Unit& a = Attacker({-10, 0, -10});
  Unit& corpse = SpawnUnit(*worker, {0, 0, 0}, 1);
  Step();
  // Must be set before the killing blow, so that the body is still in the scene when the area hit
  // looks for units there.
  corpse.HealthComp->destroyObjectTime = 5;  // lies there a while
  corpse.HealthComp->AddHealth(-1000, nullptr);
  ASSERT_TRUE(corpse.HealthComp->IsDead());
  AttackDamage& d = a.AttackComp->damage;
  d.areaAttackEnabled = true;
  d.attackRanges = {{3, 10, 10}};
  testing::CombatFixture::HitCounter counter;
  // Centred on the corpse itself, so distance cannot be the reason for the zero hits: the dead
  // unit has to be skipped.
  d.LaunchAreaDamage({0, 0, 0}, 0);
  EXPECT_EQ(counter.hits, 0);
  // With no target the hit event is still raised, once and with a null target, while the dealt
  // damage stays at 0.
  d.TriggerAttack(nullptr, -1, true);
  EXPECT_EQ(counter.hits, 1);
  EXPECT_EQ(counter.lastTarget, nullptr);
  EXPECT_EQ(a.AttackComp->GetDealtDamage(), 0);
}

TEST_F(AttackDamageTest, DamageOverTimeTicksTwiceAndAGoneSourceEarnsNothing) {
  Unit& a = Attacker({-10, 0, -10});
  Unit& t = SpawnUnit(*worker, {0, 0, 0}, 1);
  Step();
  t.HealthComp->destroyAward = {{"gold", 50}};
  AttackDamage& d = a.AttackComp->damage;
  d.dotEnabled = true;
  // A 10 s effect with a 5 s cycle ticks twice, not three times: 100 - 20 - 20 = 60. The 12 s
  // stepped below outlast it, so dotActive has been cleared by then.
  d.dot.duration = 10;
  d.dot.cycleDuration = 5;
  d.currDamage = 20;
  d.DealDamage(&t);
  Step(30 * 12);
  EXPECT_EQ(Health(t), 60);  // on the first update and about five seconds later
  EXPECT_FALSE(t.HealthComp->dotActive);

  // The attacker leaves play while its poison still works: the kill is nobody's.
  t.HealthComp->CurrHealth = 25;
  d.DealDamage(&t);
  a.HealthComp->DestroyFactionEntity(false);
  // Read after the attacker's removal, so the comparison sees only what the target's death
  // changes, such as the 50 gold award.
  const int gold = resourceMgr->GetResourceAmount(0, "gold");
  // The Ref turns empty once the unit is destroyed; the plain reference t must not be used after
  // that.
  Ref<Unit> target = &t;
  Step(30 * 6);  // the first tick leaves 5, the second comes after the attacker is gone
  EXPECT_FALSE(target);
  EXPECT_EQ(resourceMgr->GetResourceAmount(0, "gold"), gold);
}

TEST_F(AttackDamageTest, WithoutDamageDealingAHitOnlyRaisesItsEvent) {
  Unit& a = Attacker({-10, 0, -10});
  Unit& t = SpawnUnit(*worker, {0, 0, 0}, 1);
  Step();
  // Switches off the health loss only: TriggerAttack still runs and the counter sees its one hit.
  a.AttackComp->damage.canDealDamage = false;
  testing::CombatFixture::HitCounter counter;
  a.AttackComp->damage.TriggerAttack(&t, -1, true);
  EXPECT_EQ(counter.hits, 1);
  EXPECT_EQ(Health(t), 100);
}

TEST_F(AttackDamageTest, ArrowsFlyOverOwnUnitsAndHitTheEnemy) {
  Unit& shooter = SpawnUnit(*archer, {0, 0, -6}, 0);
  // Stands on the straight line between archer and enemy, so the arrow has to pass it before it
  // can reach its target.
  Unit& friendInFront = SpawnUnit(*worker, {0, 0, -3}, 0);
  Unit& enemy = SpawnUnit(*worker, {0, 0, 4}, 1);
  friendInFront.HealthComp->maxHealth = 100;
  Step();
  shooter.AttackComp->engageInRange = false;
  shooter.AttackComp->SetTarget(enemy);
  Step(90);
  EXPECT_LT(Health(enemy), 100);
  EXPECT_EQ(Health(friendInFront), 100);
  // Shows that the damage came by a pooled attack object and not by a direct hit.
  EXPECT_FALSE(pool->attackObjs.empty());
}

TEST_F(AttackDamageTest, AnArrowInFlightWhenItsArcherFallsStillHitsAndCreditsNoOne) {
  Unit& shooter = SpawnUnit(*archer, {0, 0, -6}, 0);
  Unit& enemy = SpawnUnit(*worker, {0, 0, 6}, 1);
  enemy.HealthComp->CurrHealth = 10;
  enemy.HealthComp->destroyAward = {{"gold", 50}};
  Step();
  shooter.AttackComp->engageInRange = false;
  shooter.AttackComp->SetTarget(enemy);
  // Steps one frame at a time and stops at the first launched arrow, because a longer step could
  // let it land before the archer is removed. The limit of 90 steps, 3 s, keeps a failed launch
  // from looping forever.
  for (int i = 0; i < 90 && pool->attackObjs.empty(); ++i) Step();
  ASSERT_FALSE(pool->attackObjs.empty());
  ASSERT_EQ(Health(enemy), 10);  // launched, not yet arrived
  shooter.HealthComp->DestroyFactionEntity(false);
  const int gold = resourceMgr->GetResourceAmount(0, "gold");
  Ref<Unit> target = &enemy;
  // One second for the arrow to arrive. With its launcher gone it still kills the 10-health enemy,
  // but the award goes to no faction.
  Step(30);
  EXPECT_FALSE(target);  // the arrow killed it
  EXPECT_EQ(resourceMgr->GetResourceAmount(0, "gold"), gold);
}

TEST_F(AttackDamageTest, AnIndirectAttackWithoutSourcesLaunchesNothingAndAZeroFlightStaysPut) {
  Unit& shooter = SpawnUnit(*archer, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {0, 0, 3}, 1);
  Step();
  // The target is valid and in reach of the test's 60 steps, so the empty source list is what
  // keeps the pool empty and the enemy at 100.
  shooter.AttackComp->attackObjectLauncher.sources.clear();
  shooter.AttackComp->SetTarget(enemy);
  Step(60);
  EXPECT_TRUE(pool->attackObjs.empty());
  EXPECT_EQ(Health(enemy), 100);

  // An arc aimed at its own launch point: no direction, no division by zero.
  EffectObj* obj = EffectObjPool::SpawnEffectObj(arrow, EffectObjTypes::attackObj, {5, 1, 5},
                                                 IdentityQuat(), nullptr, true, true, 0);
  ASSERT_NE(obj, nullptr);
  AttackObject& flying = *obj->GetComponent<AttackObject>();
  flying.mvtType = MvtTypes::parabolic;
  // Without this the zero distance would count as too near for an arc, and the arc's own
  // calculation would not be reached.
  flying.minDistance = 0;
  // Launch point and target are the same, so the direction has length zero; normalising it or
  // dividing by the distance would put NaN into the position checked below.
  flying.Init(*shooter.AttackComp, {5, 1, 5}, 0, false, nullptr);
  Step(3);
  const Vec3 p = obj->transform().position();
  EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
}

TEST_F(AttackDamageTest, AnArcPeaksAtItsHeightHalfWayAndNearArcsFlyStraight) {
  auto& flying = *arrow->GetComponent<AttackObject>();
  flying.maxHeight = 1;
  // The argument is the share of the flight done: 0 at launch and 1 at arrival, both at no extra
  // height, with the full maxHeight at 0.5.
  EXPECT_FLOAT_EQ(flying.ArcHeight(0.5f), 1.f);
  EXPECT_FLOAT_EQ(flying.ArcHeight(0.f), 0.f);
  EXPECT_FLOAT_EQ(flying.ArcHeight(1.f), 0.f);
  Unit& shooter = SpawnUnit(*archer, {0, 0, 0}, 0);
  Step();
  EffectObj* obj = EffectObjPool::SpawnEffectObj(arrow, EffectObjTypes::attackObj, {0, 1, 0},
                                                 IdentityQuat(), nullptr, true, true, 0);
  AttackObject& near = *obj->GetComponent<AttackObject>();
  near.mvtType = MvtTypes::parabolic;
  // The target is 1.5 away. Init turns the arc off for this flight although mvtType still asks for
  // a parabola.
  near.Init(*shooter.AttackComp, {0, 1, 1.5f}, 0, false, nullptr);
  EXPECT_FALSE(near.parabolicMvtEnabled);  // closer than minDistance 2
}

TEST_F(AttackDamageTest, ThePoolReusesFreedInstancesAndRefusesAnUnknownKind) {
  EffectObj* a = EffectObjPool::SpawnEffectObj(arrow, EffectObjTypes::damageEffect, {1, 0, 0},
                                               IdentityQuat(), nullptr, true, false, 0.5f);
  // The first instance is still in use, so the pool has to make a second one.
  EffectObj* b = EffectObjPool::SpawnEffectObj(arrow, EffectObjTypes::damageEffect, {2, 0, 0},
                                               IdentityQuat(), nullptr, true, false, 0.5f);
  ASSERT_NE(a, b);
  EffectObj* other = EffectObjPool::SpawnEffectObj(arrow, EffectObjTypes::attackObjEffect,
                                                   {0, 0, 0}, IdentityQuat(), nullptr, false,
                                                   false, 0);
  // 20 steps are about 0.67 s, past the 0.5 s lifetime of the two damage effects.
  Step(20);
  EXPECT_FALSE(a->IsActive);
  EXPECT_TRUE(other->IsActive);  // no lifetime: it stays until its user frees it
  // A freed instance is handed out again, so the damage list stays at two. The attackObjEffect
  // instance is not counted there, as it is of another kind.
  EXPECT_EQ(EffectObjPool::SpawnEffectObj(arrow, EffectObjTypes::damageEffect, {3, 0, 0},
                                          IdentityQuat(), nullptr, true, true, 0),
            a);
  EXPECT_EQ(pool->damageEffects.size(), 2u);
  // 7 is no listed kind: the call returns null and logs an error, so callers must be ready for a
  // null result.
  EXPECT_EQ(EffectObjPool::SpawnEffectObj(arrow, static_cast<EffectObjTypes>(7), {9, 9, 9},
                                          IdentityQuat(), nullptr, true, true, 0),
            nullptr);
  EXPECT_EQ(log.Errors().back(), "[Effect Object Pool] effect object type not found!");
}

// Loads a small fighter template once per case, with that case's faulty attack fields spliced in,
// and looks for the expected error. A new Content each time keeps errors from carrying over.
TEST(CombatContentTest, BadAttackDataIsReportedWithFileFieldAndExpectation) {
  struct Case {
    const char* attack;
    // Only the start of the message, after the file name. A case that gives just a path, as for
    // unitDamage, leaves the rest of the wording open.
    const char* error;
  };
  const Case cases[] = {
      {R"("direct": true, "damage": {"areaAttackEnabled": true, "attackRanges": [{"range": 5}, {"range": 2}]})",
       "/components/1/damage/attackRanges/1/range: expected rings in ascending range order, got 2 after 5"},
      {R"("direct": true, "damage": {"areaAttackEnabled": true})",
       "/components/1/damage/attackRanges: expected at least one ring for an area attack"},
      {R"("direct": true, "damage": {"unitDamage": -4})", "/components/1/damage/unitDamage"},
      {R"("direct": true, "searchRange": -1)", "/components/1/searchRange"},
      {R"("direct": false)",
       "/components/1/attackObjectLauncher/sources: expected at least one launch source for an "
       "indirect attack (direct is false)"},
      {R"("attackObjectLauncher": {"sources": [{"attackObject": "plain"}]})",
       "/components/1/attackObjectLauncher/sources/0/attackObject: expected the template 'plain' "
       "to carry an EffectObj and an AttackObject component"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attack);
    Content content;
    // Carries an EffectObj but no AttackObject, which is the fault the last case names.
    const std::string plain = R"({"kind": "template", "name": "Plain", "components": [{"type": "EffectObj"}]})";
    // Unit is component 0 and UnitAttack component 1, hence /components/1 in the expected paths.
    // Changing the order here breaks them all.
    const std::string unit = std::string(R"({"kind": "template", "name": "Fighter", "components": [
        {"type": "Unit", "plane": "", "model": ""}, {"type": "UnitAttack", )") +
                             c.attack + "}]}";
    content.LoadTexts({{"content/a/plain.json", plain}, {"content/units/fighter.json", unit}},
                      GameTypes());
    bool found = false;
    // One matching error is enough; a case may raise others as well, and those are shown only when
    // the match fails.
    for (const std::string& e : content.errors())
      if (e.find(std::string("content/units/fighter.json: ") + c.error) == 0) found = true;
    EXPECT_TRUE(found) << ::testing::PrintToString(content.errors());
  }
}

}  // namespace
}  // namespace rts
