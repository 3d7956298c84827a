/*
 * Feeds whole player frames into a scene and checks what reaches the widgets, the game's Input and
 * the screen size. A PlayerFrame carries a pointer for the widgets, an input snapshot for the
 * game, choices made in pop-ups and an optional screen size, and FeedPlayerFrame applies them
 * together. The last test instead runs InputFrameBuilder beside the live Input calls and compares
 * the frames they yield. Input, Canvas and Screen hold static state, so the fixture resets it
 * around each test.
 */
#include "platform/player_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/camera.h"
#include "platform/ui/ui.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

constexpr float kDt = 1.0f / 30;

class PlayerInputTest : public testing::SceneFixture {
 protected:
  PlayerInputTest() {
    Input::Reset();
    Canvas::SetScreenSize({1280, 720});
  }
  ~PlayerInputTest() override {
    Input::Reset();
    Canvas::SetScreenSize({1280, 720});
    Screen::SetResolution(1280, 720);
  }
  /// A screen-space canvas with one widget of type W at (100, 100), 200 × 50 pixels.
  template <class W>
  W& MakeWidget(const char* name) {
    // The first widget creates the canvas and later ones share it. The scene owns it; the fixture
    // only keeps the pointer.
    if (!canvas) {
      canvas = &scene->CreateObject("Canvas");
      canvas->AddComponent<RectTransform>();
      canvas->AddComponent<Canvas>();
    }
    GameObject& o = scene->CreateObject(name, canvas);
    auto& r = o.AddComponent<RectTransform>();
    // With anchors and pivot at the corner, the position is the rectangle's corner: it covers x
    // 100 to 300 and y 100 to 150. Thus (150, 120) is inside and (600, 500) outside. A second
    // widget lands on the same spot.
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {200, 50};
    r.SetAnchoredPosition({100, 100});
    o.AddComponent<Image>();
    return o.AddComponent<W>();
  }
  // Sets the position twice because the two are read separately: pointer serves the widgets,
  // input.mousePosition the game. A default PlayerFrame, by contrast, stands for no pointer at
  // all.
  static PlayerFrame Pointer(Vec2 at, bool pressed) {
    PlayerFrame f;
    f.pointerPresent = true;
    f.pointer = at;
    f.pointerPressed = pressed;
    f.input.mousePosition = at;
    return f;
  }
  GameObject* canvas = nullptr;
};

TEST_F(PlayerInputTest, TheWidgetsSeeThePointerAndEitherUiHoldsItOffTheWorld) {
  auto& button = MakeWidget<Button>("Add");
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  scene->CreateObject("EventSystem").AddComponent<EventSystem>();

  FeedPlayerFrame(*scene, Pointer({150, 120}, true), kDt);
  EXPECT_TRUE(Input::IsPointerOverUI());  // the game's widget
  // A click takes two frames, a press and then a release over the same widget, so the count is
  // checked after the second.
  FeedPlayerFrame(*scene, Pointer({150, 120}, false), kDt);
  EXPECT_EQ(clicks, 1);
  FeedPlayerFrame(*scene, Pointer({600, 500}, false), kDt);
  EXPECT_FALSE(Input::IsPointerOverUI());
  EXPECT_EQ(Input::mousePosition(), (Vec3{600, 500, 0}));
  PlayerFrame popup = Pointer({600, 500}, false);
  // No widget lies under this point, so the true result can only come from the client's flag:
  // either source is enough.
  popup.input.pointerOverUI = true;  // the client's own pop-up
  FeedPlayerFrame(*scene, popup, kDt);
  EXPECT_TRUE(Input::IsPointerOverUI());
  // A lifted finger: no pointer for the widgets, and a press held before is dropped. The game's
  // pointer stays where the finger left it, over the widget, so the world still does not take it
  // (a building preview must not jump to the ground under the button let go of).
  FeedPlayerFrame(*scene, Pointer({150, 120}, true), kDt);
  FeedPlayerFrame(*scene, PlayerFrame{}, kDt);
  EXPECT_TRUE(Input::IsPointerOverUI());
  FeedPlayerFrame(*scene, Pointer({600, 500}, false), kDt);
  FeedPlayerFrame(*scene, PlayerFrame{}, kDt);
  EXPECT_FALSE(Input::IsPointerOverUI());
  // The pointer is back over the button and not pressed. Had the earlier press survived the lifted
  // finger, this frame would complete a second click.
  FeedPlayerFrame(*scene, Pointer({150, 120}, false), kDt);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PlayerInputTest, PopupChoicesReachLiveInteractableWidgetsOnly) {
  auto& maps = MakeWidget<Dropdown>("Maps");
  maps.AddOptions(std::vector<std::string>{"Valley", "Isles", "Ground"});
  auto& name = MakeWidget<InputField>("Name");
  auto& locked = MakeWidget<Dropdown>("Locked");
  locked.AddOptions(std::vector<std::string>{"a", "b"});
  locked.interactable = false;
  GameObject& gone = scene->CreateObject("Gone");
  // Read before the object is destroyed, to stand for a pop-up answer that arrives after its
  // widget has gone.
  const std::uint64_t goneId = gone.instanceId();
  scene->DestroyImmediate(gone);

  PlayerFrame f;
  // Select uses the index and Submit the text. The first two must land; the locked and the
  // vanished target must be passed over without logging an error.
  f.choices = {{UiChoice::Kind::Select, maps.gameObject().instanceId(), 2, {}},
               {UiChoice::Kind::Submit, name.gameObject().instanceId(), 0, "Crimson"},
               {UiChoice::Kind::Select, locked.gameObject().instanceId(), 1, {}},
               {UiChoice::Kind::Select, goneId, 1, {}}};
  FeedPlayerFrame(*scene, f, kDt);
  EXPECT_EQ(maps.value(), 2);
  EXPECT_EQ(name.text(), "Crimson");
  EXPECT_EQ(locked.value(), 0);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PlayerInputTest, TheScreenSizeOfAFrameIsTheGamesUntilAnotherFrameSaysOtherwise) {
  PlayerFrame portrait;
  portrait.screenSize = {720, 1280};
  // One frame must update both Canvas and Screen, or layout and game code would disagree about the
  // size.
  FeedPlayerFrame(*scene, portrait, kDt);
  EXPECT_EQ(Canvas::screenSize(), (Vec2{720, 1280}));
  EXPECT_EQ(Screen::width, 720);
  EXPECT_EQ(Screen::height, 1280);
  FeedPlayerFrame(*scene, PlayerFrame{}, kDt);  // an idle frame from a headless run
  EXPECT_EQ(Canvas::screenSize(), (Vec2{720, 1280}));
}

TEST_F(PlayerInputTest, ABuiltFrameIsWhatTheLiveFeedingCallsWouldHaveCaptured) {
  // The same events through the builder and through Input's own feeding calls, frame by frame.
  struct Event {
    enum { Key, Button, Move, Scroll, OverUi, Touch } kind;
    int code = 0;  ///< key code or button
    bool on = false;
    Vec2 at{0, 0};
    float notches = 0;
  };
  using E = Event;
  const std::vector<std::vector<Event>> frames = {
      {{E::Key, static_cast<int>(KeyCode::LeftShift), true},
       {E::Key, static_cast<int>(KeyCode::Alpha1), true},
       {E::Key, static_cast<int>(KeyCode::Alpha1), false},
       {E::Button, 0, true},
       {E::Move, 0, false, {5, 6}}},
      // Shift still held (no second press), the button released and pressed again, two wheels.
      {{E::Key, static_cast<int>(KeyCode::LeftShift), true},
       {E::Button, 0, false},
       {E::Button, 0, true},
       {E::Scroll, 0, false, {}, 2},
       {E::Scroll, 0, false, {}, -0.5f}},
      {{E::Key, static_cast<int>(KeyCode::LeftShift), false},
       {E::Key, static_cast<int>(KeyCode::W), true},
       {E::Touch, 0, true},
       {E::OverUi, 0, true},
       {E::Button, 9, true},  // not a button the game has
       {E::Key, static_cast<int>(KeyCode::None), true}},
      {},
  };
  // Lives across all the frames, because keys and buttons held in one must still be held in the
  // next. Begin starts a new frame without forgetting them.
  InputFrameBuilder builder;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    builder.Begin();
    Input::BeginFrame(kDt);
    for (const Event& e : frames[i]) {
      // Both sides get the same event in the same order. Input was reset by the fixture, so they
      // also start out equal.
      switch (e.kind) {
        case Event::Key:
          builder.SetKey(static_cast<KeyCode>(e.code), e.on);
          Input::SetKey(static_cast<KeyCode>(e.code), e.on);
          break;
        case Event::Button:
          builder.SetMouseButton(e.code, e.on);
          Input::SetMouseButton(e.code, e.on);
          break;
        case Event::Move:
          builder.SetMousePosition(e.at);
          Input::SetMousePosition(e.at);
          break;
        case Event::Scroll:
          builder.AddScroll(e.notches);
          Input::AddScroll(e.notches);
          break;
        case Event::OverUi:
          builder.SetPointerOverUI(e.on);
          Input::SetPointerOverUI(e.on);
          break;
        case Event::Touch:
          builder.SetPointerIsTouch(e.on);
          Input::SetPointerIsTouch(e.on);
          break;
      }
    }
    // Compared after each frame, not just at the end, so a press or release that lasts a single
    // frame cannot slip by. The empty last frame shows what remains without new events.
    EXPECT_EQ(builder.frame(), Input::CaptureFrame()) << "frame " << i;
  }
  // Checks a fixed answer, as the two sides could agree and both be wrong. Shift and Alpha1 were
  // released and None is no key to hold, which leaves W from the frame before.
  EXPECT_EQ(builder.frame().keysHeld, std::vector<KeyCode>{KeyCode::W});
}

}  // namespace
}  // namespace rts
