#include "platform/camera.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace rts {
namespace {

class CameraTest : public testing::SceneFixture {
 protected:
  CameraTest() { Screen::SetResolution(1280, 720); }
  ~CameraTest() override { Screen::SetResolution(1280, 720); }

  Camera& Make(const char* name, Vec3 pos, Vec3 euler) {
    GameObject& o = scene->CreateObject(name);
    o.transform().SetPositionAndRotation(pos, EulerDegrees(euler));
    return o.AddComponent<Camera>();
  }
};

void ExpectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, WorldPointsRoundTripThroughScreenSpace) {
  // The match camera's pose: pitched 45 degrees, turned 45, at some height; and a minimap
  // camera looking straight down into the bottom-right quarter, orthographic.
  Camera& main = Make("Main", {10, 30, -5}, {45, 45, 0});
  main.fieldOfView = 50;
  Camera& mini = Make("Minimap", {65, 100, 65}, {90, 0, 0});
  mini.orthographic = true;
  mini.orthographicSize = 65;
  mini.rect = {0.75f, 0, 0.25f, 0.25f};
  for (Camera* cam : {&main, &mini}) {
    for (Vec3 p : {Vec3(20, 0, 20), Vec3(35, 2, 12), Vec3(5, -1, 40), Vec3(60, 0, 60)}) {
      Vec3 s = cam->WorldToScreenPoint(p);
      EXPECT_GT(s.z, 0) << cam->gameObject().name();
      ExpectNear(cam->ScreenToWorldPoint(s), p, 1e-3f);
      // The ray through the screen point passes through the world point.
      Ray r = cam->ScreenPointToRay(s);
      Vec3 onRay = r.origin + r.direction * glm::dot(p - r.origin, r.direction);
      ExpectNear(onRay, p, 1e-3f);
      EXPECT_NEAR(glm::length(r.direction), 1, 1e-5);
    }
  }
  // The viewport's centre looks along the camera's forward axis.
  Ray centre = main.ScreenPointToRay({640, 360, 0});
  ExpectNear(centre.direction, main.transform().forward(), 1e-5f);
  EXPECT_NEAR(glm::length(centre.origin - main.transform().position()), main.nearClipPlane, 1e-4);
  // The minimap's rectangle maps onto its corner of the screen.
  EXPECT_EQ(mini.pixelRect(), Vec4(960, 0, 320, 180));
  Vec3 s = mini.WorldToScreenPoint({65, 0, 65});
  EXPECT_NEAR(s.x, 960 + 160, 1e-3);
  EXPECT_NEAR(s.y, 90, 1e-3);
}

TEST_F(CameraTest, TheFieldOfViewAndScreenSizeSetTheProjection) {
  Camera& cam = Make("Cam", {0, 0, 0}, {0, 0, 0});
  cam.fieldOfView = 90;
  // At 90 degrees, a point as far up as it is ahead sits on the top edge.
  EXPECT_NEAR(cam.WorldToViewportPoint({0, 10, 10}).y, 1, 1e-5);
  EXPECT_NEAR(cam.WorldToScreenPoint({0, 10, 10}).y, 720, 1e-3);
  EXPECT_NEAR(cam.WorldToViewportPoint({10 * 16.f / 9.f, 0, 10}).x, 1, 1e-5);
  cam.fieldOfView = 60;
  EXPECT_NEAR(cam.WorldToViewportPoint({0, 10, 10}).y, 0.5f + 0.5f / std::tan(glm::radians(30.f)),
              1e-5);  // narrower: off the top
  Screen::SetResolution(800, 800);
  EXPECT_FLOAT_EQ(cam.aspect(), 1);
  EXPECT_NEAR(cam.WorldToScreenPoint({0, 0, 10}).x, 400, 1e-3);
  // Behind the camera the depth is negative.
  EXPECT_LT(cam.WorldToScreenPoint({0, 0, -5}).z, 0);
}

TEST_F(CameraTest, TheRendererMatricesAgreeWithTheProjection) {
  Camera& cam = Make("Cam", {3, 12, -7}, {40, 30, 0});
  Camera& ortho = Make("Ortho", {0, 50, 0}, {90, 0, 0});
  ortho.orthographic = true;
  ortho.orthographicSize = 20;
  for (Camera* c : {&cam, &ortho})
    for (Vec3 p : {Vec3(5, 0, 5), Vec3(-4, 1, 12), Vec3(10, -2, 3)}) {
      Vec4 clip = c->projectionMatrix() * c->worldToCameraMatrix() * Vec4(p, 1);
      Vec3 v = c->WorldToViewportPoint(p);
      EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f, v.x, 1e-4);
      EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f, v.y, 1e-4);
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  Camera& a = Make("A", {}, {});
  Camera& b = Make("B", {}, {});
  Camera& c = Make("C", {}, {});
  EXPECT_EQ(Camera::main(), nullptr);
  b.gameObject().SetTag("MainCamera");
  c.gameObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), &b);
  b.SetEnabled(false);
  EXPECT_EQ(Camera::main(), &c);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&a, &c}));
}

TEST_F(CameraTest, AClickRayFindsTheGroundUnderThePointer) {
  GameObject& g = scene->CreateObject("Ground");
  g.transform().SetPosition({0, -0.5f, 0});
  g.AddComponent<BoxCollider>().SetSize({100, 1, 100});
  Camera& cam = Make("Main", {0, 20, -20}, {45, 0, 0});
  Vec3 target(3, 0, 4);
  Vec3 s = cam.WorldToScreenPoint(target);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(cam.ScreenPointToRay(s), hit));
  ExpectNear(hit.point, target, 1e-3f);
}

}  // namespace
}  // namespace rts
