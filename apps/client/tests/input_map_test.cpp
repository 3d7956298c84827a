#include "client/input_map.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace rts::client {
namespace {

struct Frames {
  InputMapper& in;
  /// The next n frames' inputs.
  std::vector<FrameInput> Take(int n) {
    std::vector<FrameInput> out;
    for (int i = 0; i < n; ++i) out.push_back(in.NextFrame());
    return out;
  }
};

TEST(InputMapper, TapIsAPrimaryClickSpreadOverTwoFrames) {
  InputMapper in;
  in.FingerDown(1, {100, 200}, 0.0, PointerTarget::World);
  in.FingerMove(1, {104, 203}, 0.05);  // within the slop
  in.FingerUp(1, {104, 203}, 0.1);
  auto f = Frames{in}.Take(3);
  EXPECT_TRUE(f[0].primary.down);
  EXPECT_TRUE(f[0].primary.held);
  EXPECT_FALSE(f[0].primary.up);
  EXPECT_EQ(f[0].pointer, (Vec2{100, 200}));
  EXPECT_TRUE(f[1].primary.up);
  EXPECT_FALSE(f[1].primary.held);
  EXPECT_EQ(f[1].pointer, (Vec2{100, 200}));
  EXPECT_FALSE(f[2].primary.down || f[2].primary.held || f[2].primary.up);
  for (auto& x : f) EXPECT_FALSE(x.secondary.down || x.secondary.up);
}

TEST(InputMapper, OneFingerDragHoldsTheMiddleButtonFromTheStartPoint) {
  InputMapper in;
  in.FingerDown(1, {100, 100}, 0.0, PointerTarget::World);
  in.FingerMove(1, {130, 100}, 0.1);
  const FrameInput first = in.NextFrame();
  EXPECT_TRUE(first.middle.down);
  EXPECT_FALSE(first.primary.down);
  // The press is shown where the finger landed, so the pan holds the ground there.
  EXPECT_EQ(first.pointer, (Vec2{100, 100}));
  in.FingerMove(1, {200, 180}, 0.2);
  const FrameInput middle = in.NextFrame();
  EXPECT_TRUE(middle.middle.held);
  EXPECT_EQ(middle.pointer, (Vec2{200, 180}));
  // Waiting past the long-press time mid-drag changes nothing.
  in.Update(3.0);
  in.FingerUp(1, {210, 190}, 3.0);
  const FrameInput last = in.NextFrame();
  EXPECT_TRUE(last.middle.up);
  EXPECT_EQ(last.pointer, (Vec2{210, 190}));
  EXPECT_FALSE(last.secondary.down || last.primary.down);
}

TEST(InputMapper, LongPressLiftedIsASecondaryClickAndNoPrimary) {
  InputMapper in;
  in.FingerDown(7, {50, 60}, 1.0, PointerTarget::World);
  in.Update(1.3);
  in.FingerMove(7, {53, 62}, 1.4);  // drift within the slop
  in.Update(1.6);
  // Nothing yet: a long press may still become the box.
  EXPECT_FALSE(in.NextFrame().secondary.down);
  in.FingerUp(7, {53, 62}, 1.7);
  const FrameInput press = in.NextFrame();
  EXPECT_TRUE(press.secondary.down);
  EXPECT_EQ(press.pointer, (Vec2{50, 60}));
  EXPECT_TRUE(in.NextFrame().secondary.up);
  for (const FrameInput& f : Frames{in}.Take(2)) EXPECT_FALSE(f.primary.down || f.primary.held);
}

TEST(InputMapper, LongPressThenDragIsTheBoxWithThePrimaryButton) {
  InputMapper in;
  in.FingerDown(3, {50, 60}, 0.0, PointerTarget::World);
  in.Update(0.6);
  in.FingerMove(3, {200, 220}, 0.7);
  const FrameInput press = in.NextFrame();
  EXPECT_TRUE(press.primary.down);
  EXPECT_EQ(press.pointer, (Vec2{50, 60}));
  in.FingerUp(3, {250, 260}, 0.9);
  const FrameInput release = in.NextFrame();
  EXPECT_TRUE(release.primary.up);
  EXPECT_EQ(release.pointer, (Vec2{250, 260}));
  EXPECT_FALSE(press.secondary.down || release.secondary.down || release.middle.down);
}

TEST(InputMapper, ATapIsWhatTheWorldSaysIsUnderIt) {
  struct Case {
    TapAction action;
    bool primary, secondary;
  };
  for (const Case c : {Case{TapAction::Primary, true, false}, Case{TapAction::Secondary, false, true},
                       Case{TapAction::None, false, false}}) {
    InputMapper in;
    Vec2 asked{0, 0};
    in.tapAction = [&](Vec2 p) {
      asked = p;
      return c.action;
    };
    in.FingerDown(1, {40, 50}, 0.0, PointerTarget::World);
    in.FingerUp(1, {44, 52}, 0.1);
    EXPECT_EQ(asked, (Vec2{40, 50}));
    bool primary = false, secondary = false;
    for (const FrameInput& f : Frames{in}.Take(3)) {
      primary = primary || f.primary.down;
      secondary = secondary || f.secondary.down;
    }
    EXPECT_EQ(primary, c.primary);
    EXPECT_EQ(secondary, c.secondary);
  }
}

TEST(InputMapper, AFingerOnTheWorldPointsThereWhileItIsDownEvenForATapThatClicksNothing) {
  // A building preview follows the pointer: a tap that only moves it must still move it.
  InputMapper in;
  in.tapAction = [](Vec2) { return TapAction::None; };
  in.MouseMove({5, 5});
  in.FingerDown(1, {300, 120}, 0.0, PointerTarget::World);
  const FrameInput pressed = in.NextFrame();
  EXPECT_TRUE(pressed.pointerPresent);
  EXPECT_EQ(pressed.pointer, (Vec2{300, 120}));
  in.FingerUp(1, {300, 120}, 0.1);
  const FrameInput lifted = in.NextFrame();
  EXPECT_FALSE(lifted.primary.down || lifted.secondary.down);
}

TEST(InputMapper, MinimapTouchesAreClicksOverTheUiAndNeverGestures) {
  InputMapper in;
  // A drag that starts on the minimap pans nothing and draws no box.
  in.FingerDown(1, {1100, 100}, 0.0, PointerTarget::Minimap);
  in.FingerMove(1, {900, 300}, 0.1);
  in.FingerUp(1, {900, 300}, 0.2);
  FrameInput tap = in.NextFrame();
  EXPECT_TRUE(tap.primary.down);
  EXPECT_TRUE(tap.pointerOverUi);
  EXPECT_EQ(tap.pointer, (Vec2{1100, 100}));
  EXPECT_FALSE(tap.middle.down);
  in.NextFrame();
  // Held: the secondary click there (the selection is sent to that point).
  in.FingerDown(2, {1100, 100}, 1.0, PointerTarget::Minimap);
  in.FingerUp(2, {1100, 100}, 1.8);
  const FrameInput order = in.NextFrame();
  EXPECT_TRUE(order.secondary.down);
  EXPECT_TRUE(order.pointerOverUi);
  EXPECT_FALSE(order.primary.down);
}

TEST(InputMapper, KeyTapsAreHeldForExactlyOneFrame) {
  InputMapper in;
  in.KeyTap(SDLK_ESCAPE);
  in.KeyTap(SDLK_1);
  const FrameInput down = in.NextFrame();
  EXPECT_TRUE(down.KeyDown(SDLK_ESCAPE) && down.KeyDown(SDLK_1));
  EXPECT_TRUE(down.KeyHeld(SDLK_1));
  const FrameInput up = in.NextFrame();
  EXPECT_FALSE(up.KeyHeld(SDLK_1));
  EXPECT_EQ(up.keysUp, (std::vector<int>{SDLK_ESCAPE, SDLK_1}));
}

TEST(InputMapper, ReportsHowFarALongPressHasGot) {
  InputMapper in;
  InputMapper::PressProgress p;
  EXPECT_FALSE(in.LongPressProgress(0, p));
  in.FingerDown(1, {40, 50}, 2.0, PointerTarget::World);
  ASSERT_TRUE(in.LongPressProgress(2.25, p));
  EXPECT_EQ(p.position, (Vec2{40, 50}));
  EXPECT_FLOAT_EQ(p.fraction, 0.5f);
  in.FingerMove(1, {90, 50}, 2.3);  // a drag is no press
  EXPECT_FALSE(in.LongPressProgress(2.3, p));
}

TEST(InputMapper, LiftingLateStillCountsAsLongPressWithoutATimerTick) {
  InputMapper in;
  in.FingerDown(1, {5, 5}, 0.0, PointerTarget::World);
  in.FingerUp(1, {5, 5}, 0.8);  // no Update in between (a stalled frame)
  const FrameInput f = in.NextFrame();
  EXPECT_TRUE(f.secondary.down);
  EXPECT_FALSE(f.primary.down);
}

TEST(InputMapper, TwoFingersPanAndPinchWithoutClicking) {
  InputMapper in;
  in.FingerDown(1, {100, 100}, 0.0, PointerTarget::World);
  in.FingerDown(2, {200, 100}, 0.02, PointerTarget::World);
  EXPECT_TRUE(in.NextFrame().touchPanning);
  in.FingerMove(1, {110, 120}, 0.1);
  in.FingerMove(2, {210, 120}, 0.1);
  FrameInput f = in.NextFrame();
  EXPECT_FLOAT_EQ(f.pan.x, 10);
  EXPECT_FLOAT_EQ(f.pan.y, 20);
  EXPECT_NEAR(f.zoom, 0, 1e-6);
  // Spread from 100 to 200 pixels: zoom in by ln 2, centre unchanged.
  in.FingerMove(1, {60, 120}, 0.2);
  in.FingerMove(2, {260, 120}, 0.2);
  f = in.NextFrame();
  EXPECT_NEAR(f.zoom, std::log(2.f), 1e-5);
  EXPECT_NEAR(glm::length(f.pan), 0, 1e-4);
  in.Update(5.0);
  in.FingerUp(1, {60, 120}, 5.0);
  in.FingerUp(2, {260, 120}, 5.0);
  for (const FrameInput& x : Frames{in}.Take(3)) {
    EXPECT_FALSE(x.primary.down || x.primary.up || x.secondary.down);
    EXPECT_FALSE(x.touchPanning);
  }
}

TEST(InputMapper, TouchOnTheClientsUiGivesTheGameNothing) {
  InputMapper in;
  in.FingerDown(1, {10, 10}, 0.0, PointerTarget::ClientUi);
  in.FingerMove(1, {200, 10}, 0.1);
  in.Update(2.0);
  in.FingerUp(1, {200, 10}, 2.0);
  // A second finger that lands while the UI touch is still down is ignored as well.
  for (const FrameInput& f : Frames{in}.Take(3)) {
    EXPECT_FALSE(f.primary.down || f.primary.held || f.secondary.down);
  }
  in.FingerDown(2, {10, 10}, 3.0, PointerTarget::World);  // all up: the next touch is the game's
  in.FingerUp(2, {10, 10}, 3.1);
  EXPECT_TRUE(in.NextFrame().primary.down);
}

// A finger on one of the game's buttons presses at once and never turns into a long press, a
// box or a pan, so the widget gets its press and release and nothing else happens.
TEST(InputMapper, TouchOnTheGamesWidgetsIsAPlainPress) {
  InputMapper in;
  in.FingerDown(1, {30, 40}, 0.0, PointerTarget::GameUi);
  FrameInput f = in.NextFrame();
  EXPECT_TRUE(f.primary.down);
  EXPECT_TRUE(f.touch);
  EXPECT_TRUE(f.pointerPresent);
  EXPECT_EQ(f.pointer, (Vec2{30, 40}));
  in.FingerDown(2, {300, 40}, 0.1, PointerTarget::World);
  in.FingerMove(1, {90, 40}, 0.2);
  in.Update(2.0);
  f = in.NextFrame();
  EXPECT_TRUE(f.primary.held);
  EXPECT_FALSE(f.secondary.down);
  EXPECT_FALSE(f.touchPanning);
  EXPECT_EQ(f.pointer, (Vec2{90, 40}));
  in.FingerUp(2, {300, 40}, 2.0);
  in.FingerUp(1, {90, 40}, 2.1);
  f = in.NextFrame();
  EXPECT_TRUE(f.primary.up);
  EXPECT_TRUE(f.pointerPresent);  // the release frame still has the finger's point
  EXPECT_FALSE(in.NextFrame().pointerPresent);
}

// A phone has no mouse: until one moves or clicks there is no pointer, not one resting at the
// window's corner (where the view's edge scrolling would carry the camera off). A mouse that
// shows up is there from then on, between its clicks too.
TEST(InputMapper, NoPointerUntilAMouseShowsUp) {
  struct Case {
    const char* what;
    void (*first)(InputMapper&);
  };
  const Case cases[] = {
      {"a move", [](InputMapper& in) { in.MouseMove({50, 60}); }},
      {"a click", [](InputMapper& in) {
         in.MouseButton(PointerButton::Primary, true, {50, 60}, PointerTarget::World);
         in.MouseButton(PointerButton::Primary, false, {50, 60}, PointerTarget::World);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputMapper in;
    EXPECT_FALSE(in.NextFrame().pointerPresent);
    c.first(in);
    auto f = Frames{in}.Take(4);
    for (const FrameInput& x : f) {
      EXPECT_TRUE(x.pointerPresent);
      EXPECT_FALSE(x.touch);
      EXPECT_EQ(x.pointer, (Vec2{50, 60}));
    }
  }
  // A finger alone leaves no pointer behind once its release has been handed out.
  InputMapper in;
  in.FingerDown(1, {10, 20}, 0.0, PointerTarget::World);
  in.FingerUp(1, {10, 20}, 0.1);
  auto f = Frames{in}.Take(3);
  EXPECT_TRUE(f[0].pointerPresent);
  EXPECT_FALSE(f[2].pointerPresent);
}

TEST(InputMapper, MouseButtonsKeepOrderAndOneChangePerFrame) {
  InputMapper in;
  in.MouseButton(PointerButton::Primary, true, {1, 1}, PointerTarget::World);
  in.MouseButton(PointerButton::Secondary, true, {1, 1}, PointerTarget::GameUi);
  in.MouseButton(PointerButton::Primary, false, {2, 2}, PointerTarget::World);
  in.MouseButton(PointerButton::Secondary, false, {2, 2}, PointerTarget::ClientUi);
  auto f = Frames{in}.Take(3);
  EXPECT_TRUE(f[0].primary.down);
  EXPECT_TRUE(f[0].secondary.down);
  EXPECT_FALSE(f[0].pointerOverUi);
  EXPECT_TRUE(f[1].primary.up);
  EXPECT_TRUE(f[1].secondary.up);
  EXPECT_TRUE(f[1].pointerOverUi);
  EXPECT_FALSE(f[2].primary.held || f[2].secondary.held);
  for (auto& x : f) EXPECT_FALSE(x.touch);
}

TEST(InputMapper, MousePressOnTheClientsUiIsDropped) {
  InputMapper in;
  in.MouseButton(PointerButton::Primary, true, {5, 5}, PointerTarget::ClientUi);
  in.MouseButton(PointerButton::Primary, false, {5, 5}, PointerTarget::ClientUi);
  for (const FrameInput& f : Frames{in}.Take(2))
    EXPECT_FALSE(f.primary.down || f.primary.up || f.primary.held);
}

TEST(InputMapper, DeltasWheelAndKeysAreConsumedByTheFrameThatSeesThem) {
  InputMapper in;
  in.MouseMove({10, 10});
  in.NextFrame();
  in.MouseMove({15, 30});
  in.MouseWheel(1.5f);
  in.Key(SDLK_a, true);
  in.Key(SDLK_a, true, true);  // auto-repeat is not a new press
  FrameInput f = in.NextFrame();
  EXPECT_EQ(f.pointerDelta, (Vec2{5, 20}));
  EXPECT_FLOAT_EQ(f.scroll, 1.5f);
  EXPECT_EQ(f.keysDown, std::vector<int>{SDLK_a});
  EXPECT_TRUE(f.KeyHeld(SDLK_a));
  f = in.NextFrame();
  EXPECT_EQ(f.pointerDelta, (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(f.scroll, 0);
  EXPECT_TRUE(f.keysDown.empty());
  EXPECT_TRUE(f.KeyHeld(SDLK_a));
  in.Key(SDLK_a, false);
  f = in.NextFrame();
  EXPECT_EQ(f.keysUp, std::vector<int>{SDLK_a});
  EXPECT_FALSE(f.KeyHeld(SDLK_a));
}

TEST(InputMapper, MiddleDragPans) {
  InputMapper in;
  in.MouseMove({100, 100});
  in.MouseButton(PointerButton::Middle, true, {100, 100}, PointerTarget::World);
  in.MouseMove({90, 130});
  const FrameInput f = in.NextFrame();
  EXPECT_EQ(f.pan, (Vec2{-10, 30}));
}

}  // namespace
}  // namespace rts::client
