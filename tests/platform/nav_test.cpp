#include "platform/nav/navigation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/physics/physics.h"
#include "platform/terrain.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

constexpr float kDt = 1.0f / 30.0f;

class NavTest : public testing::SceneFixture {
 protected:
  /// A flat 60 × 60 m ground at the origin.
  Terrain& Ground(float size = 60) {
    GameObject& g = scene->CreateObject("Ground");
    g.SetLayer(Layers::kTerrain);
    auto& t = g.AddComponent<Terrain>();
    t.size = {size, size};
    t.resolution = static_cast<int>(size) + 1;
    t.Rebuild();
    g.AddComponent<TerrainCollider>();
    return t;
  }
  GameObject& Wall(Vec3 center, Vec3 size) {
    GameObject& w = scene->CreateObject("Wall");
    w.SetLayer(Layers::kObstacle);
    w.transform().SetPosition(center);
    w.AddComponent<BoxCollider>().SetSize(size);
    return w;
  }
  GameObject& Building(Vec3 pos, Vec3 size, float yawDegrees = 0) {
    GameObject& b = scene->CreateObject("Building");
    b.transform().SetPositionAndRotation(pos, EulerDegrees({0, yawDegrees, 0}));
    auto& o = b.AddComponent<NavMeshObstacle>();
    o.size = size;
    return b;
  }
  NavMeshAgent& Agent(Vec3 pos, const char* name = "Agent") {
    GameObject& a = scene->CreateObject(name);
    a.transform().SetPosition(pos);
    auto& agent = a.AddComponent<NavMeshAgent>();
    agent.speed = 5;
    agent.acceleration = 20;
    return agent;
  }
  NavigationSystem& Nav() { return NavigationSystem::Of(*scene); }

  /// Steps until the agent arrives (or the time runs out); calls `each` every frame.
  template <class F>
  bool WalkUntilArrived(NavMeshAgent& a, float seconds, F each) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      Step(1, kDt);
      each();
      if (a.hasPath() && a.remainingDistance() <= std::max(a.stoppingDistance, 0.05f)) return true;
    }
    return false;
  }
  bool WalkUntilArrived(NavMeshAgent& a, float seconds) {
    return WalkUntilArrived(a, seconds, [] {});
  }
};

float XZ(Vec3 a, Vec3 b) { return DistanceXZ(a, b); }

// --- Mesh and queries ------------------------------------------------------------------------------

TEST_F(NavTest, SamplePositionFindsTheNearestNavigablePointWithinTheDistance) {
  Ground();
  Wall({30, 1, 30}, {10, 2, 10});  // static: cut out at build, widened by the agent radius
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({10, 0, 10}, hit, 1, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.x, 10, 0.01);
  EXPECT_NEAR(hit.position.y, 0, 0.01);  // the ground's own height, not the voxel's
  EXPECT_NEAR(hit.position.z, 10, 0.01);
  // From inside the wall: the nearest point is at its side, 5 m plus the agent radius out.
  EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 30}, hit, 5, NavMesh::AllAreas));
  ASSERT_TRUE(NavMesh::SamplePosition({30, 0, 31}, hit, 8, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.x, 30, 0.5);
  EXPECT_NEAR(hit.position.z, 35.5, 0.35);
  EXPECT_NEAR(hit.distance, 4.5, 0.35);
  // Off the map.
  EXPECT_FALSE(NavMesh::SamplePosition({100, 0, 100}, hit, 5, NavMesh::AllAreas));
}

TEST_F(NavTest, CliffsAndWaterAreNotNavigable) {
  Terrain& t = Ground();
  t.plateaus.push_back({{45, 45}, {12, 12}, 6, 0.5f});  // an island with cliffs all round
  t.rivers.push_back({{{0, 15}, {60, 15}}, 6, 3});      // a river across the map
  t.hasWater = true;
  t.waterLevel = -1;
  t.Rebuild();
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({45, 6, 45}, hit, 0.5f, NavMesh::AllAreas));  // the top
  EXPECT_FALSE(NavMesh::SamplePosition({45, 3, 38.7f}, hit, 0.4f, NavMesh::AllAreas));  // the face
  EXPECT_FALSE(NavMesh::SamplePosition({30, t.SampleHeight({30, 0, 15}), 15}, hit, 1.5f,
                                       NavMesh::AllAreas));  // in the water
  NavMeshPath path;
  EXPECT_TRUE(NavMesh::CalculatePath({30, 0, 30}, {45, 6, 45}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_TRUE(NavMesh::CalculatePath({30, 0, 30}, {30, 0, 5}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);  // across the river
  EXPECT_TRUE(NavMesh::CalculatePath({30, 0, 30}, {10, 0, 50}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(path.corners.front().x, 30, 0.01);
  EXPECT_NEAR(path.corners.back().z, 50, 0.01);
}

TEST_F(NavTest, AreaMasksKeepAgentsOffAreasTheyMayNotUse) {
  Ground();
  GameObject& road = scene->CreateObject("Road");
  road.transform().SetPosition({30, 0, 30});
  auto& v = road.AddComponent<NavMeshModifierVolume>();
  v.size = {60, 4, 6};
  v.area = 3;
  const int noRoad = NavMesh::AllAreas & ~(1 << 3);
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({30, 0, 30}, hit, 0.5f, 1 << 3));
  EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 30}, hit, 0.5f, 1 << NavAreas::kWalkable));
  EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 30}, hit, 2.f, noRoad));
  NavMeshPath path;
  NavMesh::CalculatePath({30, 0, 20}, {30, 0, 40}, noRoad, path);
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);  // the road cuts the map in two
  NavMesh::CalculatePath({30, 0, 20}, {30, 0, 40}, NavMesh::AllAreas, path);
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // A costly area is walked around when there is a cheaper way.
  NavMesh::SetAreaCost(3, 50);
  NavMesh::CalculatePath({10, 0, 30}, {50, 0, 30}, NavMesh::AllAreas, path);
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(3), 50);
}

// --- Agents --------------------------------------------------------------------------------------

TEST_F(NavTest, AnAgentWalksToItsDestinationAtItsSpeedAndStopsAtTheStoppingDistance) {
  Ground();
  NavMeshAgent& a = Agent({10, 0, 10});
  a.stoppingDistance = 2;
  a.baseOffset = 0.5f;
  Step();
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_NEAR(a.transform().position().y, 0.5f, 0.01);
  ASSERT_TRUE(a.SetDestination({40, 0, 10}));
  EXPECT_TRUE(a.hasPath());
  EXPECT_FALSE(a.pathPending());
  EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(a.remainingDistance(), 30, 0.1);
  Vec3 last = a.transform().position();
  float fastest = 0;
  ASSERT_TRUE(WalkUntilArrived(a, 20, [&] {
    Vec3 p = a.transform().position();
    fastest = std::max(fastest, XZ(p, last) / kDt);
    last = p;
  }));
  EXPECT_LE(fastest, 5.01f);
  EXPECT_GT(fastest, 4.5f);
  Step(30);  // it holds there, keeping its path
  EXPECT_NEAR(XZ(a.transform().position(), {40, 0, 10}), 2, 0.25);
  EXPECT_TRUE(a.hasPath());
  EXPECT_LT(glm::length(a.velocity()), 0.01f);
  EXPECT_NEAR(a.transform().position().y, 0.5f, 0.01);
  // It faces where it walked.
  EXPECT_GT((a.transform().rotation() * kForward).x, 0.99f);
}

TEST_F(NavTest, StoppingHoldsTheAgentAndResumingContinuesThePath) {
  Ground();
  NavMeshAgent& a = Agent({10, 0, 10});
  Step();
  a.SetDestination({50, 0, 10});
  Step(15);
  a.isStopped = true;
  Step(15);  // braking
  Vec3 held = a.transform().position();
  Step(30);
  EXPECT_LT(XZ(a.transform().position(), held), 0.01f);
  EXPECT_TRUE(a.hasPath());
  a.isStopped = false;
  EXPECT_TRUE(WalkUntilArrived(a, 20));
  EXPECT_NEAR(XZ(a.transform().position(), {50, 0, 10}), 0, 0.1);
}

TEST_F(NavTest, WarpResetPathDisableAndTeleportsAreHandled) {
  Ground();
  NavMeshAgent& a = Agent({10, 0, 10});
  Step();
  a.SetDestination({50, 0, 50});
  Step(5);
  ASSERT_TRUE(a.Warp({20, 0, 40}));
  EXPECT_FALSE(a.hasPath());
  EXPECT_NEAR(XZ(a.transform().position(), {20, 0, 40}), 0, 0.01);
  EXPECT_FALSE(a.Warp({200, 0, 40}));  // nowhere near the mesh
  a.SetDestination({50, 0, 40});
  Step(5);
  a.ResetPath();
  EXPECT_FALSE(a.hasPath());
  Vec3 p = a.transform().position();
  Step(30);
  EXPECT_LT(XZ(a.transform().position(), p), 1.f);  // it brakes and stays
  // Disabled, it leaves the crowd and has no path; enabled again, it stands where it was.
  a.SetDestination({50, 0, 40});
  a.SetEnabled(false);
  EXPECT_FALSE(a.hasPath());
  EXPECT_FALSE(a.SetDestination({50, 0, 40}));
  a.SetEnabled(true);
  EXPECT_TRUE(a.isOnNavMesh());
  // Moved by code (a portal), it continues from the new place.
  ASSERT_TRUE(a.SetDestination({10, 0, 10}));
  a.transform().SetPosition({40, 0, 10});
  EXPECT_TRUE(WalkUntilArrived(a, 10));
  EXPECT_NEAR(XZ(a.transform().position(), {10, 0, 10}), 0, 0.1);
}

TEST_F(NavTest, AnAgentOffTheMeshOrADestinationFarFromItGivesNoPath) {
  Ground();
  NavMeshAgent& off = Agent({200, 0, 200}, "Lost");
  NavMeshAgent& a = Agent({10, 0, 10});
  Step();
  EXPECT_FALSE(off.isOnNavMesh());
  EXPECT_TRUE(log.Contains(
      "[NavMeshAgent]: 'Lost' is not close enough to the navigation mesh to be placed on it."));
  EXPECT_FALSE(off.SetDestination({10, 0, 10}));
  EXPECT_FALSE(a.SetDestination({300, 0, 300}));
  EXPECT_FALSE(a.hasPath());
  EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::PathInvalid);
}

TEST_F(NavTest, APathToAnUnreachableIslandIsPartialAndEndsAtTheNearestReachablePoint) {
  Terrain& t = Ground();
  t.plateaus.push_back({{45, 45}, {12, 12}, 6, 0.5f});
  t.Rebuild();
  NavMeshAgent& a = Agent({10, 0, 10});
  Step();
  ASSERT_TRUE(a.SetDestination({45, 6, 45}));
  EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::PathPartial);
  EXPECT_TRUE(WalkUntilArrived(a, 20));
  // At the foot of the cliff, as near to the target as the ground goes: the plateau's half
  // width, its cliff and the agent radius away.
  Vec3 p = a.transform().position();
  EXPECT_NEAR(p.y, 0, 0.01);
  EXPECT_NEAR(XZ(p, {45, 0, 45}), 6 + 0.5f + 0.5f, 0.8f);
}

TEST_F(NavTest, AnAgentWalksAroundABuildingPlacedAfterTheBuildAndThroughTheGapOnceItIsRemoved) {
  Ground();
  // A wall across the map with two gaps: a wide one in the middle and a narrow one at x 54..57.
  Wall({13, 1, 30}, {26, 2, 1});
  Wall({44, 1, 30}, {20, 2, 1});
  Wall({58.5f, 1, 30}, {3, 2, 1});
  NavMeshAgent& a = Agent({30, 0, 20});
  Step();
  ASSERT_TRUE(Nav().built());
  GameObject& house = Building({30, 0, 30}, {8, 4, 6});  // plugs the middle gap
  Step();
  ASSERT_TRUE(a.SetDestination({30, 0, 40}));
  EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::PathComplete);
  float farthest = 0;
  ASSERT_TRUE(WalkUntilArrived(a, 40, [&] {
    Vec3 p = a.transform().position();
    farthest = std::max(farthest, p.x);
    // Never inside the house or the walls.
    EXPECT_FALSE(std::abs(p.x - 30) < 4 && std::abs(p.z - 30) < 3) << p.x << "," << p.z;
    EXPECT_FALSE(std::abs(p.z - 30) < 0.5f && (p.x < 26 || (p.x > 34 && p.x < 54) || p.x > 57))
        << p.x << "," << p.z;
  }));
  EXPECT_GT(farthest, 53.f);  // through the far gap

  scene->Destroy(house);
  Step();
  ASSERT_TRUE(a.SetDestination({30, 0, 20}));
  float widest = 0;
  int frames = 0;
  ASSERT_TRUE(WalkUntilArrived(a, 40, [&] {
    widest = std::max(widest, std::abs(a.transform().position().x - 30));
    ++frames;
  }));
  EXPECT_LT(widest, 1.f);  // straight through the middle
  EXPECT_LT(frames, 30 * 5);
}

TEST_F(NavTest, ABuildingCarvesWhereverItStandsAndAgentsOnItsFootprintStepOut) {
  Ground();
  NavMeshAgent& a = Agent({30, 0, 30});
  Step();
  Building({31, 0, 30}, {6, 4, 6}, 30);
  NavMeshHit hit;
  Step();
  EXPECT_FALSE(NavMesh::SamplePosition({31, 0, 30}, hit, 3, NavMesh::AllAreas));
  // The agent that stood there was moved to the nearest ground left.
  Vec3 p = a.transform().position();
  EXPECT_GT(XZ(p, {31, 0, 30}), 3.f);
  // A destination inside the building gives the nearest navigable point outside it.
  ASSERT_TRUE(a.SetDestination({31, 0, 30}));
  Vec3 d = a.destination();
  EXPECT_GT(XZ(d, {31, 0, 30}), 3.f);
  EXPECT_LT(XZ(d, {31, 0, 30}), 5.f);
  EXPECT_TRUE(NavMesh::SamplePosition(d, hit, 0.1f, NavMesh::AllAreas));
  EXPECT_TRUE(WalkUntilArrived(a, 10));
}

TEST_F(NavTest, FlyingAgentsIgnoreObstaclesCliffsAndWater) {
  Terrain& t = Ground();
  t.plateaus.push_back({{45, 45}, {12, 12}, 6, 0.5f});
  t.rivers.push_back({{{0, 15}, {60, 15}}, 6, 3});
  t.hasWater = true;
  t.waterLevel = -1;
  t.Rebuild();
  Wall({30, 1, 30}, {60, 2, 1});  // splits the ground in two
  NavMeshAgent& bird = Agent({30, 0, 25}, "Bird");
  bird.agentType = NavAgentType::Flying;
  bird.baseOffset = 5;
  NavMeshAgent& walker = Agent({30, 0, 25}, "Walker");
  Step();
  Building({30, 0, 35}, {6, 4, 6});
  Step();
  ASSERT_TRUE(bird.SetDestination({30, 0, 35}));  // through the wall and into the building
  EXPECT_EQ(bird.pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_TRUE(WalkUntilArrived(bird, 10));
  EXPECT_NEAR(bird.transform().position().y, 5, 0.01);
  ASSERT_TRUE(bird.SetDestination({45, 6, 45}));  // onto the island
  EXPECT_EQ(bird.pathStatus(), NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(bird.SetDestination({30, 0, 5}));  // over the river
  EXPECT_EQ(bird.pathStatus(), NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(walker.SetDestination({30, 0, 35}));
  EXPECT_EQ(walker.pathStatus(), NavMeshPathStatus::PathPartial);
  // Given wings, the walker moves to the flying mesh at the next update.
  walker.agentType = NavAgentType::Flying;
  Step();
  EXPECT_FALSE(walker.hasPath());
  ASSERT_TRUE(walker.SetDestination({30, 0, 35}));
  EXPECT_EQ(walker.pathStatus(), NavMeshPathStatus::PathComplete);
}

TEST_F(NavTest, AStandingAgentOfHigherPriorityIsNotPushedByOneWalkingPast) {
  Ground();
  NavMeshAgent& guard = Agent({30, 0, 30}, "Guard");
  guard.avoidancePriority = 0;
  NavMeshAgent& mover = Agent({30, 0, 20}, "Mover");
  Step();
  mover.SetDestination({30, 0, 40});
  float closest = 100;
  ASSERT_TRUE(WalkUntilArrived(mover, 20, [&] {
    closest = std::min(closest, XZ(mover.transform().position(), guard.transform().position()));
  }));
  EXPECT_LT(XZ(guard.transform().position(), {30, 0, 30}), 0.05f);
  EXPECT_GT(closest, 0.8f);  // it went round, overlapping little if at all
}

TEST_F(NavTest, AGroupSentToOnePointDoesNotPileUp) {
  Ground();
  std::vector<NavMeshAgent*> group;
  for (int i = 0; i < 12; ++i) group.push_back(&Agent({10.f + (i % 4) * 1.5f, 0, 10.f + (i / 4) * 1.5f}));
  Step();
  for (auto* a : group) a->SetDestination({45, 0, 45});
  Step(30 * 15);
  float minGap = 100;
  for (std::size_t i = 0; i < group.size(); ++i)
    for (std::size_t j = i + 1; j < group.size(); ++j)
      minGap = std::min(minGap, XZ(group[i]->transform().position(), group[j]->transform().position()));
  EXPECT_GT(minGap, 0.8f);  // radius 0.5 each: at most a fifth of a diameter of overlap
  for (auto* a : group) EXPECT_LT(XZ(a->transform().position(), {45, 0, 45}), 4.f);
}

TEST_F(NavTest, MovementIsTheSameOnEveryRun) {
  auto run = [this] {
    scene = std::make_unique<Scene>("Run");
    Ground();
    Building({30, 0, 30}, {6, 4, 6});
    std::vector<NavMeshAgent*> group;
    for (int i = 0; i < 8; ++i) group.push_back(&Agent({10.f + i, 0, 10.f}));
    Step();
    for (auto* a : group) a->SetDestination({40, 0, 45});
    Step(120);
    return scene->StateHash();
  };
  std::uint64_t first = run();
  EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace rts
