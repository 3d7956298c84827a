// Whether a building would wall a piece of ground off.
#include "npc/way_out.h"

#include <gtest/gtest.h>

#include "entities/building.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/terrain.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

// Four walls round a 6 m square (the inside from -3 to 3), the east wall's middle left out over
// `gap` metres; agents of radius 0.5 on cells of 0.25 m.
WayOutGrid Pen(float gap) {
  WayOutGrid grid({0, 0, 0}, 10, 0.25f, 0.5f);
  const Quat level = IdentityQuat();
  grid.BlockObstacle({0, 0, 3.5f}, level, {8, 1, 1}, false);   // north
  grid.BlockObstacle({0, 0, -3.5f}, level, {8, 1, 1}, false);  // south
  grid.BlockObstacle({-3.5f, 0, 0}, level, {1, 1, 8}, false);  // west
  const float piece = (8 - gap) / 2;                           // east, in two pieces
  grid.BlockObstacle({3.5f, 0, 4 - piece / 2}, level, {1, 1, piece}, false);
  grid.BlockObstacle({3.5f, 0, -4 + piece / 2}, level, {1, 1, piece}, false);
  return grid;
}

TEST(WayOut, APenIsClosedOnlyWhenItsGateIsNarrowerThanAnAgent) {
  struct Case {
    float gap;
    bool closed;
  };
  // The walls keep agents 0.5 off: a gate of 1 m or less lets none through.
  for (Case c : {Case{3, false}, Case{1.5f, false}, Case{1, true}, Case{0.6f, true}, Case{0, true}}) {
    const int enclosed = Pen(c.gap).Enclosed();
    if (c.closed) {
      // The inside, 6 m square less the half metre the walls keep clear: 5 × 5 m of 0.25 m cells.
      EXPECT_NEAR(enclosed, 400, 60) << c.gap;
    } else {
      EXPECT_EQ(enclosed, 0) << c.gap;
    }
  }
}

TEST(WayOut, AnObstacleInTheGateClosesItAsFarAsItsTurnedShapeReaches) {
  // A 4 m gate (agents pass between z = -1.5 and 1.5): a 3 m box lying along it closes it; the
  // same box turned across it is 1 m wide there and leaves half a metre free on each side; a
  // cylinder 3 m across closes it.
  const Quat along = IdentityQuat();
  const Quat across = glm::angleAxis(glm::radians(90.f), Vec3(0, 1, 0));
  WayOutGrid a = Pen(4), b = Pen(4), c = Pen(4);
  a.BlockObstacle({3.5f, 0, 0}, along, {1, 1, 3}, false);
  b.BlockObstacle({3.5f, 0, 0}, across, {1, 1, 3}, false);
  c.BlockObstacle({3.5f, 0, 0}, along, {3, 1, 3}, true);
  EXPECT_GT(a.Enclosed(), 300);
  EXPECT_EQ(b.Enclosed(), 0);
  EXPECT_GT(c.Enclosed(), 300);
}

struct Site {
  Vec3 centre;
  float yawDegrees;
  Vec3 size;
  bool round;
};

// What the site does to the count, found the plain way: block it on a copy and count again.
bool CountDoesNotGrow(const WayOutGrid& grid, const Site& s) {
  WayOutGrid after = grid;
  after.BlockObstacle(s.centre, glm::angleAxis(glm::radians(s.yawDegrees), Vec3(0, 1, 0)), s.size,
                      s.round);
  return after.Enclosed() <= grid.Enclosed();
}

bool StaysOpen(WayOutGrid& grid, const Site& s) {
  return grid.StaysOpenWith(s.centre, glm::angleAxis(glm::radians(s.yawDegrees), Vec3(0, 1, 0)),
                            s.size, s.round);
}

TEST(WayOut, TheSearchRoundASiteAgreesWithCountingTheWholeGridAgain) {
  // A pen with a 3 m gate, and a closed one with an alley along its east wall outside, 1 m
  // wide for an agent, closed at the south and open at the north (z from -2.5 to 3.5 and on).
  WayOutGrid open = Pen(3);
  WayOutGrid closed = Pen(0);
  const Quat level = IdentityQuat();
  closed.BlockObstacle({6.5f, 0, 0}, level, {1, 1, 6}, false);
  closed.BlockObstacle({5, 0, -3.5f}, level, {4, 1, 1}, false);
  struct Case {
    const char* what;
    bool closedPen;
    Site site;
    bool staysOpen;
  };
  const Case cases[] = {
      {"far from the pen", false, {{7, 0, 7}, 0, {2, 1, 2}, false}, true},
      {"shutting the gate", false, {{3.5f, 0, 0}, 0, {1, 1, 3}, false}, false},
      {"a round one shutting the gate", false, {{4, 0, 0}, 0, {2.5f, 1, 2.5f}, true}, false},
      {"narrowing the gate only", false, {{3.5f, 0, 1.2f}, 0, {1, 1, 0.6f}, false}, true},
      {"inside, away from the walls", false, {{0, 0, 0}, 0, {1, 1, 1}, true}, true},
      {"cutting the pen in two, the far half with no way out", false,
       {{0, 0, 0}, 0, {0.5f, 1, 6}, false}, false},
      {"across the whole grid's edge", false, {{-9, 0, 0}, 0, {1, 1, 20}, false}, true},
      {"inside the closed pen", true, {{0, 0, 0}, 30, {2, 1, 2}, false}, true},
      // Over the wall, shutting the alley's mouth: the count does not grow when the site covers
      // more of the closed pen (here 7.5 m² of it, 2 m² of alley left) than it shuts off, and
      // grows when it covers less (2.5 m², 4 m² left).
      {"over the wall, more inside than it shuts off", true,
       {{3, 0, 1.5f}, 0, {5, 1, 3}, false}, true},
      {"over the wall, less inside than it shuts off", true, {{3, 0, 2.5f}, 0, {5, 1, 1}, false},
       false},
  };
  for (const Case& c : cases) {
    WayOutGrid& grid = c.closedPen ? closed : open;
    EXPECT_EQ(CountDoesNotGrow(grid, c.site), c.staysOpen) << c.what;
    EXPECT_EQ(StaysOpen(grid, c.site), c.staysOpen) << c.what;
  }
  // And a sweep of sites over both, one grid answering them all in turn.
  int falls = 0, checked = 0;
  for (WayOutGrid* grid : {&open, &closed})
    for (float x = -6; x <= 6; x += 0.7f)
      for (float z = -6; z <= 6; z += 0.9f)
        for (const Site& s : {Site{{x, 0, z}, 20, {1.5f, 1, 3}, false},
                              Site{{x, 0, z}, 0, {2, 1, 2}, true}}) {
          const bool expected = CountDoesNotGrow(*grid, s);
          falls += expected ? 0 : 1;
          ++checked;
          ASSERT_EQ(StaysOpen(*grid, s), expected) << x << ", " << z << (s.round ? " round" : "");
        }
  EXPECT_GT(falls, checked / 20);
  EXPECT_LT(falls, checked - checked / 20);
}

// The same pen in a scene: flat ground, walls standing as obstacles, the check's own answers
// against a fresh grid's after each change of what stands. With the navigation's sizes (cells
// of 0.15 m, 0.75 m kept clear), agents pass the 3 m gate between z = -0.75 and 0.75.
class WayOutSceneTest : public testing::SceneFixture {
 protected:
  WayOutSceneTest() {
    GameObject& ground = scene->CreateObject("Ground");
    ground.transform().SetPosition({-20, 0, -20});
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.size = {40, 40};
    terrain.resolution = 9;
    terrain.Rebuild();  // Awake built it from the defaults already
    Wall({0, 0, 3.5f}, {8, 1, 1});
    Wall({0, 0, -3.5f}, {8, 1, 1});
    Wall({-3.5f, 0, 0}, {1, 1, 8});
    Wall({3.5f, 0, 2.75f}, {1, 1, 2.5f});  // east, a 3 m gate between z = -1.5 and 1.5
    Wall({3.5f, 0, -2.75f}, {1, 1, 2.5f});
    GameObject& site = scene->CreateObject("Site");
    site.transform().SetPosition({3.5f, 0, 1.25f});
    siteShape = &site.AddComponent<NavMeshObstacle>();
    siteShape->size = {1, 1, 0.5f};
    siteShape->SetEnabled(false);
  }

  NavMeshObstacle& Wall(Vec3 at, Vec3 size) {
    GameObject& o = scene->CreateObject("Wall");
    o.transform().SetPosition(at);
    NavMeshObstacle& shape = o.AddComponent<NavMeshObstacle>();
    shape.size = size;
    return shape;
  }

  Building& House(Vec3 at, Vec3 size, bool placed) {
    NavMeshObstacle& shape = Wall(at, size);
    Building& b = shape.gameObject().AddComponent<Building>();
    b.Placed = placed;
    return b;
  }

  /// The kept check's answer, once it is seen to be a fresh grid's.
  bool Check(Vec3 centre = {0, 0, 0}, float reach = 10) {
    const GameObject& site = siteShape->gameObject();
    const bool fresh = LeavesWayOut(*scene, siteShape, site, centre, reach);
    EXPECT_EQ(kept.LeavesWayOut(*scene, siteShape, site, centre, reach), fresh);
    return fresh;
  }

  NavMeshObstacle* siteShape = nullptr;
  WayOutCheck kept;
};

TEST_F(WayOutSceneTest, AKeptGridAnswersAsAFreshOneWhateverStandsChanges) {
  // The site, 0.5 m at the gate's north post, leaves agents z -0.75 to 0.25; a building of 1 m
  // at the south post leaves them 0.5 to 0.75; both shut the gate.
  EXPECT_TRUE(Check());
  Building& narrowing = House({3.5f, 0, -0.75f}, {1, 1, 1}, true);
  EXPECT_FALSE(Check());
  scene->DestroyImmediate(narrowing.gameObject());
  EXPECT_TRUE(Check());
  // One that shuts the gate itself: the pen is closed before a site in it comes, and stays so.
  Building& shut = House({3.5f, 0, 0}, {1, 1, 1.5f}, true);
  siteShape->transform().SetPosition({0, 0, 0});
  EXPECT_TRUE(Check());
  scene->DestroyImmediate(shut.gameObject());
  EXPECT_TRUE(Check());  // an island in the pen with its gate open
  siteShape->transform().SetPosition({3.5f, 0, 1.25f});

  // A building not placed yet stands nowhere; placed, it does.
  Building& copy = House({3.5f, 0, -0.75f}, {1, 1, 1}, false);
  EXPECT_TRUE(Check());
  copy.Placed = true;
  EXPECT_FALSE(Check());
  copy.GetComponent<NavMeshObstacle>()->SetEnabled(false);
  EXPECT_TRUE(Check());
  copy.GetComponent<NavMeshObstacle>()->SetEnabled(true);
  EXPECT_FALSE(Check());
  copy.transform().SetPosition({3.5f, 0, -6});  // moved out of the gate
  EXPECT_TRUE(Check());
  copy.GetComponent<NavMeshObstacle>()->size = {1, 1, 11.5f};  // grown back into it
  EXPECT_FALSE(Check());
  copy.GetComponent<NavMeshObstacle>()->carving = false;
  EXPECT_TRUE(Check());

  // Two centres in turn, each grid kept: seen from the west only (the pen's west half, 3 m past
  // it), the pen's east side is beyond the grid's edge and open whatever the gate does.
  copy.GetComponent<NavMeshObstacle>()->carving = true;
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_FALSE(Check());
    EXPECT_TRUE(Check({-3, 0, 0}, 3));
  }
  scene->DestroyImmediate(copy.gameObject());
  EXPECT_TRUE(Check());

  // The ground sunk under the water: nothing is left to close off.
  Terrain* terrain = scene->FindObjectOfType<Terrain>();
  House({3.5f, 0, -0.75f}, {1, 1, 1}, true);
  terrain->hasWater = true;  // the level is 0, the ground too
  EXPECT_FALSE(Check());
  terrain->SetHeights(std::vector<float>(81, -1.0f));
  EXPECT_TRUE(Check());
}

}  // namespace
}  // namespace rts
