#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/nav_world.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

// A flat 40 x 40 field cut by a wall along z = 20 from x = 5 to 40, with a 5 m gap at x 17.5..22.5.
// Going around the wall means passing x < 5.
class NavTest : public testing::SceneFixture {
 protected:
  NavWorld& world() { return *nav; }

  void BuildField(std::vector<NavAreaVolume> areas = {}) {
    nav = &scene->AddSystem(std::make_unique<NavWorld>(*scene));
    NavBuildInput in;
    in.minXZ = {0, 0};
    in.maxXZ = {40, 40};
    in.height = [](float, float) { return 0.0f; };
    in.sampleSpacing = 2;
    in.staticObstacles.push_back({{11.25f, 1, 20}, {6.25f, 1, 0.5f}, 0});
    in.staticObstacles.push_back({{31.25f, 1, 20}, {8.75f, 1, 0.5f}, 0});
    in.areas = std::move(areas);
    ASSERT_TRUE(nav->Build(in));
  }

  NavMeshAgent& MakeAgent(Vec3 at, const std::string& name = "Unit") {
    GameObject& o = scene->CreateObject(name);
    o.transform().SetPosition(at);
    return o.AddComponent<NavMeshAgent>();
  }

  GameObject& MakeBuilding(Vec3 at, Vec3 size, float yawDegrees = 0) {
    GameObject& o = scene->CreateObject("Building");
    o.transform().SetPosition(at);
    o.transform().SetRotation(glm::angleAxis(glm::radians(yawDegrees), kUp));
    auto& ob = o.AddComponent<NavMeshObstacle>();
    ob.size = size;
    return o;
  }

  /// Steps until the agent arrives (or the time is up); returns the smallest and largest x seen.
  Vec2 WalkUntilArrived(NavMeshAgent& a, float seconds) {
    Vec2 range(1e9f, -1e9f);
    for (int f = 0; f < static_cast<int>(seconds * 30); ++f) {
      Step();
      float x = a.transform().position().x;
      range = {std::min(range.x, x), std::max(range.y, x)};
      if (!a.pathPending() && !a.hasPath() && f > 5) break;
    }
    return range;
  }

  NavWorld* nav = nullptr;
};

TEST_F(NavTest, AgentWalksAroundABuildingPlacedLaterAndThroughTheGapOnceItIsGone) {
  BuildField();
  const Vec3 start(20, 0, 10), goal(20, 0, 30);
  NavPath open = world().CalculatePath(start, goal);
  ASSERT_EQ(open.status, NavPathStatus::PathComplete);
  EXPECT_LT(open.Length(), 21.0f);

  GameObject& building = MakeBuilding({20, 1.5f, 20}, {7, 3, 4});
  world().ApplyObstacleChanges();
  NavPath around = world().CalculatePath(start, goal);
  ASSERT_EQ(around.status, NavPathStatus::PathComplete);
  EXPECT_GT(around.Length(), 35.0f);

  NavMeshAgent& agent = MakeAgent(start);
  agent.speed = 6;
  Step();
  ASSERT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.SetDestination(goal));
  bool enteredBuilding = false;
  Vec2 xs(1e9f, -1e9f);
  for (int f = 0; f < 30 * 30 && (f < 5 || agent.hasPath() || agent.pathPending()); ++f) {
    Step();
    Vec3 p = agent.transform().position();
    xs = {std::min(xs.x, p.x), std::max(xs.y, p.x)};
    enteredBuilding |= std::abs(p.x - 20) < 3.5f && std::abs(p.z - 20) < 2;
  }
  EXPECT_FALSE(enteredBuilding);
  EXPECT_LT(xs.x, 5.5f) << "went round the west end of the wall";
  EXPECT_LT(DistanceXZ(agent.transform().position(), goal), 0.3f);
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::PathComplete);

  // Destroying the building un-carves it: the way back is through the gap.
  scene->Destroy(building);
  Step();
  ASSERT_TRUE(agent.SetDestination(start));
  xs = WalkUntilArrived(agent, 20);
  EXPECT_GT(xs.x, 17.0f);
  EXPECT_LT(xs.y, 23.0f);
  EXPECT_LT(DistanceXZ(agent.transform().position(), start), 0.3f);
}

TEST_F(NavTest, AgentsAlreadyUnderWayReplanWhenTheMeshChanges) {
  BuildField();
  NavMeshAgent& agent = MakeAgent({20, 0, 8});
  agent.speed = 4;
  Step();
  ASSERT_TRUE(agent.SetDestination({20, 0, 32}));
  Step(10);
  // Plug the gap while it walks toward it: it must turn round the wall instead.
  GameObject& building = MakeBuilding({20, 1.5f, 20}, {7, 3, 4});
  Vec2 xs = WalkUntilArrived(agent, 40);
  EXPECT_LT(xs.x, 5.5f);
  EXPECT_LT(DistanceXZ(agent.transform().position(), {20, 0, 32}), 0.3f);

  // Disabling the obstacle opens the gap again for an agent whose detour avoided it.
  ASSERT_TRUE(agent.SetDestination({20, 0, 8}));
  Step(3);
  building.GetComponent<NavMeshObstacle>()->SetEnabled(false);
  xs = WalkUntilArrived(agent, 20);
  EXPECT_GT(xs.x, 16.0f);
}

TEST_F(NavTest, SamplePositionFindsTheNearestPointOutsideACarvedBuilding) {
  BuildField();
  MakeBuilding({30, 1.5f, 8}, {6, 3, 6});
  world().ApplyObstacleChanges();

  auto hit = world().SamplePosition({30, 0, 8}, 10);
  ASSERT_TRUE(hit.has_value());
  // Half the building (3 m) plus the agent radius (0.5 m), within a cell or so.
  EXPECT_NEAR(DistanceXZ(hit->position, {30, 0, 8}), 3.5f, 0.4f);
  EXPECT_NEAR(Distance(hit->position, {30, 0, 8}), hit->distance, 1e-4f);
  EXPECT_FALSE(world().SamplePosition({30, 0, 8}, 2).has_value());
  // Open ground is its own nearest point.
  auto open = world().SamplePosition({10, 0, 8}, 1);
  ASSERT_TRUE(open.has_value());
  // Mesh heights sit up to one cell height (0.2 m) above the ground.
  EXPECT_LT(open->distance, 0.25f);

  // An agent sent into the building stops at its edge.
  NavMeshAgent& agent = MakeAgent({20, 0, 8});
  Step();
  ASSERT_TRUE(agent.SetDestination({30, 0, 8}));
  WalkUntilArrived(agent, 10);
  // The crowd keeps it up to a radius off the edge.
  float d = DistanceXZ(agent.transform().position(), {30, 0, 8});
  EXPECT_GT(d, 3.3f);
  EXPECT_LT(d, 4.1f);
  EXPECT_FALSE(agent.hasPath());
}

// A carved spot is one the mesh has no point on within a metre of the building's centre.
TEST_F(NavTest, ObstaclesCarveAgainWhereTheyAreMovedToHoweverTheirObjectIsMoved) {
  BuildField();
  auto carvedAt = [&](Vec3 p) { return !world().SamplePosition({p.x, 0, p.z}, 1).has_value(); };
  struct Case {
    const char* what;
    bool byParent;  ///< the obstacle's parent is moved, not its own object
    Vec3 by;
    bool carvesAgain;
  };
  const Case cases[] = {
      {"its own object moved", false, {6, 0, 0}, true},
      {"its parent moved", true, {6, 0, 0}, true},
      {"nudged below the threshold", false, {0.05f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 at{10, 1.5f, 8};
    GameObject& base = scene->CreateObject("Base");
    base.transform().SetPosition({0, 0, 0});
    GameObject& building = MakeBuilding(at, {4, 3, 4});
    building.SetParent(&base);
    Step();
    EXPECT_TRUE(carvedAt(at));
    // Frames without a move leave the carving alone.
    Step();
    EXPECT_TRUE(carvedAt(at));
    Transform& moved = c.byParent ? base.transform() : building.transform();
    moved.SetPosition(moved.position() + c.by);
    Step();
    EXPECT_TRUE(carvedAt(building.transform().position()));
    // The old spot opens once the carving follows; a nudge leaves it where it was first cut.
    EXPECT_EQ(carvedAt(at), !c.carvesAgain);
    Step();
    EXPECT_EQ(carvedAt(at), !c.carvesAgain);
    // Destroyed at the end of a frame, uncarved in the next.
    const Vec3 last = building.transform().position();
    scene->Destroy(base);
    Step();
    Step();
    EXPECT_FALSE(carvedAt(last));
  }
}

TEST_F(NavTest, TurnedObstaclesCarveAlongTheirTurnedAxis) {
  BuildField();
  MakeBuilding({20, 1, 8}, {1, 2, 10}, 30);
  world().ApplyObstacleChanges();
  Vec3 along = Vec3(20, 0, 8) + 4.0f * Vec3(std::sin(glm::radians(30.0f)), 0, std::cos(glm::radians(30.0f)));
  Vec3 unturned(20, 0, 12);
  auto a = world().SamplePosition(along, 5);
  auto b = world().SamplePosition(unturned, 5);
  ASSERT_TRUE(a && b);
  EXPECT_GT(DistanceXZ(a->position, along), 0.5f);
  EXPECT_LT(DistanceXZ(b->position, unturned), 0.01f);
}

TEST_F(NavTest, ALargeBuildingSpanningManyTilesIsCarvedWhole) {
  BuildField();
  // 14 m x 14 m and turned: far more than the 8 tiles one tile cache obstacle may touch.
  MakeBuilding({20, 1.5f, 8}, {14, 3, 6}, 20);
  MakeBuilding({30, 1.5f, 32}, {12, 3, 12}).GetComponent<NavMeshObstacle>()->shape =
      NavObstacleShape::Cylinder;
  world().ApplyObstacleChanges();
  EXPECT_GT(DistanceXZ(world().SamplePosition({30, 0, 32}, 8)->position, {30, 0, 32}), 6.0f);
  EXPECT_LT(DistanceXZ(world().SamplePosition({30, 0, 32}, 8)->position, {30, 0, 32}), 7.6f);
  Quat turn = glm::angleAxis(glm::radians(20.0f), kUp);
  for (Vec3 p : {Vec3(20, 0, 8), Vec3(20, 0, 8) + turn * Vec3(-6.5f, 0, 2.5f),
                 Vec3(20, 0, 8) + turn * Vec3(6.5f, 0, -2.5f)})
    EXPECT_GT(DistanceXZ(world().SamplePosition(p, 8).value_or(NavHit{p, 0}).position, p), 0.5f)
        << p.x;
}

TEST_F(NavTest, PathToAWalledOffIslandIsPartialAndOffTheMeshIsInvalid) {
  // An island at (30, 8) ringed by water.
  std::vector<NavAreaVolume> water;
  water.push_back(NavAreaVolume::Box({{30, 0, 3}, {8, 2, 1.5f}, 0}, 2));
  water.push_back(NavAreaVolume::Box({{30, 0, 13}, {8, 2, 1.5f}, 0}, 2));
  water.push_back(NavAreaVolume::Box({{23.5f, 0, 8}, {1.5f, 2, 4}, 0}, 2));
  water.push_back(NavAreaVolume::Box({{36.5f, 0, 8}, {1.5f, 2, 4}, 0}, 2));
  BuildField(water);
  const Vec3 island(30, 0, 8);
  ASSERT_TRUE(world().SamplePosition(island, 0.5f).has_value());
  NavPath p = world().CalculatePath({10, 0, 8}, island);
  EXPECT_EQ(p.status, NavPathStatus::PathPartial);
  ASSERT_FALSE(p.corners.empty());
  EXPECT_GT(DistanceXZ(p.corners.back(), island), 4.0f);

  EXPECT_EQ(world().CalculatePath({10, 0, 8}, {10, 0, 80}).status, NavPathStatus::PathInvalid);
  EXPECT_EQ(world().CalculatePath({10, 0, 8}, {10, 30, 8}).status, NavPathStatus::PathInvalid);

  NavMeshAgent& agent = MakeAgent({10, 0, 8});
  Step();
  EXPECT_FALSE(agent.SetDestination({10, 0, 80}));
  ASSERT_TRUE(agent.SetDestination(island));
  WalkUntilArrived(agent, 20);
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::PathPartial);
  EXPECT_GT(DistanceXZ(agent.transform().position(), island), 4.0f);
  Vec3 end = agent.transform().position();
  EXPECT_FALSE(std::abs(end.x - 30) < 5 && std::abs(end.z - 8) < 3.5f) << "stays off the island";
  EXPECT_FALSE(agent.hasPath());
}

TEST_F(NavTest, AreaMasksKeepAgentsOnTheirAreas) {
  nav = &scene->AddSystem(std::make_unique<NavWorld>(*scene));
  int road = nav->DefineArea({"Road", 1, true});
  ASSERT_EQ(road, 3);
  EXPECT_EQ(nav->AreaIndex("Water"), 2);
  NavBuildInput in;
  in.minXZ = {0, 0};
  in.maxXZ = {30, 30};
  in.height = [](float, float) { return 0.0f; };
  in.areas.push_back(NavAreaVolume::Box({{15, 0, 15}, {15, 1, 2}, 0}, road));
  ASSERT_TRUE(nav->Build(in));
  std::uint32_t roadOnly = nav->AreaMask({"Road"});
  EXPECT_EQ(roadOnly, 1u << 3);
  auto hit = nav->SamplePosition({15, 0, 8}, 10, roadOnly);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->position.z, 13, 0.4f);
  EXPECT_EQ(nav->CalculatePath({2, 0, 15}, {28, 0, 15}, roadOnly).status,
            NavPathStatus::PathComplete);
  EXPECT_EQ(nav->CalculatePath({2, 0, 15}, {28, 0, 2}, roadOnly).status,
            NavPathStatus::PathInvalid);
}

TEST_F(NavTest, StoppingDistanceIsRespected) {
  BuildField();
  for (bool braking : {true, false}) {
    NavMeshAgent& agent = MakeAgent({5, 0, 5});
    agent.stoppingDistance = 3;
    agent.autoBraking = braking;
    Step();
    ASSERT_TRUE(agent.SetDestination({15, 0, 5}));
    WalkUntilArrived(agent, 10);
    Step(30);  // let it brake
    float d = DistanceXZ(agent.transform().position(), {15, 0, 5});
    if (braking) {
      EXPECT_NEAR(d, 3, 0.25f);
    } else {
      EXPECT_LT(d, 3.0f);  // arrives at speed and overshoots the mark a little
      EXPECT_GT(d, 1.5f);
    }
    EXPECT_LT(glm::length(agent.velocity()), 0.05f);
    EXPECT_FALSE(agent.hasPath());
    scene->DestroyImmediate(agent.gameObject());
  }
}

TEST_F(NavTest, StopResumeDisableAndWarp) {
  BuildField();
  NavMeshAgent& agent = MakeAgent({5, 0, 5});
  agent.baseOffset = 0.25f;
  Step();
  EXPECT_EQ(world().agentCount(), 1);
  ASSERT_TRUE(agent.SetDestination({15, 0, 5}));
  Step(15);
  agent.SetStopped(true);
  Step(30);
  Vec3 held = agent.transform().position();
  EXPECT_NEAR(held.y, 0.25f, 0.21f);
  Step(10);
  EXPECT_LT(Distance(agent.transform().position(), held), 0.01f);
  EXPECT_TRUE(agent.hasPath());
  agent.SetStopped(false);
  WalkUntilArrived(agent, 10);
  EXPECT_LT(DistanceXZ(agent.transform().position(), {15, 0, 5}), 0.3f);
  // Facing its last direction of travel (+x).
  EXPECT_GT(agent.transform().forward().x, 0.9f);

  agent.SetEnabled(false);
  EXPECT_EQ(world().agentCount(), 0);
  EXPECT_FALSE(agent.SetDestination({5, 0, 5}));
  agent.SetEnabled(true);
  EXPECT_EQ(world().agentCount(), 1);
  ASSERT_TRUE(agent.Warp({30, 0, 30}));
  EXPECT_LT(DistanceXZ(agent.transform().position(), {30, 0, 30}), 0.01f);
  Step(5);
  EXPECT_LT(DistanceXZ(agent.transform().position(), {30, 0, 30}), 0.01f);
}

TEST_F(NavTest, FlyersCrossTheWallOnTheirOwnMesh) {
  BuildField();
  MakeBuilding({20, 1.5f, 20}, {7, 3, 4});
  NavMeshAgent& flyer = MakeAgent({20, 5, 10}, "Flyer");
  flyer.flying = true;
  flyer.baseOffset = 5;
  flyer.SetEnabled(false);
  flyer.SetEnabled(true);  // the layer is chosen on enable
  Step();
  EXPECT_NEAR(world().CalculatePath({20, 0, 10}, {20, 0, 30}, kAllNavAreas, true).Length(), 20,
              0.1f);
  ASSERT_TRUE(flyer.SetDestination({20, 0, 30}));
  Vec2 xs = WalkUntilArrived(flyer, 15);
  EXPECT_GT(xs.x, 19.0f);
  EXPECT_LT(xs.y, 21.0f);
  EXPECT_NEAR(flyer.transform().position().y, 5, 0.21f);
  EXPECT_LT(DistanceXZ(flyer.transform().position(), {20, 0, 30}), 0.3f);
}

TEST_F(NavTest, ADenseBlockOfAgentsSpreadsUntilNoneOverlap) {
  BuildField();
  // 100 agents 0.3 m apart marching east as a block: far more than the crowd's own neighbour
  // search returns for each.
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 100; ++i)
    agents.push_back(&MakeAgent({8.0f + (i % 10) * 0.3f, 0, 6.0f + (i / 10) * 0.3f}));
  Step();
  for (auto* a : agents) ASSERT_TRUE(a->SetDestination(a->transform().position() + Vec3(25, 0, 0)));
  Step(90);
  float closest = 1e9f;
  for (std::size_t a = 0; a < agents.size(); ++a)
    for (std::size_t b = a + 1; b < agents.size(); ++b)
      closest = std::min(closest, DistanceXZ(agents[a]->transform().position(),
                                             agents[b]->transform().position()));
  // Touching is 1 m (two radii of 0.5 m).
  EXPECT_GT(closest, 0.9f);
  for (auto* a : agents) {
    EXPECT_TRUE(a->isOnNavMesh());
    Vec3 p = a->transform().position();
    EXPECT_FALSE(std::abs(p.z - 20) < 1.0f && (p.x < 17.5f || p.x > 22.5f)) << "pushed into the wall";
  }
}

// For the runs that make their own scene from scratch: the scene made active with a navigation
// world, and a 40 x 40 field of the given ground.
NavWorld& AddNavWorld(Scene& scene) {
  scene.MakeActive();
  return scene.AddSystem(std::make_unique<NavWorld>(scene));
}
NavBuildInput Field40(decltype(NavBuildInput::height) height) {
  NavBuildInput in;
  in.minXZ = {0, 0};
  in.maxXZ = {40, 40};
  in.height = std::move(height);
  return in;
}

// Twenty agents crossing through each other, run twice from scratch.
std::vector<Vec3> RunCrowd(std::uint64_t* hash) {
  Time::Reset();
  Scene scene("Crowd");
  NavWorld& nav = AddNavWorld(scene);
  NavBuildInput in =
      Field40([](float x, float z) { return 0.05f * std::sin(x * 0.3f) * std::cos(z * 0.2f); });
  in.staticObstacles.push_back({{20, 1, 20}, {3, 1, 3}, 15});
  EXPECT_TRUE(nav.Build(in));
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 20; ++i) {
    GameObject& o = scene.CreateObject("Unit");
    o.transform().SetPosition({5.0f + (i % 2) * 30, 0, 5.0f + i * 1.5f});
    agents.push_back(&o.AddComponent<NavMeshAgent>());
  }
  scene.Tick(1.0f / 30);
  for (int i = 0; i < 20; ++i) agents[i]->SetDestination({35.0f - (i % 2) * 30, 0, 35.0f - i * 1.5f});
  for (int f = 0; f < 200; ++f) scene.Tick(1.0f / 30);
  std::vector<Vec3> out;
  for (auto* a : agents) out.push_back(a->transform().position());
  *hash = 0;
  nav.HashState(*hash);
  return out;
}

TEST(NavDeterminism, TwoRunsGiveIdenticalPositions) {
  std::uint64_t h1 = 0, h2 = 0;
  auto a = RunCrowd(&h1);
  auto b = RunCrowd(&h2);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  EXPECT_EQ(h1, h2);
  EXPECT_NE(h1, 0u);
  // They did move.
  EXPECT_GT(DistanceXZ(a[0], {5, 0, 5}), 10.0f);
}

// A block of 49 agents 1.2 m apart (none touch) steps half a metre east and stands, two more
// stand against a wall; then four walkers set off: two through the block, two past it at a few
// metres. Meanwhile a building goes up a hand's breadth off the block's east side and comes
// down again, one agent of the block goes and a newcomer stands beside it. Returns the crowd's
// state hash after 300 frames, and how far the walkers got.
std::pair<std::uint64_t, std::vector<float>> RunPastStandingAgents(bool spareStill) {
  Time::Reset();
  Scene scene("Crowd");
  NavWorld& nav = AddNavWorld(scene);
  NavBuildInput in = Field40([](float, float) { return 0.0f; });
  in.staticObstacles.push_back({{20, 1, 20}, {12, 1, 0.5f}, 0});
  NavBuildSettings settings;
  settings.spareStillAgents = spareStill;
  EXPECT_TRUE(nav.Build(in, settings));
  auto make = [&](Vec3 at) {
    GameObject& o = scene.CreateObject("Unit");
    o.transform().SetPosition(at);
    return &o.AddComponent<NavMeshAgent>();
  };
  std::vector<NavMeshAgent*> block, walkers;
  for (int i = 0; i < 49; ++i)
    block.push_back(make({14.0f + (i % 7) * 1.2f, 0, 11.0f + (i / 7) * 1.2f}));
  std::vector<NavMeshAgent*> byWall{make({10, 0, 19.2f}), make({30, 0, 20.8f})};
  walkers.push_back(make({2, 0, 14}));
  walkers.push_back(make({38, 0, 15}));
  walkers.push_back(make({2, 0, 6}));
  walkers.push_back(make({10, 0, 36}));
  scene.Tick(1.0f / 30);
  // They stop short, still at speed: a standing agent's avoidance samples velocities up to the
  // speed it last wanted.
  for (auto* a : block) {
    a->stoppingDistance = 0.4f;
    a->SetDestination(a->transform().position() + Vec3(0.5f, 0, 0));
  }
  for (auto* a : byWall) a->SetDestination(a->transform().position() + Vec3(0.5f, 0, 0));
  for (int f = 0; f < 60; ++f) scene.Tick(1.0f / 30);
  walkers[0]->SetDestination({38, 0, 14});
  walkers[1]->SetDestination({2, 0, 15.5f});
  walkers[2]->SetDestination({38, 0, 6});
  walkers[3]->SetDestination({30, 0, 24});
  GameObject* building = nullptr;
  for (int f = 0; f < 240; ++f) {
    if (f == 40) {
      building = &scene.CreateObject("Building");
      building->transform().SetPosition({24, 1.5f, 14.5f});
      building->AddComponent<NavMeshObstacle>().size = {3, 3, 3};
      scene.Destroy(block[24]->gameObject());
    }
    if (f == 70) make({13, 0, 9.5f});
    if (f == 150) scene.Destroy(*building);
    scene.Tick(1.0f / 30);
  }
  std::uint64_t hash = 0;
  nav.HashState(hash);
  std::vector<float> walked;
  for (std::size_t i = 0; i < walkers.size(); ++i)
    walked.push_back(DistanceXZ(walkers[i]->transform().position(),
                                std::array<Vec3, 4>{Vec3(2, 0, 14), Vec3(38, 0, 15), Vec3(2, 0, 6),
                                                    Vec3(10, 0, 36)}[i]));
  return {hash, walked};
}

TEST(NavStandingAgents, LeavingAvoidanceOutForAgentsNothingCanMoveChangesNothing) {
  const auto [spared, sparedWalked] = RunPastStandingAgents(true);
  const auto [full, fullWalked] = RunPastStandingAgents(false);
  EXPECT_EQ(spared, full);
  EXPECT_EQ(sparedWalked, fullWalked);
  // The walkers did come up to the block and past it.
  for (float d : sparedWalked) EXPECT_GT(d, 8.0f);
}

// A crowd starts with room for 256 agents and grows when one more joins. 256 agents walk east in
// a block past two pillars; `late` more join far to the north at frame 10, making the crowd grow (up to a limit of
// 258). Returns the block's positions after 60 frames and the joiners' after 120.
struct GrowRun {
  std::vector<Vec3> block, late;
  int onCrowd = 0;
  std::vector<std::string> errors;
};
GrowRun RunGrowingCrowd(int late) {
  Time::Reset();
  LogCapture log;
  Scene scene("Crowd");
  NavWorld& nav = AddNavWorld(scene);
  NavBuildInput in = Field40([](float, float) { return 0.0f; });
  // Pillars in the block's way, so the agents' boundaries hold walls to carry over.
  in.staticObstacles.push_back({{25, 1, 6}, {1, 1, 1}, 0});
  in.staticObstacles.push_back({{25, 1, 14}, {1, 1, 1}, 30});
  NavBuildSettings settings;
  settings.maxAgents = 258;
  EXPECT_TRUE(nav.Build(in, settings));
  auto make = [&](Vec3 at) {
    GameObject& o = scene.CreateObject("Unit");
    o.transform().SetPosition(at);
    return &o.AddComponent<NavMeshAgent>();
  };
  std::vector<NavMeshAgent*> block, joiners;
  for (int i = 0; i < 256; ++i)
    block.push_back(make({4.0f + (i % 16) * 1.1f, 0, 2.0f + (i / 16) * 1.1f}));
  scene.Tick(1.0f / 30);
  for (auto* a : block) a->SetDestination(a->transform().position() + Vec3(12, 0, 0));
  GrowRun run;
  for (int f = 0; f < 120; ++f) {
    if (f == 10) {
      for (int i = 0; i < late; ++i) joiners.push_back(make({4.0f + i * 3, 0, 36}));
      scene.Tick(1.0f / 30);
      for (auto* a : joiners) a->SetDestination(a->transform().position() + Vec3(10, 0, 0));
      continue;
    }
    scene.Tick(1.0f / 30);
    if (f == 70)
      for (auto* a : block) run.block.push_back(a->transform().position());
  }
  for (auto* a : joiners) run.late.push_back(a->transform().position());
  run.onCrowd = nav.agentCount();
  run.errors = log.Errors();
  return run;
}

TEST(NavCrowdGrowth, AgentsOnAGrowingCrowdWalkOnAsIfNothingHappened) {
  const GrowRun alone = RunGrowingCrowd(0);
  // One joiner: the crowd grows while the block is under way. It is far from all of them, so
  // every agent of the block ends exactly where it does without it.
  const GrowRun grown = RunGrowingCrowd(1);
  ASSERT_EQ(alone.block.size(), 256u);
  ASSERT_EQ(grown.block.size(), 256u);
  for (std::size_t i = 0; i < alone.block.size(); ++i)
    EXPECT_EQ(alone.block[i], grown.block[i]) << i;
  EXPECT_GT(alone.block[0].x, 4.0f + 2);  // they did walk (slowly, packed as they are)
  EXPECT_EQ(grown.onCrowd, 257);
  ASSERT_EQ(grown.late.size(), 1u);
  EXPECT_NEAR(grown.late[0].x, 4.0f + 10, 0.3f);  // and the joiner arrives
  EXPECT_TRUE(grown.errors.empty());
  // The crowd grows no further than its limit: the 259th agent is refused, by name.
  const GrowRun full = RunGrowingCrowd(3);
  EXPECT_EQ(full.onCrowd, 258);
  EXPECT_EQ(full.errors, std::vector<std::string>{
                             "NavWorld: the crowd is full (258 agents); \"Unit\" does not move"});
}

}  // namespace
}  // namespace rts
