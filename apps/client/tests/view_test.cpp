/*
 * Checks the camera mathematics and the controller that moves the camera. An orbit (a target, a
 * distance and angles) becomes a camera, which projects world points to pixels and turns pixels
 * back into rays, and those rays are met with the ground. The controller tests feed input to Apply
 * and then judge the result through the orbit's own fields or through the same projection.
 */
#include "client/view.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "client/camera_control.h"

namespace rts::client {
namespace {

constexpr Vec2 kViewport{1280, 720};

TEST(View, ScreenCentreRayHitsTheLookAtPoint) {
  for (float yaw : {0.f, 37.f, 180.f, 290.f}) {
    const OrbitView orbit{{12, 0, -7}, 50, 55, yaw};
    const ViewCamera cam = orbit.ToCamera();
    const Ray ray = cam.ScreenPointToRay(kViewport / 2.f, kViewport);
    Vec3 hit;
    ASSERT_TRUE(IntersectGround(ray, 0, hit));
    EXPECT_NEAR(hit.x, 12, 1e-3) << yaw;
    EXPECT_NEAR(hit.z, -7, 1e-3) << yaw;
  }
}

// The scene is left-handed like the game's data: +x must show on the right of a camera looking
// along +z, and the picking ray must agree with the projection pixel for pixel.
TEST(View, ProjectionAndPickingAgreeAndKeepXOnTheRight) {
  // With yaw 0 the camera looks along +z, so the signs of x and y on screen can be checked
  // directly.
  const ViewCamera cam = OrbitView{{0, 0, 0}, 40, 50, 0}.ToCamera();
  const Vec3 right = cam.WorldToScreen({10, 0, 0}, kViewport);
  const Vec3 left = cam.WorldToScreen({-10, 0, 0}, kViewport);
  const Vec3 far = cam.WorldToScreen({0, 0, 10}, kViewport);
  EXPECT_GT(right.x, kViewport.x / 2);
  EXPECT_LT(left.x, kViewport.x / 2);
  EXPECT_LT(far.y, kViewport.y / 2);  // farther away is higher up the screen
  for (Vec3 p : {Vec3{10, 0, 0}, Vec3{-4, 3, 9}, Vec3{7, 0, -12}}) {
    const Vec3 s = cam.WorldToScreen(p, kViewport);
    // A positive z means the point is in front of the camera; without that its pixel would say
    // nothing about the ray.
    ASSERT_GT(s.z, 0);
    const Ray ray = cam.ScreenPointToRay({s.x, s.y}, kViewport);
    const Vec3 toPoint = glm::normalize(p - ray.origin);
    EXPECT_GT(glm::dot(toPoint, ray.direction), 0.99999f);
  }
  // This point lies five units behind the camera, against its forward direction, and must not get
  // a positive depth.
  EXPECT_LE(cam.WorldToScreen(cam.position - cam.rotation * Vec3{0, 0, 5}, kViewport).z, 0);
}

TEST(View, GroundIntersectionNeedsARayTowardThePlane) {
  Vec3 hit;
  EXPECT_FALSE(IntersectGround({{0, 10, 0}, {0, 1, 0}}, 0, hit));
  EXPECT_FALSE(IntersectGround({{0, 10, 0}, {1, 0, 0}}, 0, hit));
  // The ray starts at height 10 and loses one unit of height for each unit of x, so it reaches the
  // plane at height 2 after 8 units.
  ASSERT_TRUE(IntersectGround({{0, 10, 0}, glm::normalize(Vec3{1, -1, 0})}, 2, hit));
  EXPECT_NEAR(hit.x, 8, 1e-4);
  EXPECT_NEAR(hit.y, 2, 1e-4);
}

TEST(OrbitController, KeysScrollAlongTheViewAndLimitsHold) {
  OrbitController c;
  c.view = {{0, 0, 0}, 40, 50, 90};  // looking along +x
  c.limits = {{-20, -20}, {20, 20}, 10, 100};
  FrameInput in;
  in.keysHeld = {SDLK_UP};
  c.Apply(in, kViewport, 0.1f);
  EXPECT_GT(c.view.target.x, 0);
  EXPECT_NEAR(c.view.target.z, 0, 1e-4);
  // Ten more seconds of scrolling would run past the edge, so the target must stop exactly at the
  // limit of 20.
  for (int i = 0; i < 100; ++i) c.Apply(in, kViewport, 0.1f);
  EXPECT_FLOAT_EQ(c.view.target.x, 20);
  FrameInput pinch;
  pinch.zoom = 10;  // fingers spread far apart
  c.Apply(pinch, kViewport, 0.1f);
  EXPECT_FLOAT_EQ(c.view.distance, 10);
}

TEST(OrbitController, TwoFingerDragMovesTheGroundWithTheFingers) {
  OrbitController c;
  c.view = {{0, 0, 0}, 40, 50, 0};
  const ViewCamera before = c.Camera();
  Vec3 grabbed;
  // Remembers the ground point under the screen centre, x = 640, before the drag. Afterwards the
  // same point must appear near x = 740 at an unchanged height, within three pixels.
  ASSERT_TRUE(IntersectGround(before.ScreenPointToRay(kViewport / 2.f, kViewport), 0, grabbed));
  FrameInput in;
  in.pan = {100, 0};  // fingers move right
  c.Apply(in, kViewport, 1.f / 30);
  const Vec3 now = c.Camera().WorldToScreen(grabbed, kViewport);
  EXPECT_NEAR(now.x, kViewport.x / 2 + 100, 3);
  EXPECT_NEAR(now.y, kViewport.y / 2, 3);
}

}  // namespace
}  // namespace rts::client
