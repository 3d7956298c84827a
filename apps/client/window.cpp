#include "client/window.h"

#include <fmt/format.h>

#include "client/gl.h"

namespace rts::client {

Window::~Window() {
  CloseWindow();
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::CloseWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

bool Window::TryContext(const WindowOptions& options, bool gles, std::string& error) {
  // Drivers and displays without multisampled surfaces (some virtual ones, old phones) refuse
  // the window or the context outright: then the same again without.
  if (options.samples > 0 && TryContext(options, gles, options.samples, error)) return true;
  return TryContext(options, gles, 0, error);
}

bool Window::TryContext(const WindowOptions& options, bool gles, int samples, std::string& error) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  if (!gles) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The window is made anew for each attempt: on X11 an ES context may need an EGL surface that
  // a window made for GLX cannot give.
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = fmt::format("cannot create a window: {}", SDL_GetError());
    windowFailed_ = true;
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = fmt::format("cannot create an {} context: {}",
                        gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
    CloseWindow();
    return false;
  }
  std::string missing;
  if (!gl::Load(&SDL_GL_GetProcAddress, missing)) {
    error = fmt::format("the {} context lacks {}", gles ? "OpenGL ES" : "OpenGL", missing);
    CloseWindow();
    return false;
  }
  gles_ = gles;
  int got = 0;
  samples_ = samples > 0 && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got) == 0 ? got : 0;
  return true;
}

bool Window::Open(const WindowOptions& options, std::string& error, bool& noDisplay) {
  noDisplay = false;
  unopenedDisplay_.clear();
#if defined(__linux__) && !defined(__ANDROID__)
  // Asking SDL anyway would only add the noise of each driver it tries.
  if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    noDisplay = true;
    return false;
  }
#endif
  // With only an X display named, X11 is the one driver to try. SDL would otherwise probe
  // Wayland too (whose client library complains about XDG_RUNTIME_DIR under Xvfb), and an X
  // display that cannot be opened would end in the invisible offscreen driver instead of an error
  // naming it.
  const char* xDisplay = SDL_getenv("DISPLAY");
  const bool xOnly = xDisplay && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER");
  if (xOnly) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (xOnly) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!started && xOnly) {
    error = fmt::format("cannot open the display '{}' named by DISPLAY", xDisplay);
    unopenedDisplay_ = xDisplay;
    noDisplay = true;
    return false;
  }
  if (!started) {
    error = fmt::format("SDL cannot start its video: {}", SDL_GetError());
    noDisplay = true;
    return false;
  }
  sdlStarted_ = true;
  // Without a display SDL falls back to its offscreen or dummy drivers, which open an invisible
  // window. That is useful when asked for (SDL_VIDEODRIVER=offscreen for screenshots without X),
  // but a player who runs the game must hear that nothing will show.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const std::string name = driver ? driver : "";
  if ((name == "offscreen" || name == "dummy" || name == "evdev") && !(asked && name == asked)) {
    error = fmt::format("only SDL's invisible '{}' video driver is available", name);
    noDisplay = true;
    return false;
  }
  // Touch screens: fingers are mapped by the client itself; SDL's own finger-to-mouse
  // translation would make every touch a click too.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::string coreError;
#ifdef __EMSCRIPTEN__
  // A browser's context is WebGL 2 whatever is asked for: its shaders are GLSL ES.
  const bool esOnly = true;
#else
  const bool esOnly = options.forceGles;
#endif
  if (!esOnly && TryContext(options, false, coreError)) {
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return true;
  }
  std::string esError;
  if (TryContext(options, true, esError)) {
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return true;
  }
  error = coreError.empty() ? esError : fmt::format("{}; {}", coreError, esError);
  // A video driver that cannot even make a window is as good as no display; a window without a
  // context is a driver too old for us, which deserves its own message.
  noDisplay = windowFailed_;
  return false;
}

void Window::DrawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(window_, &width, &height);
}

float Window::Dpi() const {
  float ddpi = 0;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) return 0;
  return ddpi;
}

std::string Window::Describe() const {
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(gl::glGetString(name));
    return s ? std::string(s) : std::string("?");
  };
  return fmt::format("{} / {}{}", text(GL_VERSION), text(GL_RENDERER),
                     samples_ > 0 ? fmt::format(", {}x multisampling", samples_) : "");
}

}  // namespace rts::client
