// Unit movement on a real navigation mesh: arrival, facing, the target-position marker, the
// stuck check, invalid paths, and the ground service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entity_fixture.h"

namespace rts {
namespace {

// Each test starts with ground under two factions, the player's being faction 0, and two unit
// templates. A test that needs other settings changes the template before SpawnUnit, so the
// spawned unit starts with them.
class UnitMovementTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    AddServices();
    AddGround(60);
    StartMatchWithCapitals({{"Player", true, {-25, 0, -25}}, {"Enemy", false, {25, 0, 25}}});
    worker = &UnitTemplate({.code = "worker"});
    soldier = &UnitTemplate({.code = "soldier", .attack = true});
  }
  GameObject* worker = nullptr;
  GameObject* soldier = nullptr;
};

TEST_F(UnitMovementTest, AUnitWalksToItsSpotStopsFacesThePointAndGoesIdle) {
  Unit& u = SpawnUnit(*worker, {-10, 0, 0}, 0);
  Step();
  // The order carries two points: where to walk, and what to face after arrival. The walk goes
  // along +x and the look along +z, so a unit still facing the way it walked would fail the last
  // check.
  u.MovementComp->CheckPathLocal({0, 0, 0}, nullptr, {0, 0, 10}, 0.1f, InputMode::none);
  EXPECT_TRUE(u.MovementComp->IsMoving());
  Step(150);  // 5 s at 3.5 m/s is plenty for 10 m
  EXPECT_FALSE(u.MovementComp->IsMoving());
  EXPECT_TRUE(u.MovementComp->DestinationReached);
  EXPECT_LT(DistanceXZ(u.transform().position(), {0, 0, 0}), 0.2f);
  EXPECT_EQ(u.GetCurrAnimatorState(), UnitAnimState::idle);
  EXPECT_EQ(u.animator->currentStateHash(), AnimatorHash("Idle"));
  EXPECT_GT(u.transform().forward().z, 0.95f);  // turned to the point it was told to look at
}

TEST_F(UnitMovementTest, AStandingUnitPushedAsideTurnsToItsPointAgain) {
  Unit& u = SpawnUnit(*worker, {-10, 0, 0}, 0);
  Step();
  u.MovementComp->CheckPathLocal({0, 0, 0}, nullptr, {0, 0, 10}, 0.1f, InputMode::none);
  Step(150);
  ASSERT_FALSE(u.MovementComp->IsMoving());
  ASSERT_GT(u.transform().forward().z, 0.95f);
  // Shoved well to the side of the point: the old facing would now miss it by almost 80 degrees.
  ASSERT_TRUE(u.MovementComp->navAgent->Warp({10, 0, 8}));
  // Steps run at 30 a second, so this gives the unit 3 s to turn.
  Step(90);
  // From (10, 0, 8) the point lies along (-10, 0, 2). The old +z facing scores about 0.2 against
  // that direction, while 0.99 needs the unit to be within about 8 degrees. Height is dropped so
  // that only the turn on the ground plane counts.
  Vec3 toPoint = Vec3(0, 0, 10) - u.transform().position();
  toPoint.y = 0;
  EXPECT_GT(glm::dot(u.transform().forward(), glm::normalize(toPoint)), 0.99f);
  EXPECT_FALSE(u.MovementComp->IsMoving());  // it turns on the spot; it does not walk back
}

TEST_F(UnitMovementTest, AStoppedUnitsMarkerSitsOnTheGroundUnderIt) {
  Unit& u = SpawnUnit(*worker, {-10, 0, 0}, 0);
  Step();
  u.MovementComp->CheckPathLocal({10, 0, 0}, nullptr, {10, 0, 0}, 0.1f, InputMode::none);
  Step(20);
  // After 20 steps, or 0.67 s, the unit is still well short of its goal 20 m away, so the marker
  // has to come back from there to the unit's feet.
  u.MovementComp->Stop();
  const Vec3 marker = u.MovementComp->targetPositionCollider->transform().position();
  const Vec3 feet = u.transform().position();
  EXPECT_FLOAT_EQ(marker.x, feet.x);
  EXPECT_FLOAT_EQ(marker.z, feet.z);
  EXPECT_FLOAT_EQ(marker.y, terrainMgr->SampleHeight(feet));
  EXPECT_EQ(u.MovementComp->targetPositionCollider->gameObject().parent(), nullptr);
}

TEST_F(UnitMovementTest, AUnitThatMakesNoHeadwayIsStoppedAndDropsItsJobs) {
  // Zero speed on the template gives a unit that accepts a path but cannot advance along it.
  soldier->GetComponent<UnitMovement>()->speed = 0;
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {10, 0, 0}, 1);
  Step();
  // The attack target is set first. The move order below names the same object, which is why it
  // leaves the attack in place.
  u.AttackComp->SetTargetLocal(enemy);
  u.MovementComp->CheckPathLocal({10, 0, 0}, &enemy.gameObject(), {10, 0, 0}, 0.1f,
                                 InputMode::attack);
  EXPECT_TRUE(u.AttackComp->Target);  // moving to the target keeps the attack
  Step(45);                           // 1.5 s: not yet checked
  EXPECT_TRUE(u.MovementComp->IsMoving());
  // This brings the total to 65 steps, about 2.2 s, so the stuck check must act between 1.5 s and
  // then.
  Step(20);
  EXPECT_FALSE(u.MovementComp->IsMoving());
  EXPECT_FALSE(u.AttackComp->Target);
  EXPECT_FALSE(u.MovementComp->DestinationReached);
}

TEST_F(UnitMovementTest, NoPathDropsTheOrderAndEveryJobAndThePlayerHearsIt) {
  soldier->GetComponent<UnitMovement>()->invalidMvtPathAudio = &Clip("no_path");
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {10, 0, 0}, 1);
  Step();
  u.AttackComp->SetTargetLocal(enemy);
  // The goal lies far outside the ground, so no path leads there. The order is refused within the
  // call: no step is needed before the checks.
  u.MovementComp->CheckPathLocal({400, 0, 400}, nullptr, {400, 0, 400}, 0.1f, InputMode::movement);
  EXPECT_FALSE(u.MovementComp->IsMoving());
  EXPECT_FALSE(u.AttackComp->Target);
  EXPECT_EQ(generalAudio->GetComponent<AudioSource>()->playingClips(),
            std::vector<std::string>{"no_path"});
}

TEST_F(UnitMovementTest, MovingToAnotherTargetCancelsTheAttack) {
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {10, 0, 0}, 1);
  Unit& friendUnit = SpawnUnit(*worker, {0, 0, 10}, 0);
  Step();
  u.AttackComp->SetTargetLocal(enemy);
  // The order names the friend and not the enemy under attack, so the attack is dropped.
  u.MovementComp->CheckPathLocal({0, 0, 9}, &friendUnit.gameObject(), {0, 0, 10}, 0.1f,
                                 InputMode::unit);
  EXPECT_FALSE(u.AttackComp->Target);
}

TEST_F(UnitMovementTest, ANewUnitGoesToItsCreatorsRallyPointOnlyWhenItHasOne) {
  // Both buildings have the same size and owner, so only the rally point can send one new unit off
  // and leave the other standing.
  GameObject& barracks = BuildingTemplate({.code = "barracks", .radius = 2, .rallyPoint = true});
  GameObject& hut = BuildingTemplate({.code = "hut", .radius = 2});
  Building& withRally =
      *BuildingManager::CreatePlacedInstance(barracks.GetComponent<Building>(), {0, 0, 0}, 0, true);
  Building& without =
      *BuildingManager::CreatePlacedInstance(hut.GetComponent<Building>(), {15, 0, 0}, 0, true);
  Step();
  EXPECT_FALSE(without.RallyPoint);
  Unit& sent = SpawnUnit(*worker, withRally.GetSpawnPosition(), 0, &withRally);
  Unit& kept = SpawnUnit(*worker, without.GetSpawnPosition(), 0, &without);
  Step();
  EXPECT_TRUE(sent.MovementComp->IsMoving());
  EXPECT_FALSE(kept.MovementComp->IsMoving());
  Step(120);
  EXPECT_LT(DistanceXZ(sent.transform().position(), withRally.RallyPoint->transform().position()),
            0.3f);
  EXPECT_FALSE(withRally.RallyPoint->activeSelf());  // the marker shows only while selected
}

TEST_F(UnitMovementTest, AnIdleUnitThatEngagesWhenAttackedStrikesBack) {
  // Set on the shared template, so both soldiers could strike back; the target that busy already
  // holds makes the difference.
  soldier->GetComponent<UnitAttack>()->engageWhenAttacked = true;
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& busy = SpawnUnit(*soldier, {3, 0, 0}, 0);
  Unit& attacker = SpawnUnit(*worker, {0, 0, 8}, 1);
  Unit& other = SpawnUnit(*worker, {8, 0, 0}, 1);
  Step();
  busy.AttackComp->SetTargetLocal(other);
  u.HealthComp->AddHealth(-5, &attacker);
  busy.HealthComp->AddHealth(-5, &attacker);
  EXPECT_EQ(u.AttackComp->Target.get(), &attacker);
  EXPECT_TRUE(u.MovementComp->IsMoving());
  EXPECT_EQ(busy.AttackComp->Target.get(), &other);  // busy units keep their fight
}

TEST_F(UnitMovementTest, AUnitWithTheIdentityRotationTargetDoesNotTurn) {
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  u.transform().SetRotation(EulerDegrees({0, 70, 0}));
  // The identity rotation stands for no target. Taken literally, it would turn the unit from 70
  // degrees back to 0.
  u.MovementComp->rotationTarget = IdentityQuat();
  Step(30);
  EXPECT_NEAR(ToEulerDegrees(u.transform().rotation()).y, 70, 0.01f);
}

TEST_F(UnitMovementTest, TheGroundHeightIsTheNearestHitBelowAndZeroWithoutGround) {
  GameObject& deck = scene->CreateObject("Deck");
  deck.SetLayer(Layers::kTerrain);
  deck.transform().SetPosition({0, 5, 0});
  deck.AddComponent<BoxCollider>().SetSize({4, 1, 4});  // top at 5.5
  EXPECT_FLOAT_EQ(terrainMgr->SampleHeight({0, 6, 0}), 5.5f);
  EXPECT_FLOAT_EQ(terrainMgr->SampleHeight({0, 1, 0}), 0.f);  // the ground is the nearer hit
  // No ground lies under this point, so the result falls back to 0, the same value as real ground
  // at height 0.
  EXPECT_FLOAT_EQ(terrainMgr->SampleHeight({200, 0, 200}), 0.f);
  EXPECT_FLOAT_EQ(terrainMgr->SampleHeight({0, -40, 0}), 0.f);  // ground 40 above: out of reach
  EXPECT_TRUE(terrainMgr->IsTerrainTile(deck));
  EXPECT_FALSE(terrainMgr->IsTerrainTile(*generalAudio));
}

}  // namespace
}  // namespace rts
