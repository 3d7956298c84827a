#pragma once
// The SDL window and its GL context: OpenGL 3.3 core where the driver has it, OpenGL ES 3.0
// otherwise (phones, some virtual displays).
#include <SDL.h>

#include <string>

namespace rts::client {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "RTS";
  bool forceGles = false;  ///< skip the desktop context (to test the phone path on a desktop)
  bool vsync = true;
  /// Multisample anti-aliasing: samples a pixel asks for; a context that cannot have them is
  /// made without (0: off).
  int samples = 4;
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens the window and makes its context current with the GL entry points loaded. On failure
  /// `error` says why; `noDisplay` tells whether it failed because there is no display at all.
  bool Open(const WindowOptions& options, std::string& error, bool& noDisplay);
  /// After a failed Open: the X display named by DISPLAY that could not be opened, else empty.
  const std::string& unopenedDisplay() const { return unopenedDisplay_; }

  SDL_Window* sdl() const { return window_; }
  SDL_GLContext context() const { return context_; }
  bool gles() const { return gles_; }
  /// Samples per pixel the context got: 0 without multisampling.
  int samples() const { return samples_; }
  /// Size of the framebuffer in pixels (differs from the window size on high-density screens).
  void DrawableSize(int& width, int& height) const;
  /// Pixels per inch of the display the window is on, 0 when the system does not say.
  float Dpi() const;
  void Swap() const { SDL_GL_SwapWindow(window_); }
  /// A description of the context for logs: "OpenGL 4.5 (Core Profile) Mesa ... / llvmpipe".
  std::string Describe() const;

 private:
  bool TryContext(const WindowOptions& options, bool gles, int samples, std::string& error);
  /// With multisampling when it can be had, else without.
  bool TryContext(const WindowOptions& options, bool gles, std::string& error);
  void CloseWindow();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool gles_ = false;
  int samples_ = 0;
  bool sdlStarted_ = false;
  bool windowFailed_ = false;
  std::string unopenedDisplay_;
};

}  // namespace rts::client
