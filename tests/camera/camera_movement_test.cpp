// Camera movement: the ground-held pan, limits, zoom limits and the screen's shape, following,
// the minimap and the start view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "selection/selection_fixture.h"

namespace rts {
namespace {

class CameraMovementTest : public testing::SelectionFixture {
 protected:
  void SetUp() override {
    // The rig is made before the match, as a map lists it, so the match's start view uses it.
    GameObject& rig = scene->CreateObject("Camera Rig");
    rigCamera = &rig.AddComponent<Camera>();
    rig.SetTag("MainCamera");
    movement = &rig.AddComponent<CameraMovement>();
    movement->MainCamera = rigCamera;
    movement->CameraHeight = 30;
    movement->MvtSpeed = 20;
    movement->OffsetX = movement->OffsetZ = -20;
    GameObject& mini = scene->CreateObject("Minimap Camera");
    mini.transform().SetPosition(Vec3(0, 60, 0));
    mini.transform().SetRotation(EulerDegrees(Vec3(90, 0, 0)));
    minimap = &mini.AddComponent<Camera>();
    minimap->orthographic = true;
    minimap->orthographicSize = 40;
    minimap->depth = 1;
    movement->MinimapCam = minimap;
    SetUpMatch();
    // The fixture's top-down camera is not the match camera here.
    camera->gameObject().SetTag("");
    camera = rigCamera;
    Step();
  }
  Vec3 Pos() const { return movement->transform().position(); }
  /// The ground point under a screen point, through the match camera.
  Vec3 Ground(Vec2 screen) const {
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(rigCamera->ScreenPointToRay(Vec3(screen, 0)), hit));
    return hit.point;
  }

  Camera* rigCamera = nullptr;
  Camera* minimap = nullptr;
  CameraMovement* movement = nullptr;
};

TEST_F(CameraMovementTest, TheStartViewLooksAtThePlayersCapitalFromTheSetHeight) {
  EXPECT_NEAR(Pos().x, -30 - 20, 1e-3);
  EXPECT_NEAR(Pos().z, -30 - 20, 1e-3);
  EXPECT_NEAR(Pos().y, 30, 1e-3);
  EXPECT_NEAR(movement->MinimapCursorPos.x, -30, 1e-3);
}

TEST_F(CameraMovementTest, APanHoldsTheGroundUnderThePointerAtAnyFrameRate) {
  auto pan = [&](int frames, float dt) {
    const Vec3 start = Pos();
    const Vec2 from{600, 300}, to{700, 380};
    Input::BeginFrame(dt);
    Input::SetMousePosition(from);
    Input::SetMouseButton(2, true);
    Step(1, dt);
    const Vec3 grabbed = Ground(from);
    for (int i = 1; i <= frames; ++i) {
      Input::BeginFrame(dt);
      Input::SetMousePosition(from + (to - from) * (static_cast<float>(i) / frames));
      Step(1, dt);
    }
    Input::BeginFrame(dt);
    Input::SetMouseButton(2, false);
    Step(1, dt);
    const Vec3 under = Ground(to);
    EXPECT_NEAR(under.x, grabbed.x, 0.05f);
    EXPECT_NEAR(under.z, grabbed.z, 0.05f);
    const Vec3 moved = Pos() - start;
    movement->transform().SetPosition(start);
    return moved;
  };
  const Vec3 at30 = pan(4, 1.0f / 30);
  const Vec3 at60 = pan(8, 1.0f / 60);
  EXPECT_GT(glm::length(at30), 1);
  EXPECT_NEAR(at30.x, at60.x, 1e-3);
  EXPECT_NEAR(at30.z, at60.z, 1e-3);
  EXPECT_FLOAT_EQ(at30.y, 0);
}

TEST_F(CameraMovementTest, ALimitStopsOneAxisAndTheOtherKeepsMoving) {
  movement->ScreenLimit = true;
  movement->MinPos = {-60, -60};
  movement->MaxPos = {-48, 40};
  for (int i = 0; i < 60; ++i) Frame([] { Input::SetKey(KeyCode::W, true); });
  Frame([] { Input::SetKey(KeyCode::W, false); });
  EXPECT_FLOAT_EQ(Pos().x, -48);  // forward is north-east: x stops at its limit...
  EXPECT_GT(Pos().z, -30);        // ...z goes on
}

TEST_F(CameraMovementTest, TheFieldOfViewKeepsItsLimitsAndSpansTheShorterSide) {
  for (int i = 0; i < 200; ++i) Frame([] { Input::SetKey(KeyCode::PageUp, true); });
  Frame([] { Input::SetKey(KeyCode::PageUp, false); });
  EXPECT_GE(movement->FOV, 40);
  EXPECT_NEAR(movement->FOV, 40, 0.01f);
  for (int i = 0; i < 10; ++i) Frame([] { Input::AddScroll(-50); });
  EXPECT_FLOAT_EQ(movement->FOV, 60);
  Step(60);
  EXPECT_NEAR(rigCamera->fieldOfView, 60, 0.1f);  // landscape: the height is the shorter side
  // Portrait: the same 60 degrees across the width, so the vertical angle is wider.
  Screen::SetResolution(720, 1280);
  Step(60);
  const float across = glm::degrees(
      2 * std::atan(std::tan(glm::radians(rigCamera->fieldOfView) / 2) * rigCamera->aspect()));
  EXPECT_NEAR(across, 60, 0.2f);
}

TEST_F(CameraMovementTest, FollowingTakesOneSelectedUnitAndItsOwnKey) {
  Unit& a = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& b = SpawnUnit(*worker, {5, 0, 0}, 0);
  Step();
  selectionMgr->SelectUnit(a, false);
  selectionMgr->SelectUnit(b, true);
  Key(KeyCode::Space);
  EXPECT_FALSE(movement->UnitToFollow);
  selectionMgr->SelectUnit(a, false);
  const Vec3 before = Pos();
  Frame([] { Input::SetKey(KeyCode::Space, true); });
  // Holding the follow key is no pan, however the pointer moves.
  Frame([] { Input::SetMousePosition({900, 100}); });
  Frame([] { Input::SetKey(KeyCode::Space, false); });
  EXPECT_EQ(movement->UnitToFollow.get(), &a);
  EXPECT_NEAR(Pos().x, 0 - 20, 1e-3);  // looking at the unit, not panned
  EXPECT_NE(Pos().x, before.x);
}

TEST_F(CameraMovementTest, ScreenEdgesScrollAMouseButNeverAFinger) {
  movement->MoveOnScreenEdge = true;
  const Vec3 start = Pos();
  Frame([] {
    Input::SetPointerIsTouch(true);
    Input::SetMousePosition({2, 2});  // where a finger last lifted
  });
  Step(5);
  EXPECT_EQ(Pos(), start);
  Frame([] { Input::SetPointerIsTouch(false); });
  // The bottom-left corner: the camera's -x and -z at once, turned by its yaw into the world.
  const Vec3 way = glm::normalize(EulerDegrees(Vec3(0, 45, 0)) * Vec3(-1, 0, -1));
  const Vec3 moved = Pos() - start;
  EXPECT_GT(glm::length(moved), 0.1f);
  EXPECT_NEAR(glm::dot(glm::normalize(moved), way), 1, 1e-4);
}

TEST_F(CameraMovementTest, TheMinimapJumpsOnAPrimaryClickAndOrdersOnlyThePlayersUnits) {
  Unit& enemy = SpawnUnit(*worker, {20, 0, 20}, 1);
  Step();
  const Vec4 r = minimap->pixelRect();
  const Vec2 centre{r.x + r.z / 2, r.y + r.w / 2};  // the ground at (0, 0)
  Frame([&] {
    Input::SetMousePosition(centre);
    Input::SetMouseButton(0, true);
  });
  Frame([] { Input::SetMouseButton(0, false); });
  EXPECT_NEAR(Pos().x, -20, 0.2f);
  EXPECT_NEAR(Pos().z, -20, 0.2f);

  // A drag from the world let go over the minimap is no click on it.
  const Vec3 jumped = Pos();
  Frame([&] {
    Input::SetMousePosition({300, 300});
    Input::SetMouseButton(0, true);
  });
  Frame([&] { Input::SetMousePosition(centre + Vec2(20, 20)); });
  Frame([] { Input::SetMouseButton(0, false); });
  EXPECT_EQ(Pos(), jumped);

  selectionMgr->SelectUnit(enemy, false);
  const Vec3 goal = enemy.MovementComp->navAgent->destination();
  Frame([&] {
    Input::SetMousePosition(centre);
    Input::SetMouseButton(1, true);
  });
  Frame([] { Input::SetMouseButton(1, false); });
  EXPECT_EQ(enemy.MovementComp->navAgent->destination(), goal);

  // The player's own unit is sent there.
  Unit& mine = SpawnUnit(*worker, {-20, 0, -20}, 0);
  Step();
  selectionMgr->SelectUnit(mine, false);
  Frame([&] { Input::SetMouseButton(1, true); });
  Frame([] { Input::SetMouseButton(1, false); });
  const Vec3 sent = mine.MovementComp->navAgent->destination();
  EXPECT_NEAR(sent.x, 0, 1);
  EXPECT_NEAR(sent.z, 0, 1);
}

}  // namespace
}  // namespace rts
