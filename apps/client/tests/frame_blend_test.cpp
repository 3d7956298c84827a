#include "client/frame_blend.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "client/scene_view.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "shipped_model.h"

namespace rts::client {
namespace {

Vec3 Origin(const Mat4& m) { return Vec3{m[3]}; }

// Between two match frames a moved object is drawn part of the way along; what has no earlier
// place, jumped, or belongs to another scene is drawn where it stands.
TEST(FrameBlend, DrawsTopLevelObjectsBetweenTheirLastTwoPlaces) {
  Scene scene;
  GameObject& walker = scene.CreateObject("Walker");
  GameObject& jumper = scene.CreateObject("Jumper");
  walker.transform().SetLocalPosition({0, 0, 0});
  FrameBlend blend;
  blend.Capture(scene);
  walker.transform().SetLocalPosition({1, 0, 2});
  walker.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.f), Vec3{0, 1, 0}));
  jumper.transform().SetLocalPosition({40, 0, 0});
  GameObject& newcomer = scene.CreateObject("Newcomer");
  newcomer.transform().SetLocalPosition({5, 0, 5});

  struct Case {
    float fraction;
    Vec3 walkerAt;
  };
  for (const Case c : {Case{0, {0, 0, 0}}, Case{0.25f, {0.25f, 0, 0.5f}}, Case{0.5f, {0.5f, 0, 1}},
                       Case{1, {1, 0, 2}}, Case{-3, {1, 0, 2}}, Case{7, {1, 0, 2}}}) {
    SCOPED_TRACE(c.fraction);
    blend.SetFraction(c.fraction);
    EXPECT_NEAR(glm::distance(Origin(blend.RootMatrix(walker)), c.walkerAt), 0, 1e-5);
    EXPECT_NEAR(glm::distance(Origin(blend.RootMatrix(jumper)), Vec3{40, 0, 0}), 0, 1e-5);
    EXPECT_NEAR(glm::distance(Origin(blend.RootMatrix(newcomer)), Vec3{5, 0, 5}), 0, 1e-5);
  }
  // The turn is shared out too: half way, the walker faces 45 degrees round.
  blend.SetFraction(0.5f);
  const Vec3 facing = Vec3{blend.RootMatrix(walker) * Vec4{0, 0, 1, 0}};
  EXPECT_NEAR(facing.x, std::sin(glm::radians(45.f)), 1e-4);
  EXPECT_NEAR(facing.z, std::cos(glm::radians(45.f)), 1e-4);

  Scene other;
  GameObject& stranger = other.CreateObject("Walker");
  stranger.transform().SetLocalPosition({3, 0, 3});
  EXPECT_NEAR(glm::distance(Origin(blend.RootMatrix(stranger)), Vec3{3, 0, 3}), 0, 1e-5);
}

// A shipped worker walking a step per match frame: every part of its model is drawn at an
// in-between place when the screen shows a frame half way to the next.
using ShippedFrameBlend = testing::ShippedModelTest;

TEST_F(ShippedFrameBlend, AWalkingWorkersModelIsDrawnBetweenMatchFrames) {
  GameObject* worker = Model("worker");
  ASSERT_NE(worker, nullptr);
  GameObject& model = *worker;
  const MeshRenderer* body = model.GetComponentInChildren<MeshRenderer>();
  ASSERT_NE(body, nullptr);
  FrameBlend blend;
  PoseCache poses;
  poses.blend = &blend;
  auto drawnAt = [&] {
    poses.Clear();
    return Origin(poses.Of(body->gameObject()).world);
  };
  constexpr float kStep = 0.15f;  // metres a match frame: a brisk walk at 30 Hz
  blend.SetFraction(1);
  const Vec3 start = drawnAt();
  blend.Capture(*scene);
  model.transform().SetLocalPosition(model.transform().localPosition() + Vec3{kStep, 0, 0});
  const Vec3 end = drawnAt();
  ASSERT_NEAR(end.x - start.x, kStep, 1e-4);
  blend.SetFraction(0.5f);
  const Vec3 between = drawnAt();
  EXPECT_NEAR(between.x, start.x + kStep / 2, 1e-4);
  EXPECT_GT(between.x, start.x + 1e-3f);
  EXPECT_LT(between.x, end.x - 1e-3f);
}

}  // namespace
}  // namespace rts::client
