// Healers and converters: healing until full health, refusals, conversion and the population
// counts through the converted unit's death; escape on the ring, with its speed and animation
// set restored; the destination marker's lifetime.
#include <gtest/gtest.h>

#include "combat/escape_on_attack.h"
#include "combat/mvt_target_effect.h"
#include "combat/wander.h"
#include "combat_fixture.h"

namespace rts {
namespace {

class SupportTest : public testing::CombatFixture {
 protected:
  void SetUp() override {
    CombatFixture::SetUp();
    healer = &UnitTemplate({.code = "healer"});
    Healer& h = healer->AddComponent<Healer>();
    h.healthPerSecond = 10;
    converter = &UnitTemplate({.code = "converter"});
    converter->AddComponent<Converter>().duration = 3;
  }
  GameObject* healer = nullptr;
  GameObject* converter = nullptr;
};

TEST_F(SupportTest, AHealerRestoresAWoundedAllyAndStopsAtFullHealth) {
  Unit& h = SpawnUnit(*healer, {0, 0, 0}, 0);
  Unit& ally = SpawnUnit(*worker, {0, 0, 8}, 0);
  Unit& enemy = SpawnUnit(*worker, {3, 0, 0}, 1);
  Step();
  int stops = 0;
  static int* stopSink;
  stopSink = &stops;
  CustomEvents::UnitStopHealing.Subscribe(+[](Unit*, Unit*) { ++*stopSink; });
  h.HealerComp->SetTarget(&ally, InputMode::heal);  // full health: refused
  EXPECT_FALSE(h.HealerComp->IsActive());
  enemy.HealthComp->CurrHealth = 50;
  h.HealerComp->SetTarget(&enemy, InputMode::heal);  // not its faction
  EXPECT_FALSE(h.HealerComp->IsActive());

  ally.HealthComp->CurrHealth = 55;
  h.HealerComp->SetTarget(&ally, InputMode::heal);
  EXPECT_TRUE(h.HealerComp->IsActive());
  Step(30 * 10);
  EXPECT_EQ(Health(ally), 100);
  EXPECT_FALSE(h.HealerComp->IsActive());  // done at full health, not held busy
  EXPECT_TRUE(h.IsIdle());
  EXPECT_EQ(stops, 1);
  // It stopped within its stopping distance of the ally.
  EXPECT_LE(DistanceXZ(h.transform().position(), ally.transform().position()), 5.0f + 1.0f);

  // A dying ally is refused, and one that dies under care ends the work.
  ally.HealthComp->destroyObjectTime = 5;
  ally.HealthComp->CurrHealth = 10;
  h.HealerComp->SetTarget(&ally, InputMode::heal);
  ASSERT_TRUE(h.HealerComp->IsActive());
  ally.HealthComp->AddHealth(-50, nullptr);
  Step();
  EXPECT_FALSE(h.HealerComp->IsActive());
  h.HealerComp->SetTarget(&ally, InputMode::heal);
  EXPECT_FALSE(h.HealerComp->IsActive());
}

TEST_F(SupportTest, AConvertedUnitsPopulationMovesWithItAndItsDeathKeepsBothCountsExact) {
  Unit& c = SpawnUnit(*converter, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*soldier, {0, 0, 6}, 1);
  enemy.AttackComp->engageInRange = false;
  Step();
  const int pop0 = Population(0), pop1 = Population(1);
  c.ConverterComp->SetTarget(&enemy, InputMode::convertOrder);
  Step(30 * 6);
  EXPECT_EQ(enemy.FactionID(), 0);
  EXPECT_FALSE(c.ConverterComp->IsActive());
  EXPECT_EQ(Population(0), pop0 + 1);
  EXPECT_EQ(Population(1), pop1 - 1);
  enemy.HealthComp->DestroyFactionEntity(false);
  EXPECT_EQ(Population(0), pop0);
  EXPECT_EQ(Population(1), pop1 - 1);

  // A corpse is never converted.
  Unit& other = SpawnUnit(*soldier, {3, 0, 3}, 1);
  Step();
  other.HealthComp->destroyObjectTime = 5;
  other.HealthComp->AddHealth(-1000, nullptr);
  c.ConverterComp->SetTarget(&other, InputMode::convertOrder);
  EXPECT_FALSE(c.ConverterComp->IsActive());
  other.Convert(c);
  EXPECT_EQ(other.FactionID(), 1);
}

TEST_F(SupportTest, AHurtUnitEscapesToTheRingAtItsEscapeSpeedAndGetsItsOwnSpeedBack) {
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  EscapeOnAttack& escape = u.gameObject().AddComponent<EscapeOnAttack>();
  escape.speed = 9;
  Step();
  const float normal = u.MovementComp->GetSpeed();
  for (int i = 0; i < 20; ++i) {
    const Vec3 p = escape.EscapePosition({0, 0, 0});
    const float d = DistanceXZ(p, {0, 0, 0});
    // On the ring, give or take the snap to the mesh; or the unit's own spot when none is free.
    if (d > 0.01f) {
      EXPECT_GE(d, 20 - 1.01f);
      EXPECT_LE(d, 40 + 1.01f);
    }
  }
  u.HealthComp->AddHealth(-10, nullptr);
  EXPECT_TRUE(u.MovementComp->IsMoving());
  EXPECT_FLOAT_EQ(u.MovementComp->navAgent->speed, 9);
  Step(30 * 10);
  EXPECT_FALSE(u.MovementComp->IsMoving());
  EXPECT_FLOAT_EQ(u.MovementComp->GetSpeed(), normal);
  EXPECT_FLOAT_EQ(u.MovementComp->navAgent->speed, normal);
  const float away = DistanceXZ(u.transform().position(), {0, 0, 0});
  EXPECT_GE(away, 18.f);

  // A dead unit does not flee.
  u.HealthComp->destroyObjectTime = 5;
  u.HealthComp->AddHealth(-1000, nullptr);
  escape.Trigger();
  EXPECT_FALSE(u.MovementComp->IsMoving());
}

TEST_F(SupportTest, TheDestinationMarkerHidesWhenItsLifetimeLandsExactlyOnZero) {
  GameObject& marker = scene->CreateObject("Marker");
  MeshRenderer& renderer = marker.AddComponent<MeshRenderer>();
  MvtTargetEffect& effect = marker.AddComponent<MvtTargetEffect>();
  effect.Flash = false;
  effect.LifeTime = 0.5f;
  Step();
  effect.Activate();
  EXPECT_TRUE(renderer.enabled());
  Step(4, 0.125f);  // 0.5 - 4 x 0.125 is exactly 0
  EXPECT_FALSE(effect.Shown);
  EXPECT_FALSE(renderer.enabled());
}

TEST_F(SupportTest, AWanderingUnitWithAFixedCentreStaysNearItAndTheLastStepEndsWhenSwitchedOff) {
  Unit& u = SpawnUnit(*worker, {5, 0, 5}, 0);
  Wander& wander = u.gameObject().AddComponent<Wander>();
  Step();
  wander.Toggle();
  EXPECT_TRUE(u.MovementComp->IsMoving());
  float farthest = 0;
  for (int i = 0; i < 30 * 40; ++i) {
    Step();
    farthest = std::max(farthest, DistanceXZ(u.transform().position(), {5, 0, 5}));
  }
  EXPECT_GT(farthest, 5.f);
  EXPECT_LE(farthest, 15.f + 1.f);
  wander.Toggle();
  Step(30 * 10);
  EXPECT_FALSE(u.MovementComp->IsMoving());  // no further steps
}

TEST_F(SupportTest, AGroupMoveShowsTheBlinkingMarkerAtItsDestinationForAboutTwiceItsLifetime) {
  GameObject& marker = scene->CreateObject("Marker");
  MeshRenderer& renderer = marker.AddComponent<MeshRenderer>();
  MvtTargetEffect& effect = marker.AddComponent<MvtTargetEffect>();
  mvtMgr->MvtTargetEffectObj = &effect;
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  mvtMgr->Move(std::vector<Ref<Unit>>{&u}, {6, 0, 4}, 0, nullptr, InputMode::movement);
  EXPECT_LT(DistanceXZ(marker.transform().position(), {6, 0, 4}), 1e-3f);
  EXPECT_TRUE(renderer.enabled());
  int shownFrames = 0, frames = 0;
  for (; frames < 30 * 10 && (effect.LifeTimer > 0 || effect.Shown); ++frames) {
    Step();
    shownFrames += effect.Shown;
  }
  EXPECT_NEAR(shownFrames / 30.f, 2.f, 0.1f);       // two seconds of visible time
  EXPECT_NEAR(frames / 30.f, 4.f, 0.5f);            // blinking, so about twice as long
  EXPECT_FALSE(renderer.enabled());
}

}  // namespace
}  // namespace rts
