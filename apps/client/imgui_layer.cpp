#include "client/imgui_layer.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "client/window.h"

namespace rts::client {
namespace {

// A clean sans-serif reads far better scaled up than ImGui's bitmap font. Used when present.
constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/system/fonts/Roboto-Regular.ttf",
};

}  // namespace

ImGuiLayer::~ImGuiLayer() {
  if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  if (started_) ImGui::DestroyContext();
}

bool ImGuiLayer::Init(const Window& window, float uiScale, std::string& error) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  started_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the game keeps no files between runs
  io.LogFilename = nullptr;

  int windowW = 0, windowH = 0, drawableW = 0, drawableH = 0;
  SDL_GetWindowSize(window.sdl(), &windowW, &windowH);
  window.DrawableSize(drawableW, drawableH);
  const float pixelsPerPoint =
      windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.f;
  const float dpi = uiScale > 0 ? kFallbackDpi * uiScale * pixelsPerPoint : window.Dpi();
  metrics_ = ComputeUiMetrics(dpi, pixelsPerPoint);

  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.ScaleAllSizes(metrics_.styleScale);
  style.FramePadding = {metrics_.paddingX, metrics_.paddingY};
  style.WindowRounding = 6 * metrics_.styleScale;
  style.FrameRounding = 4 * metrics_.styleScale;
  style.Colors[ImGuiCol_WindowBg].w = 0.82f;

  // Two sizes of one face: the client's own widgets at the finger-sized size, and a large one
  // that the game's texts are scaled down from.
  const float textPixels = std::max(40.f, metrics_.fontPixels);
  for (const char* path : kFontCandidates) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    if (io.Fonts->AddFontFromFileTTF(path, metrics_.fontPixels)) {
      textFont_ = io.Fonts->AddFontFromFileTTF(path, textPixels);
      fontName_ = std::filesystem::path(path).filename().string();
      break;
    }
  }
  if (!textFont_) {
    ImFontConfig config;
    config.SizePixels = metrics_.fontPixels;
    io.Fonts->AddFontDefault(&config);
    config.SizePixels = textPixels;
    textFont_ = io.Fonts->AddFontDefault(&config);
    fontName_ = "ImGui default";
  }

  if (!ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.context())) {
    error = "the ImGui SDL2 backend does not start";
    return false;
  }
  sdlBackend_ = true;
  if (!ImGui_ImplOpenGL3_Init(window.gles() ? "#version 300 es" : "#version 330 core")) {
    error = "the ImGui OpenGL3 backend does not start";
    return false;
  }
  glBackend_ = true;
  return true;
}

void ImGuiLayer::ProcessEvent(const SDL_Event& event) {
  if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP || event.type == SDL_FINGERMOTION)
    return;
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void ImGuiLayer::TouchDown(Vec2 position) {
  if (touchDown_) return;  // only the first finger points
  touchActive_ = touchDown_ = pressLatched_ = true;
  touchPosition_ = position;
}

void ImGuiLayer::TouchMove(Vec2 position) {
  if (touchDown_) touchPosition_ = position;
}

void ImGuiLayer::TouchUp(Vec2 position) {
  if (!touchDown_) return;
  touchDown_ = false;
  touchPosition_ = position;
}

void ImGuiLayer::BeginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (touchActive_) {
    // Overrides what the backend read from the (absent) mouse.
    io.MousePos = {touchPosition_.x, touchPosition_.y};
    io.MouseDown[0] = touchDown_ || pressLatched_;
    if (!io.MouseDown[0]) touchActive_ = false;  // this frame shows the release; then let go
    pressLatched_ = false;
  }
  ImGui::NewFrame();
}

void ImGuiLayer::EndFrame() {
  // Phones show their keyboard only while text input is on.
  const bool wantText = ImGui::GetIO().WantTextInput;
  if (wantText != textInput_) {
    if (wantText)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
    textInput_ = wantText;
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool ImGuiLayer::WantsPointer() const { return ImGui::GetIO().WantCaptureMouse; }
bool ImGuiLayer::WantsKeyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

}  // namespace rts::client
