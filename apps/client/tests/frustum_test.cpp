#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "client/renderer.h"

namespace rts::client {
namespace {

// A camera at the origin looking along +z with a 60 degree vertical view, 16:9, near 0.3, far 100:
// what lies just inside each side is kept and what lies just outside is left out (the margins
// allow for the slant of the side planes: a sphere beyond an edge may still touch the plane).
TEST(Frustum, KeepsWhatTheViewSeesAndLeavesOutWhatIsBesideOrBehindIt) {
  ViewCamera camera;
  camera.position = {0, 0, 0};
  camera.fieldOfView = 60;
  camera.farClip = 100;
  const FrameView view = FrameView::Of(camera, 1600, 900);
  const Frustum f = Frustum::Of(view.projection * view.view);
  const float halfHeight = std::tan(glm::radians(30.f)) * 20, halfWidth = halfHeight * 16 / 9;
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    bool seen;
  } cases[] = {
      {"ahead", {0, 0, 20}, 0.5f, true},
      {"behind the eye", {0, 0, -5}, 0.5f, false},
      {"behind, but big enough to reach in front", {0, 0, -5}, 6, true},
      {"just inside the right edge", {halfWidth - 0.4f, 0, 20}, 0.5f, true},
      {"just beyond the right edge", {halfWidth + 0.9f, 0, 20}, 0.5f, false},
      {"just beyond the left edge", {-halfWidth - 0.9f, 0, 20}, 0.5f, false},
      {"just beyond the top", {0, halfHeight + 0.6f, 20}, 0.5f, false},
      {"just beyond the bottom", {0, -halfHeight - 0.6f, 20}, 0.5f, false},
      {"past the far plane", {0, 0, 101}, 0.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Sees(c.centre, c.radius), c.seen) << c.what;
  // A long box whose centre is off screen but whose end reaches into view is kept.
  const Mat4 wall = glm::scale(glm::translate(Mat4{1}, Vec3{halfWidth + 3, 0, 20}), Vec3{10, 1, 1});
  EXPECT_TRUE(f.SeesShape(wall));
  const Mat4 pebble = glm::scale(glm::translate(Mat4{1}, Vec3{halfWidth + 3, 0, 20}), Vec3{1});
  EXPECT_FALSE(f.SeesShape(pebble));
}

}  // namespace
}  // namespace rts::client
