/*
 * Exercises the static input state the way a frame loop drives it: BeginFrame opens a frame,
 * setters feed in raw events, and queries then read the result. Held state carries over from frame
 * to frame, while down and up edges, pointer motion and scroll last only until the next
 * BeginFrame, so the order of these calls decides what each expectation sees. The last test closes
 * the loop by capturing a frame and feeding it back through the other BeginFrame overload.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace rts {
namespace {

class InputTest : public ::testing::Test {
 protected:
  // Input is static and outlives each fixture, so it is reset on both sides of a test; otherwise
  // held keys or axis values would leak into the next one.
  InputTest() { Input::Reset(); }
  ~InputTest() override { Input::Reset(); }
  static constexpr float kDt = 1.0f / 30.0f;
};

TEST_F(InputTest, KeysAndButtonsReportDownHeldAndUpPerFrame) {
  Input::BeginFrame(kDt);
  Input::SetKey(KeyCode::LeftShift, true);
  Input::SetMouseButton(1, true);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::anyKeyDown());
  Input::BeginFrame(kDt);  // still held: no longer "down"
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::anyKeyDown());
  EXPECT_TRUE(Input::anyKey());
  Input::BeginFrame(kDt);
  Input::SetKey(KeyCode::LeftShift, false);
  Input::SetMouseButton(1, false);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftShift));
  EXPECT_FALSE(Input::GetKey(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  // A tap within one frame is both down and up.
  Input::BeginFrame(kDt);
  Input::SetMouseButton(0, true);
  Input::SetMouseButton(0, false);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // Out-of-range buttons and keys read as released.
  EXPECT_FALSE(Input::GetMouseButton(9));
  EXPECT_FALSE(Input::GetKey(KeyCode::Count));
}

TEST_F(InputTest, KeyboardAxesRampTowardsTheHeldDirectionAndSnapOnReversal) {
  Input::BeginFrame(kDt);
  Input::SetKey(KeyCode::D, true);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  // The axis moves 3 units per second, so one frame of 1/30 s takes it from 0 to 0.1.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 3 * kDt, 1e-6);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 3 * kDt, 1e-6);  // once per frame
  // Twenty frames at 0.1 each would add 2, so this also shows the value stopping at 1.
  for (int i = 0; i < 20; ++i) Input::BeginFrame(kDt);       // frames nobody read still count
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);
  Input::BeginFrame(kDt);
  Input::SetKey(KeyCode::D, false);
  Input::SetKey(KeyCode::LeftArrow, true);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1);
  // The reversal drops the 1 to 0 before the frame's step is applied, giving -0.1; ramping down
  // from 1 would give 0.9.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -3 * kDt, 1e-6);  // from 0, not from 1
  Input::BeginFrame(kDt);
  Input::SetKey(KeyCode::LeftArrow, false);
  Input::SetKey(KeyCode::W, true);
  Input::SetKey(KeyCode::S, true);  // both ways: no way
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0);
  // With no horizontal key held, the same 0.1 step brings -0.1 back to 0.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -3 * kDt + 3 * kDt, 1e-6);  // back to rest
}

TEST_F(InputTest, PointerAxesAreThisFramesMotionAndScroll) {
  Input::BeginFrame(kDt);
  Input::SetMousePosition({100, 200});
  Input::BeginFrame(kDt);
  Input::SetMousePosition({130, 180});
  Input::AddScroll(2);
  // Axis values are a tenth of the raw input: 130 - 100 = 30 reads as 3, 180 - 200 = -20 as -2,
  // and a scroll of 2 as 0.2. The position and scroll delta checked below are unscaled.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  EXPECT_EQ(Input::mousePosition(), Vec3(130, 180, 0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 2));
  Input::BeginFrame(kDt);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
  Input::SetPointerOverUI(true);
  EXPECT_TRUE(Input::IsPointerOverUI());
}

TEST_F(InputTest, AnUnknownAxisReadsZeroAndIsReportedOnce) {
  LogCapture log;
  EXPECT_FLOAT_EQ(Input::GetAxis("Jump"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Jump"), 0);
  // Both getters hit the unknown name, yet the log holds exactly one entry, so they share the
  // once-only report.
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"[Input]: Input axis 'Jump' is not set up."});
}

TEST_F(InputTest, ACapturedFrameReplaysToTheSameState) {
  Input::BeginFrame(kDt);
  Input::SetMousePosition({10, 20});
  Input::SetKey(KeyCode::Alpha3, true);
  Input::SetKey(KeyCode::Space, true);
  Input::SetKey(KeyCode::Space, false);
  Input::SetMouseButton(0, true);
  Input::AddScroll(-1);
  Input::SetPointerOverUI(true);
  InputFrame recorded = Input::CaptureFrame();
  EXPECT_EQ(recorded.keysHeld, std::vector<KeyCode>{KeyCode::Alpha3});
  // The comparison is order-sensitive: Space comes first although Alpha3 was pressed first, so the
  // list does not follow press order.
  EXPECT_EQ(recorded.keysPressed, (std::vector<KeyCode>{KeyCode::Space, KeyCode::Alpha3}));
  EXPECT_EQ(recorded.keysReleased, std::vector<KeyCode>{KeyCode::Space});
  float h = Input::GetAxis("Horizontal");
  // Wiping the state first means whatever is read below can only have come from the recorded
  // frame.
  Input::Reset();
  Input::BeginFrame(recorded, kDt);
  EXPECT_EQ(Input::CaptureFrame(), recorded);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), h);
}

}  // namespace
}  // namespace rts
