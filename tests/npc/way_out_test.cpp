// Whether a building would wall a piece of ground off.
#include "npc/way_out.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rts
