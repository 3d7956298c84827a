#include "client/input_feed.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace rts::client {
namespace {

constexpr float kHeight = 720;
constexpr float kDt = 1.f / 30;

class InputFeedTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  InputFeed feed;
};

TEST(KeyFromSdl, NamesTheKeysTheGameUses) {
  struct Case {
    int sdl;
    KeyCode key;
  };
  for (Case c : {Case{SDLK_a, KeyCode::A}, Case{SDLK_z, KeyCode::Z}, Case{SDLK_0, KeyCode::Alpha0},
                 Case{SDLK_9, KeyCode::Alpha9}, Case{SDLK_F12, KeyCode::F12},
                 Case{SDLK_SPACE, KeyCode::Space}, Case{SDLK_LSHIFT, KeyCode::LeftShift},
                 Case{SDLK_PAGEUP, KeyCode::PageUp}, Case{SDLK_LEFT, KeyCode::LeftArrow},
                 Case{SDLK_KP_0, KeyCode::Keypad0}, Case{SDLK_KP_9, KeyCode::Keypad9},
                 Case{SDLK_CAPSLOCK, KeyCode::None}})
    EXPECT_EQ(KeyFromSdl(c.sdl), c.key) << c.sdl;
}

TEST_F(InputFeedTest, PointerAndButtonsArriveInScreenPixelsFromTheBottom) {
  FrameInput in;
  in.pointer = {100, 20};  // near the top of the window
  in.primary = {true, true, false};
  feed.Feed(in, kHeight, kDt);
  EXPECT_EQ(Input::mousePosition(), (Vec3{100, 700, 0}));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  in.primary = {false, false, true};
  in.secondary = {true, true, false};
  feed.Feed(in, kHeight, kDt);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // A lifted finger leaves the pointer where it last was.
  FrameInput gone;
  gone.touch = true;
  gone.pointerPresent = false;
  gone.pointer = {5, 5};
  feed.Feed(gone, kHeight, kDt);
  EXPECT_EQ(Input::mousePosition(), (Vec3{100, 700, 0}));
}

TEST_F(InputFeedTest, KeysPressedAndReleasedBetweenFramesShowBoth) {
  FrameInput in;
  in.keysDown = {SDLK_LSHIFT, SDLK_1};
  in.keysUp = {SDLK_1};
  in.keysHeld = {SDLK_LSHIFT};
  feed.Feed(in, kHeight, kDt);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha1));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Alpha1));
  EXPECT_FALSE(Input::GetKey(KeyCode::Alpha1));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  FrameInput next;
  next.keysHeld = {SDLK_LSHIFT};
  feed.Feed(next, kHeight, kDt);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
}

TEST_F(InputFeedTest, PinchTurnsTheWheelAndTwoFingersPanWithTheMiddleButton) {
  FrameInput in;
  in.pointer = {640, 360};
  feed.Feed(in, kHeight, kDt);
  in.zoom = 0.2f;
  in.scroll = 1;
  feed.Feed(in, kHeight, kDt);
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 1 + 0.2f * kNotchesPerPinch);
  EXPECT_FALSE(Input::pointerIsTouch());

  FrameInput pan;
  pan.touch = true;
  pan.touchPanning = true;
  pan.pinchCentre = {300, 200};
  // The first frame only brings the pointer to the fingers: the jump there is no drag.
  feed.Feed(pan, kHeight, kDt);
  EXPECT_FALSE(Input::GetMouseButton(2));
  EXPECT_TRUE(Input::pointerIsTouch());
  pan.pinchCentre = {350, 220};  // fingers move right and down the screen
  feed.Feed(pan, kHeight, kDt);
  EXPECT_TRUE(Input::GetMouseButton(2));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2);
  FrameInput lifted;
  lifted.touch = true;
  lifted.pointerPresent = false;
  feed.Feed(lifted, kHeight, kDt);
  EXPECT_FALSE(Input::GetMouseButton(2));
  EXPECT_TRUE(Input::GetMouseButtonUp(2));
}

TEST_F(InputFeedTest, PointerOverEitherUiCounts) {
  FrameInput in;
  feed.Feed(in, kHeight, kDt);
  feed.SetOverUi(false, in);
  EXPECT_FALSE(Input::IsPointerOverUI());
  feed.SetOverUi(true, in);
  EXPECT_TRUE(Input::IsPointerOverUI());
  in.pointerOverUi = true;  // the client's own popup
  feed.SetOverUi(false, in);
  EXPECT_TRUE(Input::IsPointerOverUI());
}

}  // namespace
}  // namespace rts::client
