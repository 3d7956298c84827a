#pragma once
// The client's main loop, apart from what it runs: a window, the renderer and the UI, input
// gathered per display frame and handed out per fixed game frame, and screenshots.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/frame_clock.h"
#include "client/imgui_layer.h"
#include "client/input_map.h"
#include "client/renderer.h"
#include "client/touch_controls.h"
#include "client/window.h"

namespace rts::client {

/// What the loop runs and shows: the match, or a scene built in code.
class World {
 public:
  virtual ~World() = default;
  /// One fixed game frame with the input gathered for it. `viewport` is in drawable pixels.
  virtual void Frame(const FrameInput& input, Vec2 viewport) = 0;
  /// Draws the world: by default one view from View() with Draw()'s shapes; a world with several
  /// cameras draws each of its views itself.
  virtual void Render(Renderer& renderer, Vec2 viewport) {
    renderer.BeginFrame(static_cast<int>(viewport.x), static_cast<int>(viewport.y), View(viewport),
                        Light());
    Draw(renderer, viewport);
    renderer.EndFrame();
  }
  /// The view to draw from, and the world's shapes (between the renderer's Begin and EndFrame).
  virtual ViewCamera View(Vec2 viewport) = 0;
  virtual void Draw(Renderer& renderer, Vec2 viewport) = 0;
  /// ImGui widgets, inside the UI frame.
  virtual void DrawUi(Vec2 /*viewport*/) {}
  virtual Lighting Light() const { return {}; }
  /// Whether a pixel (top-left origin) is on one of the game's own widgets.
  virtual bool PointerOnGameUi(Vec2 /*pixel*/) const { return false; }
  /// Whether a pixel is on the minimap.
  virtual bool PointerOnMinimap(Vec2 /*pixel*/) const { return false; }
  /// What a tap on the world at a pixel is (between frames).
  virtual TapAction TapActionAt(Vec2 /*pixel*/) { return TapAction::Primary; }
  /// The world asks to quit (the match's menu, for instance).
  virtual bool WantsQuit() const { return false; }
  /// Whether the on-screen buttons that stand in for keys are wanted now (not in a menu).
  virtual bool WantsTouchControls() const { return true; }
  /// Whether those buttons are drawn (and pressed) now: a panel over the world, such as the
  /// pause panel, hides them while their strip stays kept, so the layout under it stays put.
  virtual bool ShowsTouchControls() const { return true; }
  /// The window lost focus or the app went to the background (between game frames).
  virtual void LeftForeground() {}
  /// Before each game frame: the screen's density (drawable pixels per inch) and the pixels
  /// along each edge the system keeps (left, right, top, bottom), for the game's layout.
  virtual void SetScreenMetrics(float /*dpi*/, Vec4 /*safeInsets*/) {}
  /// Before drawing: how far real time is from the last game frame to the next, in [0, 1), for
  /// motion drawn between them (1 when frames are run one a draw, as under a script).
  virtual void SetFrameFraction(float /*fraction*/) {}
};

struct LoopOptions {
  WindowOptions window;
  long frames = 0;         ///< > 0: exactly this many game frames, one per drawn frame
  std::string screenshot;  ///< PNG of the last drawn frame
  float uiScale = 0;
  /// Scripted input for tests and demos: called before each game frame with the frame number.
  std::function<void(long frame, InputMapper& input, Vec2 viewport)> script;
  /// Pushes scripted SDL events before each game frame; false stops the loop (status 1).
  std::function<bool(long frame, SDL_Window* window, Vec2 viewport)> feed;
  /// Draws the on-screen buttons that stand in for keys (touch_controls.h).
  bool touchControls = false;
  /// Drawable pixels along each edge the system keeps (left, right, top, bottom). SDL 2.26 has no
  /// call for them: they come from here, else the RTS_SAFE_INSETS variable ("l,r,t,b").
  Vec4 safeInsets{0, 0, 0, 0};
};

class ClientLoop {
 public:
  ClientLoop();
  ~ClientLoop();

  /// Opens the window, the renderer and the UI. On failure the reason is logged, in the form
  /// "<who>: ..." with `who` ("rts play") in front; `noDisplay` says there is no display at all.
  bool Open(const LoopOptions& options, const std::string& who, bool& noDisplay);
  Renderer& renderer() { return renderer_; }
  const Window& window() const { return window_; }
  const ImGuiLayer& ui() const { return ui_; }

  /// Runs until the window closes, the world quits or the frame budget is spent, then calls
  /// `finished` (when given) with the exit status (1 when the screenshot could not be written)
  /// and returns what it returns. On the desktop the loop is a loop; in the browser each frame
  /// is one of the page's animation frames: Run returns 0 at once, and `finished` runs from the
  /// last frame (the loop and the world must outlive the call).
  int Run(World& world, std::function<int(int status)> finished = {});
  /// One display frame: input, the game frames it is due, drawing. False when the loop is over,
  /// with `status` set.
  bool Step(World& world, int& status);

  long framesRun() const { return framesRun_; }
  /// The safe-area insets from now on (a browser page that learnt them from its CSS, a rotation).
  void SetSafeInsets(Vec4 insets) { safeInsets_ = insets; }
  /// The screen's density for the game's layout from now on (drawable pixels per inch; a page
  /// that knows its pixel ratio). 0 or less: the one the UI was made for.
  void SetDensity(float dpi) { density_ = dpi; }
  Vec4 safeInsets() const { return safeInsets_; }
  const TouchControls& touchControls() const { return touchControls_; }
  /// The on-screen buttons' height in drawable pixels.
  float ButtonPixels() const;
  /// Seconds on the loop's clock: game time in runs with a frame count, so a scripted long press
  /// is the same on any machine; real time otherwise.
  double Now() const;

 private:
  void PollEvents(bool& quit, Vec2 pixelsPerPoint);
  void DrawTouchFeedback(Vec2 pixelsPerPoint);
  Vec2 Viewport() const;

  LoopOptions options_;
  std::string who_;
  Window window_;
  Renderer renderer_;
  ImGuiLayer ui_;
  InputMapper input_;
  TouchControls touchControls_;
  FixedStepClock clock_;
  long framesRun_ = 0;
  std::uint64_t lastCounter_ = 0;  ///< the performance counter at the last display frame
  World* running_ = nullptr;       ///< the browser's frames: what Run was given
  std::function<int(int)> finished_;
  bool leftForeground_ = false;  ///< focus lost or sent to the background since the last frame
  Vec4 safeInsets_{0, 0, 0, 0};
  float density_ = 0;

  /// Pointer events of this display frame, held until ImGui has said whether it takes them.
  struct PendingPointer {
    enum Kind : std::uint8_t { Button, FingerDown, FingerMove, FingerUp } kind;
    PointerButton button;
    bool down;
    std::int64_t finger;
    Vec2 position;  ///< drawable pixels
    double time;
  };
  std::vector<PendingPointer> pending_;
};

/// The message for a machine without a display, naming the ways to run anyway.
std::string NoDisplayMessage(const std::string& who, const std::string& reason);

}  // namespace rts::client
