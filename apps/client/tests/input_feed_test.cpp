/*
 * Checks the step that turns the client's raw frame input into the frame the game plays from.
 * Build flips the pointer to a bottom-left origin, translates SDL keys, and turns pinches and
 * two-finger pans into wheel and middle button. The feed remembers the pointer between calls, so
 * the order of frames matters within a test. Most tests then pass the result to the global Input
 * state and read it back as game code would; the last two look at the built frame directly.
 */
#include "client/input_feed.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/scene.h"
#include "platform/ui/ui.h"

namespace rts::client {
namespace {

constexpr float kHeight = 720;
constexpr float kDt = 1.f / 30;

class InputFeedTest : public ::testing::Test {
 protected:
  // Input is static and outlives a test, so it is cleared on both sides: held buttons or an old
  // pointer would otherwise leak into the next test.
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  /// The frame as the game gets it: built by the client, fed into the input state.
  PlayerFrame Feed(const FrameInput& in) {
    PlayerFrame f = feed.Build(in, {1280, kHeight});
    // Down and up edges and axis deltas belong to the latest BeginFrame, so each Feed replaces
    // those of the one before.
    Input::BeginFrame(f.input, kDt);
    return f;
  }
  InputFeed feed;
};

TEST(KeyFromSdl, NamesTheKeysTheGameUses) {
  struct Case {
    int sdl;
    KeyCode key;
  };
  // The first and last key of the letter, digit and keypad runs are tried, where a range mapping
  // would be off by one. Caps Lock stands for keys without a mapping, which give None.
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
  Feed(in);
  // y is measured from the bottom: 720 - 20 = 700.
  EXPECT_EQ(Input::mousePosition(), (Vec3{100, 700, 0}));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  in.primary = {false, false, true};
  in.secondary = {true, true, false};
  Feed(in);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // A lifted finger leaves the pointer where it last was.
  FrameInput gone;
  gone.touch = true;
  gone.pointerPresent = false;
  // A position that must be ignored, because pointerPresent is false; taking it would give (5,
  // 715).
  gone.pointer = {5, 5};
  Feed(gone);
  EXPECT_EQ(Input::mousePosition(), (Vec3{100, 700, 0}));
}

TEST_F(InputFeedTest, KeysPressedAndReleasedBetweenFramesShowBoth) {
  FrameInput in;
  // The 1 key goes down and up within one frame, so it is in both edge lists but not among the
  // held keys. Shift goes down and stays held.
  in.keysDown = {SDLK_LSHIFT, SDLK_1};
  in.keysUp = {SDLK_1};
  in.keysHeld = {SDLK_LSHIFT};
  Feed(in);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha1));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Alpha1));
  EXPECT_FALSE(Input::GetKey(KeyCode::Alpha1));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  FrameInput next;
  next.keysHeld = {SDLK_LSHIFT};
  Feed(next);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
}

TEST_F(InputFeedTest, PinchTurnsTheWheelAndTwoFingersPanWithTheMiddleButton) {
  FrameInput in;
  in.pointer = {640, 360};
  Feed(in);
  in.zoom = 0.2f;
  in.scroll = 1;
  Feed(in);
  // The wheel and the pinch add up in one value: one notch from the wheel plus 0.2 times the
  // notches a full unit of pinch is worth.
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 1 + 0.2f * kNotchesPerPinch);
  EXPECT_FALSE(Input::pointerIsTouch());

  FrameInput pan;
  pan.touch = true;
  pan.touchPanning = true;
  pan.pinchCentre = {300, 200};
  // The first frame only brings the pointer to the fingers: the jump there is no drag.
  Feed(pan);
  EXPECT_FALSE(Input::GetMouseButton(2));
  EXPECT_TRUE(Input::pointerIsTouch());
  pan.pinchCentre = {350, 220};  // fingers move right and down the screen
  Feed(pan);
  EXPECT_TRUE(Input::GetMouseButton(2));
  // Axes are a tenth of the pixels moved: 50 to the right gives 5. The 20 pixels down the screen
  // turn negative once y counts from the bottom, giving -2.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2);
  FrameInput lifted;
  lifted.touch = true;
  lifted.pointerPresent = false;
  // With the fingers gone the feed itself has to release the middle button it was holding, or the
  // camera would stay in a drag.
  Feed(lifted);
  EXPECT_FALSE(Input::GetMouseButton(2));
  EXPECT_TRUE(Input::GetMouseButtonUp(2));
}

TEST_F(InputFeedTest, TheWidgetsGetThePointerTheClientsUiFlagAndThePopupChoices) {
  Scene scene;
  scene.MakeActive();
  GameObject& menu = scene.CreateObject("Menu");
  auto& dropdown = menu.AddComponent<Dropdown>();
  GameObject& gone = scene.CreateObject("Gone");
  auto& field = gone.AddComponent<InputField>();
  // The actions are made while both widgets exist, and the field's object is destroyed afterwards.
  // This is the case of a choice made in a pop-up whose widget disappears before the frame is
  // built.
  const std::vector<UiAction> actions = {{UiAction::Select, Ref<Selectable>(&dropdown), 2, {}},
                                         {UiAction::Submit, Ref<Selectable>(&field), 0, "12"}};
  scene.DestroyImmediate(gone);

  FrameInput in;
  in.pointer = {100, 20};
  in.primary = {true, true, false};
  in.pointerOverUi = true;  // over one of the client's own pop-ups
  const PlayerFrame f = feed.Build(in, {1280, kHeight}, actions);
  EXPECT_EQ(f.screenSize, (Vec2{1280, kHeight}));
  EXPECT_TRUE(f.pointerPresent);
  EXPECT_EQ(f.pointer, (Vec2{100, 700}));
  EXPECT_TRUE(f.pointerPressed);
  EXPECT_TRUE(f.input.pointerOverUI);
  // The choice for a widget destroyed meanwhile is dropped; the other names its object.
  ASSERT_EQ(f.choices.size(), 1u);
  EXPECT_EQ(f.choices[0].kind, UiChoice::Kind::Select);
  // A choice carries the instance id of the widget's object, not a pointer, so the frame holds no
  // reference into the scene.
  EXPECT_EQ(f.choices[0].widget, menu.instanceId());
  EXPECT_EQ(f.choices[0].index, 2);

  FrameInput lifted;
  lifted.touch = true;
  lifted.pointerPresent = false;
  // No actions are passed this time, so the earlier choice must not come back, and the flag for
  // being over the UI must not linger either.
  const PlayerFrame g = feed.Build(lifted, {1280, kHeight});
  EXPECT_FALSE(g.pointerPresent);
  EXPECT_FALSE(g.input.pointerOverUI);
  EXPECT_TRUE(g.choices.empty());
}

TEST_F(InputFeedTest, AResumedMatchKeepsTheSavedPointerUntilThePlayerUsesOne) {
  PlayerFrame last;  // a finger lifted at (300, 500)
  // Saved positions already count from the bottom, so this one is kept as it is and not flipped
  // again.
  last.input.mousePosition = {300, 500};
  last.input.touch = true;
  feed.ContinueFrom(last);
  FrameInput systemMouse;  // where the new process finds the mouse
  systemMouse.pointer = {640, 360};
  // Two frames, because the first has no earlier mouse position to compare with and the second
  // sees one that has not moved. Neither counts as the player using the mouse, so the saved touch
  // pointer stays.
  for (int i = 0; i < 2; ++i) {
    const PlayerFrame f = feed.Build(systemMouse, {1280, kHeight});
    EXPECT_FALSE(f.pointerPresent);
    EXPECT_TRUE(f.input.touch);
    EXPECT_EQ(f.input.mousePosition, (Vec2{300, 500}));
  }
  FrameInput moved = systemMouse;
  // Ten pixels of movement are enough for the mouse to take over from the saved finger. Its y
  // stays 360 after the flip, being half of 720.
  moved.pointer = {650, 360};
  const PlayerFrame f = feed.Build(moved, {1280, kHeight});
  EXPECT_TRUE(f.pointerPresent);
  EXPECT_FALSE(f.input.touch);
  EXPECT_EQ(f.input.mousePosition, (Vec2{650, 360}));
}

}  // namespace
}  // namespace rts::client
