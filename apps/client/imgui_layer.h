#pragma once
// Dear ImGui on the client's window: its SDL2 and OpenGL3 backends, sized for fingers, with
// touches mirrored onto ImGui's pointer (the 1.86 SDL backend ignores finger events).
#include <SDL.h>

#include <string>

#include "client/ui_metrics.h"
#include "platform/math.h"

struct ImFont;

namespace rts::client {

class Window;

class ImGuiLayer {
 public:
  ImGuiLayer() = default;
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  /// `uiScale` > 0 overrides the size taken from the display density (1 = 9 mm buttons at 96 dpi).
  bool Init(const Window& window, float uiScale, std::string& error);
  /// Mouse, keyboard and text events for the backend; finger events go to the touch mirror.
  void ProcessEvent(const SDL_Event& event);
  /// Touch mirror, in window points: the first finger drives ImGui's pointer and left button.
  void TouchDown(Vec2 position);
  void TouchMove(Vec2 position);
  void TouchUp(Vec2 position);

  void BeginFrame();
  void EndFrame();
  /// After BeginFrame: whether ImGui wants the pointer (it is over a window or dragging one).
  bool WantsPointer() const;
  bool WantsKeyboard() const;

  const UiMetrics& metrics() const { return metrics_; }
  /// The font the game's widget text is drawn in: baked large, so it stays sharp at any size.
  ImFont* textFont() const { return textFont_; }
  const std::string& fontName() const { return fontName_; }

 private:
  bool started_ = false;
  bool sdlBackend_ = false;
  bool glBackend_ = false;
  UiMetrics metrics_;
  std::string fontName_;
  ImFont* textFont_ = nullptr;
  bool textInput_ = false;  ///< the system's text input (on-screen keyboard) is on
  // Touch mirror state: a press that began and ended between two frames still shows as a press.
  bool touchActive_ = false;
  bool touchDown_ = false;
  bool pressLatched_ = false;
  Vec2 touchPosition_{0, 0};
};

}  // namespace rts::client
