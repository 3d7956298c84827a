// Group movement: the ring formation, groups of mixed types, group attacks and the bounded ring
// search, on flat ground with a real navigation mesh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entities/entity_fixture.h"

namespace rts {
namespace {

using Modes = MovementManager::AttackModes;

// Ring sizes in the tests below are multiples of this value. Two radii is the arc one unit takes
// up, so a ring of radius kA has room for floor(3.14) = 3 of these units and one of 2 kA for
// floor(6.28) = 6.
constexpr float kA = 0.5f;  // agent radius of the test units

// Angles run from +z towards +x, because the sine goes to x and the cosine to z: 360 degrees is
// straight along +z and 90 is +x. RingSpot(0.5, 120) is about (0.433, 0, -0.25).
Vec3 RingSpot(float radius, float degrees) {
  const float t = degrees * 0.017453292f;
  return {std::sin(t) * radius, 0, std::cos(t) * radius};
}

// Each axis is compared on its own and the limit is inclusive, so the accepted area is a square
// and not a circle. Height is left out, so a match says nothing about y.
MATCHER_P2(NearXZ, p, tolerance, "") {
  return std::abs(arg.x - p.x) <= tolerance && std::abs(arg.z - p.z) <= tolerance;
}

class MovementManagerTest : public testing::EntityFixture {
 protected:
  // The capitals stand in opposite corners, well away from the origin, where most orders are
  // aimed. Only soldier and archer get an attack; several tests rely on worker and giant having
  // none.
  void SetUp() override {
    AddServices();
    AddGround();
    StartMatchWithCapitals({{"Player", true, {-30, 0, -30}}, {"Enemy", false, {30, 0, 30}}});
    worker = &UnitTemplate({.code = "worker", .radius = kA});
    soldier =
        &UnitTemplate({.code = "soldier", .radius = kA, .attack = true, .rangeType = "melee"});
    archer = &UnitTemplate({.code = "archer", .radius = kA, .attack = true, .rangeType = "ranged"});
    big = &UnitTemplate({.code = "giant", .radius = 1.0f});
  }
  // Reads where the agent was told to go and not where the unit stands, so a test can check an
  // order without stepping the scene. The unit needs a movement component with an agent.
  Vec3 Goal(const Unit& u) { return u.MovementComp->navAgent->destination(); }
  Vec3 Marker(const Unit& u) {
    return u.MovementComp->targetPositionCollider->transform().position();
  }
  // Keeps the order of the arguments, which matters because groups are formed by first appearance.
  // The pointers must still be valid here; an entry whose unit is destroyed afterwards tests as
  // false.
  std::vector<Ref<Unit>> Refs(std::initializer_list<Unit*> units) {
    return std::vector<Ref<Unit>>(units.begin(), units.end());
  }
  GameObject* worker = nullptr;
  GameObject* soldier = nullptr;
  GameObject* archer = nullptr;
  GameObject* big = nullptr;
};

// --- Building blocks
// -------------------------------------------------------------------------------

TEST_F(MovementManagerTest, TheClosestPositionWinsAndTheEarlierOneOnATie) {
  // From the origin the distances are 2, 1, 1 and 1, so the tie goes to index 1, the lowest. From
  // (0, 0, -3) they are about 3.6, 4, 3.2 and 2, so index 3 wins. A single entry wins at any
  // distance.
  const std::vector<Vec3> spots{{2, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  EXPECT_EQ(MovementManager::GetClosestPosID(spots, {0, 0, 0}), 1);
  EXPECT_EQ(MovementManager::GetClosestPosID(spots, {0, 0, -3}), 3);
  EXPECT_EQ(MovementManager::GetClosestPosID({{1, 0, 0}}, {50, 0, 50}), 0);
}

TEST_F(MovementManagerTest, ARingHasFloorOfTwoPiROverTwoASlotsStartingAt360OverN) {
  Unit& u = SpawnUnit(*worker, {0, 0, -20}, 0);
  Step();
  EXPECT_TRUE(mvtMgr->CircleFormation({0, 0, 0}, 0, u).empty());
  // Three slots are 120 degrees apart and the first is one step in, not at 0, so the order is 120,
  // 240, 360. ElementsAre checks that order too, which decides ties between equally near spots.
  const std::vector<Vec3> first = mvtMgr->CircleFormation({0, 0, 0}, kA, u);
  EXPECT_THAT(first, ::testing::ElementsAre(NearXZ(RingSpot(kA, 120), 1e-3f),
                                            NearXZ(RingSpot(kA, 240), 1e-3f),
                                            NearXZ(RingSpot(kA, 360), 1e-3f)));
  EXPECT_EQ(mvtMgr->CircleFormation({0, 0, 0}, 2 * kA, u).size(), 6u);
  EXPECT_EQ(mvtMgr->CircleFormation({0, 0, 0}, 4 * kA, u).size(), 12u);
}

TEST_F(MovementManagerTest, UnitsAreGroupedByCodeOrByRangeTypeInOrderOfFirstAppearance) {
  Unit& w1 = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& s1 = SpawnUnit(*soldier, {1, 0, 0}, 0);
  Unit& w2 = SpawnUnit(*worker, {2, 0, 0}, 0);
  Unit& a1 = SpawnUnit(*archer, {3, 0, 0}, 0);
  Unit& s2 = SpawnUnit(*soldier, {4, 0, 0}, 0);
  Unit& gone = SpawnUnit(*soldier, {5, 0, 0}, 0);
  Step();
  std::vector<Ref<Unit>> units = Refs({&w1, &s1, &w2, &a1, &gone, &s2});
  // Destroyed after the list is built, so the list holds a dead entry between a1 and s2. Both
  // groupings have to skip it without breaking up the soldier group.
  scene->DestroyImmediate(gone.gameObject());

  auto byCode = MovementManager::SetSelectedUnitsTypes(units, false);
  ASSERT_EQ(byCode.size(), 3u);
  EXPECT_EQ(byCode[0].Code, "worker");
  EXPECT_EQ(byCode[0].UnitsList, Refs({&w1, &w2}));
  EXPECT_EQ(byCode[1].UnitsList, Refs({&s1, &s2}));
  EXPECT_EQ(byCode[2].UnitsList, Refs({&a1}));
  EXPECT_FLOAT_EQ(byCode[0].Radius, kA);

  // Here the key is the range type instead of the code. Units without an attack have no such key
  // and are dropped, so the result can hold fewer units than the selection.
  auto byRange = MovementManager::SetSelectedUnitsTypes(units, true);
  ASSERT_EQ(byRange.size(), 2u);  // workers have no attack
  EXPECT_EQ(byRange[0].RangeType, attackMgr->GetRangeType("melee"));
  EXPECT_EQ(byRange[0].UnitsList, Refs({&s1, &s2}));
  EXPECT_EQ(byRange[1].RangeType, attackMgr->GetRangeType("ranged"));
}

TEST_F(MovementManagerTest, OnlyFourOrMoreGroupsAreSortedAndEqualKeysKeepTheirOrder) {
  using G = MovementManager::UnitTypes;
  // Radii 3, 1, 2 are plainly out of order, yet three groups stay as they came. A caller cannot
  // count on sorted groups below four.
  std::vector<G> three{{"c", 3, nullptr, {}}, {"a", 1, nullptr, {}}, {"b", 2, nullptr, {}}};
  MovementManager::SortSelectedUnitTypes(MovementManager::UnitSortType::Radius, three);
  EXPECT_EQ(three[0].Code, "c");

  // By radius this is 2, 2, 1, 2, 0.5. The three groups of radius 2 must come out as big1, big2,
  // big3, so the sort has to be stable.
  std::vector<G> five{{"big1", 2, nullptr, {}},
                      {"big2", 2, nullptr, {}},
                      {"small", 1, nullptr, {}},
                      {"big3", 2, nullptr, {}},
                      {"tiny", 0.5f, nullptr, {}}};
  MovementManager::SortSelectedUnitTypes(MovementManager::UnitSortType::Radius, five);
  std::vector<std::string> codes;
  for (auto& g : five) codes.push_back(g.Code);
  EXPECT_EQ(codes, (std::vector<std::string>{"tiny", "small", "big1", "big2", "big3"}));

  const UnitAttackRange* melee = attackMgr->GetRangeType("melee");
  const UnitAttackRange* ranged = attackMgr->GetRangeType("ranged");
  // A group without a range type sorts ahead of the ones that have one, and melee comes before
  // ranged. The two ranged groups have equal keys, so r2 stays last.
  std::vector<G> byStop{
      {"r", 0, ranged, {}}, {"m", 0, melee, {}}, {"none", 0, nullptr, {}}, {"r2", 0, ranged, {}}};
  MovementManager::SortSelectedUnitTypes(MovementManager::UnitSortType::BuildingStopDistance,
                                         byStop);
  EXPECT_EQ(byStop[0].Code, "none");
  EXPECT_EQ(byStop[1].Code, "m");
  EXPECT_EQ(byStop[3].Code, "r2");

  // byStop holds four groups, so the size limit is not what stops this call. An unknown sort type
  // is reported in the log.
  MovementManager::SortSelectedUnitTypes(static_cast<MovementManager::UnitSortType>(7), byStop);
  EXPECT_TRUE(log.Contains("Invalid unit sort type!"));
}

TEST_F(MovementManagerTest, UnitsSortByDistanceWithTiesAndMissingEntriesInPlace) {
  Unit& far = SpawnUnit(*worker, {10, 0, 0}, 0);
  Unit& tieA = SpawnUnit(*worker, {0, 0, 4}, 0);
  Unit& gone = SpawnUnit(*worker, {1, 0, 0}, 0);
  Unit& tieB = SpawnUnit(*worker, {4, 0, 0}, 0);
  Unit& near = SpawnUnit(*worker, {1, 0, 1}, 0);
  Step();
  // Distances are 10, 4, dead, 4 and about 1.4. The dead entry keeps index 2 while living units
  // change places around it, and tieA stays ahead of tieB.
  std::vector<Ref<Unit>> units = Refs({&far, &tieA, &gone, &tieB, &near});
  scene->DestroyImmediate(gone.gameObject());
  MovementManager::SortUnitsByDistance(units, {0, 0, 0});
  EXPECT_EQ(units[0].get(), &near);
  EXPECT_EQ(units[1].get(), &tieA);
  EXPECT_FALSE(units[2]);
  EXPECT_EQ(units[3].get(), &tieB);
  EXPECT_EQ(units[4].get(), &far);
}

// --- Moving
// ------------------------------------------------------------------------------------------

TEST_F(MovementManagerTest, AUnitOrderedToAFreeSpotGoesExactlyThereWithTargetModeNone) {
  Unit& u = SpawnUnit(*worker, {-10, 0, 0}, 0);
  Step();
  // There is no Step between the order and the checks: Move sets the destination, the target
  // marker and the moving animation before it returns.
  mvtMgr->Move(u, {5, 3, 5}, 0, nullptr, InputMode::movement);
  EXPECT_TRUE(u.MovementComp->IsMoving());
  EXPECT_THAT(Goal(u), NearXZ(Vec3(5, 0, 5), 1e-3f));
  EXPECT_THAT(Marker(u), NearXZ(Vec3(5, 0, 5), 1e-3f));
  EXPECT_EQ(u.GetCurrAnimatorState(), UnitAnimState::moving);
}

TEST_F(MovementManagerTest, AUnitOrderedOntoABlockedSpotTakesTheNearestFreeSpotOfTheFirstRing) {
  // The rock blocks the destination and the ring's spot at 360 degrees, not the other two.
  GameObject& rock = scene->CreateObject("Rock");
  rock.SetLayer(Layers::kObstacle);
  // The unit's own radius counts in the blocking test. The destination is 0.3 from the rock's
  // centre and the spot at 360 degrees 0.2, both under 0.5 + 0.1 = 0.6. The spots at 120 and 240
  // degrees are 0.7 away and stay free, and the unit at x = 10 is nearer to the first.
  rock.transform().SetPosition({5, 0, 5.3f});
  rock.AddComponent<SphereCollider>().SetRadius(0.1f);
  Unit& u = SpawnUnit(*worker, {10, 0, 5}, 0);
  Step();
  mvtMgr->Move(u, {5, 0, 5}, 0, nullptr, InputMode::movement);
  // Radius 0 gives no ring; of the ring of radius a, the spot at 120 degrees (towards +x) is the
  // nearest free one.
  EXPECT_THAT(Goal(u), NearXZ(Vec3(5, 0, 5) + RingSpot(kA, 120), 1e-3f));
}

// A destination deep inside a wide blocked area: the nearest free ground is 20 m away, further
// than any fixed number of rings of a small unit would reach.
class WideObstacleTest : public MovementManagerTest {
 protected:
  // Repeats the base steps instead of calling the base SetUp, since the block has to be in the
  // scene before AddGround runs. Only worker is set; soldier, archer and big stay null in this
  // fixture.
  void SetUp() override {
    AddServices();
    GameObject& block = scene->CreateObject("Block");
    block.SetLayer(Layers::kObstacle);
    block.transform().SetPosition({0, 0, 10});
    block.AddComponent<BoxCollider>().SetSize({40, 4, 40});
    AddGround();
    StartMatchWithCapitals({{"Player", true, {-30, 0, -30}}, {"Enemy", false, {30, 0, 30}}});
    worker = &UnitTemplate({.code = "worker", .radius = kA});
  }
};

TEST_F(WideObstacleTest, AUnitOrderedIntoAWideBlockedAreaGoesToItsNearestFreeEdge) {
  Unit& u = SpawnUnit(*worker, {0, 0, -25}, 0);
  Unit& v = SpawnUnit(*worker, {2, 0, -25}, 0);
  Step();
  // The destination is the centre of the 40 by 40 block, 20 m from each side face. The unit waits
  // at z = -25, so the face at z = -10 is the one nearest to it.
  mvtMgr->Move(u, {0, 0, 10}, 0, nullptr, InputMode::movement);
  EXPECT_TRUE(u.MovementComp->IsMoving());
  // The block's near face is at z = -10; the mesh keeps half a metre off it.
  EXPECT_NEAR(Goal(u).x, 0, 1.0f);
  EXPECT_NEAR(Goal(u).z, -11, 1.0f);
  EXPECT_NE(uiMgr->PlayerMessage, "Can't move selected unit!");

  // A group spreads along the same edge.
  mvtMgr->Move(Refs({&u, &v}), {0, 0, 10}, 0, nullptr, InputMode::movement);
  EXPECT_TRUE(u.MovementComp->IsMoving());
  EXPECT_TRUE(v.MovementComp->IsMoving());
  EXPECT_LT(Goal(u).z, -10);
  EXPECT_LT(Goal(v).z, -10);
  EXPECT_GT(DistanceXZ(Goal(u), Goal(v)), 0.5f);
}

TEST_F(MovementManagerTest, ThreeEqualUnitsTakeTheThreeSpotsOfTheFirstRingEachTheNearest) {
  Unit& north = SpawnUnit(*worker, {0, 0, 20}, 0);
  Unit& east = SpawnUnit(*worker, {20, 0, -11}, 0);
  Unit& west = SpawnUnit(*worker, {-20, 0, -11}, 0);
  Step();
  // Each unit stands roughly in the direction of one spot: east at about 119 degrees, west at
  // about 241 and north at 360. The list order differs from the spot order, so handing out spots
  // by index would fail here.
  mvtMgr->Move(Refs({&west, &north, &east}), {0, 0, 0}, 0, nullptr, InputMode::movement);
  EXPECT_THAT(Goal(north), NearXZ(RingSpot(kA, 360), 1e-3f));
  EXPECT_THAT(Goal(east), NearXZ(RingSpot(kA, 120), 1e-3f));
  EXPECT_THAT(Goal(west), NearXZ(RingSpot(kA, 240), 1e-3f));
}

TEST_F(MovementManagerTest, SevenEqualUnitsFillTheFirstRingAndFourSpotsOfTheSecond) {
  std::vector<Ref<Unit>> units;
  for (int i = 0; i < 7; ++i) units.push_back(&SpawnUnit(*worker, {-20 + 6.f * i, 0, -20}, 0));
  Step();
  // The first ring holds 3 units and the second, of radius 1, has 6 slots, so the remaining 4
  // units leave two of them empty.
  mvtMgr->Move(units, {0, 0, 0}, 0, nullptr, InputMode::movement);
  int first = 0, second = 0;
  std::vector<Vec3> goals;
  for (auto& u : units) {
    const Vec3 g = Goal(*u);
    const float r = std::hypot(g.x, g.z);
    if (std::abs(r - kA) < 1e-3f) ++first;
    if (std::abs(r - 2 * kA) < 1e-3f) ++second;
    // Each goal is compared with the ones before it, which covers every pair: no spot is given out
    // twice.
    for (const Vec3& other : goals) EXPECT_GT(DistanceXZ(other, g), 1e-3f);
    goals.push_back(g);
  }
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 4);
}

TEST_F(MovementManagerTest, TwoTypesKeepTheirOrderOfFirstAppearanceOnTheRings) {
  // The workers appear first and take the first ring; the giant's group goes on from the next
  // radius.
  Unit& giant = SpawnUnit(*big, {0, 0, -20}, 0);
  Unit& w1 = SpawnUnit(*worker, {5, 0, -20}, 0);
  Unit& w2 = SpawnUnit(*worker, {-5, 0, -20}, 0);
  Step();
  // The order in this list counts, not the order of spawning, and w2 joins the group that w1
  // opened. The third slot on the workers' ring stays unused; the giant does not fill it. Two
  // groups are also too few to be sorted.
  mvtMgr->Move(Refs({&w1, &giant, &w2}), {0, 0, 0}, 0, nullptr, InputMode::movement);
  // Workers first (they came first): rings of radius 0.5; then the giant from 1.0 on, where its
  // ring holds floor(2 pi / 2) = 3 spots.
  EXPECT_NEAR(std::hypot(Goal(w1).x, Goal(w1).z), kA, 1e-3f);
  EXPECT_NEAR(std::hypot(Goal(w2).x, Goal(w2).z), kA, 1e-3f);
  EXPECT_NEAR(std::hypot(Goal(giant).x, Goal(giant).z), 1.0f, 1e-3f);
}

TEST_F(MovementManagerTest, AUnitThatCannotMoveGetsThePlayerMessage) {
  // Set on the template before spawning, so that both units start out unable to move.
  worker->GetComponent<UnitMovement>()->canMove = false;
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {5, 0, 0}, 1);
  Step();
  // The enemy's order fails as well, but silently: the message is meant only for the player's own
  // units.
  mvtMgr->Move(enemy, {5, 0, 5}, 0, nullptr, InputMode::movement);
  EXPECT_EQ(uiMgr->PlayerMessage, "");
  mvtMgr->Move(u, {5, 0, 5}, 0, nullptr, InputMode::movement);
  EXPECT_EQ(uiMgr->PlayerMessage, "Can't move selected unit!");
  EXPECT_FALSE(u.MovementComp->IsMoving());
  // The group overload has its own wording, so the text shows which overload gave up.
  mvtMgr->Move(Refs({&u}), {5, 0, 5}, 0, nullptr, InputMode::movement);
  EXPECT_EQ(uiMgr->PlayerMessage, "Can't move selected unit(s)");
}

TEST_F(MovementManagerTest, ADestinationWithNoReachableSpotLeavesTheUnitWhereItIs) {
  // Far outside the ground: no ring ever has a navigable spot.
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  mvtMgr->Move(u, {500, 0, 500}, 0, nullptr, InputMode::movement);
  EXPECT_FALSE(u.MovementComp->IsMoving());
  EXPECT_EQ(uiMgr->PlayerMessage, "Can't move selected unit!");
  // Both overloads must end their ring search and report failure here. A search that ran until it
  // found a spot would never return.
  mvtMgr->Move(Refs({&u}), {500, 0, 500}, 0, nullptr, InputMode::movement);
  EXPECT_FALSE(u.MovementComp->IsMoving());
  EXPECT_EQ(uiMgr->PlayerMessage, "Can't move selected unit(s)");
}

// --- Attacking -----------------------------------------------------------------------------------

class GroupAttackTest : public MovementManagerTest {
 protected:
  // The base SetUp comes first because it creates the templates used here. When a test starts,
  // only fighting has a target, and only notOnAssign has engageOnAssign off, set on the unit and
  // not on the archer template.
  void SetUp() override {
    MovementManagerTest::SetUp();
    fighting = &SpawnUnit(*soldier, {0, 0, -10}, 0);
    idle = &SpawnUnit(*soldier, {2, 0, -10}, 0);
    notOnAssign = &SpawnUnit(*archer, {4, 0, -10}, 0);
    notOnAssign->AttackComp->engageOnAssign = false;
    oldTarget = &SpawnUnit(*worker, {10, 0, -10}, 1);
    target = &SpawnUnit(*worker, {0, 0, 10}, 1);
    Step();
    fighting->AttackComp->SetTargetLocal(*oldTarget);
  }
  std::vector<Ref<Unit>> Attackers() { return Refs({fighting, idle, notOnAssign}); }
  // False covers two cases: the unit has no target, or it has a different one, as fighting does at
  // the start.
  bool OnTarget(const Unit* u) { return u->AttackComp->Target.get() == target; }
  Unit *fighting, *idle, *notOnAssign, *oldTarget, *target;
};

TEST_F(GroupAttackTest, AssignedLeavesUnitsThatAlreadyFightAlone) {
  // Assigned respects both limits: fighting keeps oldTarget, and notOnAssign is left out because
  // its engageOnAssign is off. Only idle takes the order.
  mvtMgr->LaunchAttack(Attackers(), target->gameObject(), Modes::Assigned);
  EXPECT_FALSE(OnTarget(fighting));
  EXPECT_TRUE(OnTarget(idle));
  EXPECT_FALSE(OnTarget(notOnAssign));
  EXPECT_TRUE(target->isFlashActive);  // the player's order is acknowledged
}

TEST_F(GroupAttackTest, FullSwitchesUnitsThatAlreadyFight) {
  // Full lifts only the first limit. A unit that is already fighting switches, but engageOnAssign
  // still holds notOnAssign back.
  mvtMgr->LaunchAttack(Attackers(), target->gameObject(), Modes::Full);
  EXPECT_TRUE(OnTarget(fighting));
  EXPECT_TRUE(OnTarget(idle));
  EXPECT_FALSE(OnTarget(notOnAssign));
}

TEST_F(GroupAttackTest, NoneTakesOnlyFreeUnitsAndChangeTakesEveryone) {
  // None is the reverse of Full: engageOnAssign is not consulted, so notOnAssign joins in, while a
  // unit with a target is left alone.
  mvtMgr->LaunchAttack(Attackers(), target->gameObject(), Modes::None);
  EXPECT_FALSE(OnTarget(fighting));
  EXPECT_TRUE(OnTarget(idle));
  EXPECT_TRUE(OnTarget(notOnAssign));
  EXPECT_FALSE(target->isFlashActive);  // no acknowledgement
  // The other two already have this target from the call before, so only fighting can show what
  // Change adds.
  mvtMgr->LaunchAttack(Attackers(), target->gameObject(), Modes::Change);
  EXPECT_TRUE(OnTarget(fighting));
}

TEST_F(GroupAttackTest, AttackersSurroundTheTargetAtTheirStoppingDistance) {
  mvtMgr->LaunchAttack(Attackers(), target->gameObject(), Modes::Change);
  // Rings are measured from the target's position: 0.5 + 1 = 1.5 for the two soldiers and 0.5 + 6
  // = 6.5 for the archer. The soldiers share a distance, so their goals must differ in angle.
  const Vec3 t = target->transform().position();
  // Melee: the target's radius plus 1; ranged: plus 6.
  EXPECT_NEAR(DistanceXZ(Goal(*idle), t), kA + 1, 1e-3f);
  EXPECT_NEAR(DistanceXZ(Goal(*fighting), t), kA + 1, 1e-3f);
  EXPECT_NEAR(DistanceXZ(Goal(*notOnAssign), t), kA + 6, 1e-3f);
  EXPECT_GT(DistanceXZ(Goal(*idle), Goal(*fighting)), 1e-3f);
}

TEST_F(GroupAttackTest, NoUnitAbleToEngageTellsThePlayerAndNoAttackerShowsNothing) {
  // Both flags are cleared so that no attacker may engage a unit. Change is used below because it
  // takes everyone otherwise, which leaves these flags as the only reason for refusal.
  for (Unit* u : {fighting, idle, notOnAssign}) {
    u->AttackComp->engageAllTypes = false;
    u->AttackComp->engageUnits = false;
  }
  mvtMgr->LaunchAttack(Attackers(), target->gameObject(), Modes::Change);
  EXPECT_EQ(uiMgr->PlayerMessage, "Can't attack with selected unit(s)!");
  // Without this the message from the first call would still be there, and the check for silence
  // would fail.
  uiMgr->PlayerMessage.clear();
  // oldTarget comes from the worker template, which has no attack, so the list contains no
  // attacker at all. That case ends without a message, unlike attackers that are refused.
  mvtMgr->LaunchAttack(Refs({oldTarget}), target->gameObject(), Modes::Change);
  EXPECT_EQ(uiMgr->PlayerMessage, "");
}

TEST_F(GroupAttackTest, AnAttackerWithinItsStoppingDistanceStaysAndTurnsToTheTarget) {
  Unit& close = SpawnUnit(*soldier, {1.2f, 0, 10}, 0);  // 1.2 <= 0.5 + 1
  Step();
  const Vec3 before = close.transform().position();
  mvtMgr->LaunchAttack(close, target->gameObject(), Modes::None);
  EXPECT_TRUE(OnTarget(&close));
  EXPECT_THAT(Goal(close), NearXZ(before, 0.05f));
  // Gives the unit time to turn and to finish its arrival, which must neither move it nor clear
  // its target.
  Step(60);
  EXPECT_THAT(close.transform().position(), NearXZ(before, 0.05f));
  EXPECT_FALSE(close.MovementComp->IsMoving());
  EXPECT_TRUE(OnTarget(&close));  // arriving keeps the attack job
  const Vec3 facing = close.transform().forward();
  // A forward x below -0.9 means the unit faces within about 26 degrees of -x.
  EXPECT_LT(facing.x, -0.9f);  // the target is towards -x
}

}  // namespace
}  // namespace rts
