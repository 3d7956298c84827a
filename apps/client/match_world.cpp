#include "client/match_world.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui/ui.h"

namespace rts::client {
namespace {

Vec2 PixelsPerPoint() {
  const ImVec2 s = ImGui::GetIO().DisplayFramebufferScale;
  return {s.x > 0 ? s.x : 1, s.y > 0 ? s.y : 1};
}

}  // namespace

MatchWorld::MatchWorld(const Content& content) : runner_(content) {}

void MatchWorld::UseDisplay(Renderer& renderer, ImFont* font,
                            const std::filesystem::path& contentDir) {
  font_ = font;
  textures_ = std::make_unique<TextureCache>(renderer, contentDir);
  auto lookup = [cache = textures_.get()](const Texture* t) { return cache->Get(t); };
  drawer_.textures = lookup;
  widgets_.textures = lookup;
}

bool MatchWorld::Start(const MatchOptions& options) {
  if (!runner_.Start(options)) return false;
  FrameScene();
  return true;
}

void MatchWorld::Frame(const FrameInput& input, Vec2 viewport) {
  Scene* s = runner_.scene();
  if (!s) return;
  Canvas::SetScreenSize(viewport);
  const UiFrame frame{viewport, PixelsPerPoint()};
  ApplyUiActions(widgets_.TakeActions());
  const ScreenProjection projection = ProjectionOf(View(viewport), viewport);
  if (auto* events = s->FindObjectOfType<EventSystem>()) {
    if (input.pointerPresent)
      events->ProcessPointer(frame.PixelToScreen(input.pointer), input.primary.held, &projection);
    else
      events->PointerGone();
  }
  widgets_.TrackPointer(*s, input, frame, &projection);
  camera_.Apply(input, viewport, kMatchFrame);
  runner_.Frame();
}

ViewCamera MatchWorld::View(Vec2) { return camera_.Camera(); }

void MatchWorld::Draw(Renderer& renderer, Vec2) {
  const Scene* s = runner_.scene();
  if (!s) return;
  terrain_.Sync(*s, renderer);
  drawer_.Draw(*s, renderer, terrain_.grid());
}

void MatchWorld::DrawUi(Vec2 viewport) {
  const Scene* s = runner_.scene();
  if (!s) return;
  Canvas::SetScreenSize(viewport);
  widgets_.Draw(*s, ProjectionOf(View(viewport), viewport), {viewport, PixelsPerPoint()}, font_);
  DrawCursor();
}

void MatchWorld::DrawCursor() {
  // The game's pointer image replaces the system's while it is set (and while it can be loaded).
  const Texture* image = Cursor::texture();
  const TextureId id = image && textures_ ? textures_->Get(image) : 0;
  const bool custom = id != 0 && ImGui::IsMousePosValid();
  if (custom != cursorHidden_) {
    SDL_ShowCursor(custom ? SDL_DISABLE : SDL_ENABLE);
    cursorHidden_ = custom;
  }
  if (!custom) return;
  const Vec2 ppp = PixelsPerPoint();
  const Vec2 size = textures_->Size(image) / ppp;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ImVec2 topLeft{mouse.x - Cursor::hotspot().x / ppp.x,
                       mouse.y - Cursor::hotspot().y / ppp.y};
  ImGui::GetForegroundDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), topLeft,
      {topLeft.x + size.x, topLeft.y + size.y});
}

bool MatchWorld::PointerOnGameUi(Vec2 pixel) const {
  const Scene* s = runner_.scene();
  if (!s) return false;
  const Vec2 viewport{Canvas::screenSize()};
  const ScreenProjection projection = ProjectionOf(camera_.Camera(), viewport);
  return IsPointerOverUI(*s, UiFrame{viewport, {1, 1}}.PixelToScreen(pixel), &projection);
}

/// Until scenes bring a camera of their own: look at everything drawn, from the south.
void MatchWorld::FrameScene() {
  const Scene* scene = runner_.scene();
  Vec3 lo{1e30f}, hi{-1e30f};
  bool any = false;
  if (scene)
    for (MeshRenderer* r : scene->FindObjectsOfType<MeshRenderer>()) {
      const Vec3 p{r->ShapeToWorld()[3]};
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      any = true;
    }
  if (!any) lo = hi = Vec3{0};
  const Vec3 centre = (lo + hi) / 2.f;
  const float radius = std::max(glm::length(Vec2{hi.x - lo.x, hi.z - lo.z}) / 2, 10.f);
  camera_.fieldOfView = 40;
  // The wider screen side takes the scene; 0.85 of the full fit keeps all of it in view.
  camera_.view = {Vec3{centre.x, lo.y, centre.z},
                  0.85f * radius / std::tan(glm::radians(camera_.fieldOfView) / 2), 55, 0};
  camera_.limits = {{lo.x - radius, lo.z - radius}, {hi.x + radius, hi.z + radius}, 6, radius * 4};
}

}  // namespace rts::client
