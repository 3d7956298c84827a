#include "client/client_loop.h"

#include <cstdlib>

#include <fmt/format.h>
#include <imgui.h>

#include "platform/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace rts::client {

std::string NoDisplayMessage(const std::string& who, const std::string& reason) {
  return fmt::format(
      "{}: no display available ({}); run headless with `rts sim`, or under a virtual display: "
      "xvfb-run -a ./rts play ...",
      who, reason);
}

ClientLoop::ClientLoop() = default;
ClientLoop::~ClientLoop() = default;

bool ClientLoop::Open(const LoopOptions& options, const std::string& who, bool& noDisplay) {
  options_ = options;
  who_ = who;
  std::string error;
  if (!window_.Open(options.window, error, noDisplay)) {
    if (!window_.unopenedDisplay().empty())
      Log::Errorf("{}: {} (is an X server running there?)", who, error);
    else if (noDisplay)
      Log::Error(NoDisplayMessage(who, error));
    else
      Log::Errorf("{}: cannot draw: {}", who, error);
    return false;
  }
  Log::Infof("{}: {}{}", who, window_.Describe(), window_.gles() ? " (ES context)" : "");
  if (!renderer_.Init(window_.gles(), error)) {
    Log::Errorf("{}: the renderer does not start: {}", who, error);
    return false;
  }
  if (!renderer_.spritesAvailable())
    Log::Infof(
        "{}: small models are drawn as meshes: this driver cannot make the render targets "
        "their pictures are drawn into",
        who);
  // Some systems (virtual displays, some X servers) report no density or a wrong one:
  // RTS_DPI gives the screen's pixels per inch by hand.
  float uiScale = options.uiScale;
  if (const char* env = std::getenv("RTS_DPI"); env && uiScale <= 0) {
    const float dpi = static_cast<float>(std::atof(env));
    if (dpi >= 50 && dpi <= 1200)
      uiScale = dpi / kFallbackDpi;
    else
      Log::Errorf("{}: RTS_DPI: expected pixels per inch from 50 to 1200, got \"{}\"", who, env);
  }
  if (!ui_.Init(window_, uiScale, error)) {
    Log::Errorf("{}: {}", who, error);
    return false;
  }
  safeInsets_ = options.safeInsets;
  if (const char* env = std::getenv("RTS_SAFE_INSETS"); env && safeInsets_ == Vec4(0)) {
    if (!ParseSafeInsets(env, safeInsets_))
      Log::Errorf("{}: RTS_SAFE_INSETS: expected \"left,right,top,bottom\" in pixels (numbers of 0 or more), got \"{}\"",
                  who, env);
  }
  // About 10 dp of drift is still a tap.
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize(window_.sdl(), &windowW, &windowH);
  input_.SetSlop(10 * Viewport().x / static_cast<float>(std::max(windowW, 1)));
  return true;
}

double ClientLoop::Now() const {
  if (options_.frames > 0) return static_cast<double>(framesRun_) / 30.0;
  return static_cast<double>(SDL_GetTicks64()) / 1000.0;
}

float ClientLoop::ButtonPixels() const {
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize(window_.sdl(), &windowW, &windowH);
  return ui_.metrics().buttonPoints * Viewport().y / static_cast<float>(std::max(windowH, 1));
}

Vec2 ClientLoop::Viewport() const {
  int w = 0, h = 0;
  window_.DrawableSize(w, h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void ClientLoop::PollEvents(bool& quit, Vec2 pixelsPerPoint) {
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(window_.sdl(), &windowW, &windowH);
  auto toPixels = [&](float x, float y) {
    return Vec2{x * pixelsPerPoint.x, y * pixelsPerPoint.y};
  };
  auto buttonOf = [](Uint8 b, PointerButton& out) {
    if (b == SDL_BUTTON_LEFT)
      out = PointerButton::Primary;
    else if (b == SDL_BUTTON_RIGHT)
      out = PointerButton::Secondary;
    else if (b == SDL_BUTTON_MIDDLE)
      out = PointerButton::Middle;
    else
      return false;
    return true;
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ui_.ProcessEvent(e);
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        // A scripted run is its input stream: a virtual display's focus changes are not part
        // of it, and pausing on them would make the same script play differently.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !options_.feed) leftForeground_ = true;
        // A window hidden (a browser's tab put away, a window minimised) is out of sight even
        // in a scripted run.
        if (e.window.event == SDL_WINDOWEVENT_HIDDEN) leftForeground_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        leftForeground_ = true;
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          input_.MouseMove(
              toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        PointerButton b;
        if (e.button.which == SDL_TOUCH_MOUSEID || !buttonOf(e.button.button, b)) break;
        pending_.push_back(
            {PendingPointer::Button, b, e.type == SDL_MOUSEBUTTONDOWN, 0,
             toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), 0});
        break;
      }
      case SDL_MOUSEWHEEL:
        // Over a UI window the wheel scrolls the window, not the view.
        if (!ui_.WantsPointer()) input_.MouseWheel(e.wheel.preciseY);
        break;
      case SDL_KEYDOWN:
        if (!ui_.WantsKeyboard()) input_.Key(e.key.keysym.sym, true, e.key.repeat != 0);
        break;
      case SDL_KEYUP:
        input_.Key(e.key.keysym.sym, false);  // always, so no key sticks when a text field opens
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions come normalised to the window.
        const Vec2 points{e.tfinger.x * static_cast<float>(windowW),
                          e.tfinger.y * static_cast<float>(windowH)};
        const auto kind = e.type == SDL_FINGERDOWN ? PendingPointer::FingerDown
                          : e.type == SDL_FINGERUP ? PendingPointer::FingerUp
                                                   : PendingPointer::FingerMove;
        if (kind == PendingPointer::FingerDown)
          ui_.TouchDown(points);
        else if (kind == PendingPointer::FingerUp)
          ui_.TouchUp(points);
        else
          ui_.TouchMove(points);
        pending_.push_back({kind, PointerButton::Primary, false,
                            static_cast<std::int64_t>(e.tfinger.fingerId),
                            toPixels(points.x, points.y),
                            options_.frames > 0 ? Now() : e.tfinger.timestamp / 1000.0});
        break;
      }
      default:
        break;
    }
  }
}

void ClientLoop::DrawTouchFeedback(Vec2 pixelsPerPoint) {
  // A finger held still shows a ring closing around it, so the player sees a long press coming
  // (it turns into the order click when the ring is whole).
  InputMapper::PressProgress p;
  if (!input_.LongPressProgress(Now(), p) ||
      p.fraction < 0.2f)
    return;
  const ImVec2 centre{p.position.x / pixelsPerPoint.x, p.position.y / pixelsPerPoint.y};
  const float radius = ui_.metrics().buttonPoints * 0.9f;
  const float t = (p.fraction - 0.2f) / 0.8f;
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  list.AddCircle(centre, radius, IM_COL32(255, 255, 255, 70), 48, 4);
  list.PathArcTo(centre, radius, -1.5707963f, -1.5707963f + t * 6.2831853f, 48);
  list.PathStroke(IM_COL32(255, 255, 255, 220), 0, 4);
}

int ClientLoop::Run(World& world, std::function<int(int)> finished) {
  lastCounter_ = SDL_GetPerformanceCounter();
#ifdef __EMSCRIPTEN__
  running_ = &world;
  finished_ = std::move(finished);
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto& loop = *static_cast<ClientLoop*>(self);
        int status = 0;
        if (loop.Step(*loop.running_, status)) return;
        emscripten_cancel_main_loop();
        // The callback may end the loop's owner, and the loop with it.
        std::function<int(int)> finished = std::move(loop.finished_);
        if (finished) finished(status);
      },
      this, 0, 0);
  return 0;
#else
  int status = 0;
  while (Step(world, status)) {
  }
  return finished ? finished(status) : status;
#endif
}

bool ClientLoop::Step(World& world, int& status) {
  status = 0;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const bool scripted = options_.frames > 0;
  bool quit = false;
  const Vec2 viewport = Viewport();
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize(window_.sdl(), &windowW, &windowH);
  const Vec2 pixelsPerPoint{viewport.x / static_cast<float>(std::max(windowW, 1)),
                            viewport.y / static_cast<float>(std::max(windowH, 1))};
  if (options_.script) options_.script(framesRun_, input_, viewport);
  if (options_.feed && !options_.feed(framesRun_, window_.sdl(), viewport)) {
    status = 1;
    return false;
  }

  PollEvents(quit, pixelsPerPoint);
  if (leftForeground_) {
    // The player is not looking: the match waits for them, and resumes when they say so.
    world.LeftForeground();
    leftForeground_ = false;
  }
  ui_.BeginFrame();
  // ImGui has now seen this frame's pointer: what it takes, the game does not get.
  const bool overUi = ui_.WantsPointer();
  auto target = [&](Vec2 p) {
    return overUi                      ? PointerTarget::ClientUi
           : world.PointerOnGameUi(p)  ? PointerTarget::GameUi
           : world.PointerOnMinimap(p) ? PointerTarget::Minimap
                                       : PointerTarget::World;
  };
  input_.tapAction = [&world](Vec2 p) { return world.TapActionAt(p); };
  for (const PendingPointer& p : pending_) {
    switch (p.kind) {
      case PendingPointer::Button:
        input_.MouseButton(p.button, p.down, p.position, target(p.position));
        break;
      case PendingPointer::FingerDown:
        input_.FingerDown(p.finger, p.position, p.time, target(p.position));
        break;
      case PendingPointer::FingerMove:
        input_.FingerMove(p.finger, p.position, p.time);
        break;
      case PendingPointer::FingerUp:
        input_.FingerUp(p.finger, p.position, p.time);
        break;
    }
  }
  pending_.clear();
  input_.SetPointerOverUi(overUi);
  input_.Update(Now());

  const Uint64 now = SDL_GetPerformanceCounter();
  const double elapsed = static_cast<double>(now - lastCounter_) / frequency;
  lastCounter_ = now;
  const int due = scripted ? 1 : clock_.Advance(elapsed);
  touchControls_.SetInsets(safeInsets_);
  for (int i = 0; i < due; ++i) {
    // The on-screen keys' strip is as much out of the HUD's reach as a notch.
    const bool keys = options_.touchControls && world.WantsTouchControls();
    world.SetScreenMetrics(density_ > 0 ? density_ : ui_.metrics().dpi,
                           keys ? safeInsets_ + touchControls_.Reserved(viewport, ButtonPixels()) : safeInsets_);
    world.Frame(input_.NextFrame(), viewport);
    ++framesRun_;
  }
  const bool lastFrame = scripted && framesRun_ >= options_.frames;

  world.SetFrameFraction(scripted ? 1.f : static_cast<float>(clock_.fraction()));
  world.Render(renderer_, viewport);
  world.DrawUi(viewport);
  if (options_.touchControls && world.WantsTouchControls() && world.ShowsTouchControls())
    touchControls_.Draw(input_, viewport, pixelsPerPoint, ui_.metrics().buttonPoints, Now(), 0.5);
  DrawTouchFeedback(pixelsPerPoint);
  ui_.EndFrame();

  // A run the game ends early (the player quits from the menus) still leaves its last frame.
  const bool ending = quit || world.WantsQuit();
  if ((lastFrame || (scripted && ending)) && !options_.screenshot.empty()) {
    std::string error;
    if (!SaveScreenshot(options_.screenshot, static_cast<int>(viewport.x),
                        static_cast<int>(viewport.y), error)) {
      Log::Errorf("{}: {}", who_, error);
      status = 1;
      return false;
    }
    if (lastFrame)
      Log::Infof("{}: wrote {}", who_, options_.screenshot);
    else
      Log::Infof("{}: wrote {} (the game ended at frame {} of {})", who_, options_.screenshot,
                 framesRun_, options_.frames);
  }
  window_.Swap();
  if (ending || lastFrame) return false;
#ifndef __EMSCRIPTEN__
  // Without vsync, do not spin a core drawing frames nobody sees. (The browser paces its
  // animation frames itself.)
  if (SDL_GL_GetSwapInterval() == 0 && !scripted) SDL_Delay(4);
#endif
  return true;
}

}  // namespace rts::client
