// The world's health bars on a real GL context: they are the world's, so the HUD's panels cover
// them. A damaged worker of the player's, selected in the view on green_valley, shows its bar;
// with the pause panel open (it dims the whole match) the bar's colour is nowhere round its place.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "camera/camera_movement.h"
#include "client/client_loop.h"
#include "client/match_world.h"
#include "entities/faction_entity_health.h"
#include "entities/unit.h"
#include "game/content_check.h"
#include "gl_context.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/ui/ui.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts::client {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct BarShot {
  int barPixels = 0;  ///< pixels of the bar's fill colour round the bar's place
};

// The fill of a bar between a quarter and half full.
bool BarColour(const unsigned char* p) {
  return std::abs(p[0] - 230) < 16 && std::abs(p[1] - 190) < 16 && std::abs(p[2] - 60) < 16;
}

BarShot Shoot(const Content& content, bool paused) {
  BarShot out;
  MatchWorld world(content);
  MatchOptions match;
  match.map = "green_valley";
  EXPECT_TRUE(world.Start(match));
  Unit* worker = nullptr;
  for (Unit* u : world.scene()->FindObjectsOfType<Unit>())
    if (u->FactionID() == 0 && !worker) worker = u;
  SelectionManager* selection = SelectionManager::instance.get();
  CameraMovement* camera = CameraMovement::instance.get();
  UIManager* hud = UIManager::instance.get();
  if (!worker || !worker->EntityHealthComp || !selection || !camera || !hud) {
    ADD_FAILURE() << "no player worker, selection, camera or HUD on green_valley";
    return out;
  }
  FactionEntityHealth& health = *worker->EntityHealthComp.get();
  health.CurrHealth = health.MaxHealth() * 2 / 5;  // yellow: between a quarter and half
  selection->SelectUnit(*worker, false);
  camera->LookAt(worker->transform().position());

  const auto png = testing::TempPath(paused ? "rts_bars_paused" : "rts_bars");
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  options.frames = 3;
  options.screenshot = png.string();
  // Paused once the HUD has started (its start hides the panel).
  options.script = [&](long frame, InputMapper&, Vec2) {
    if (paused && frame == 1) hud->TogglePause();
  };
  ClientLoop loop;
  std::string reason;
  if (!testing::OpenGlLoop(loop, options, reason)) {
    ADD_FAILURE() << "no GL context: " << reason;
    return out;
  }
  world.UseDisplay(loop.renderer(), loop.ui().textFont(), "content");
  EXPECT_EQ(loop.Run(world), 0);
  if (paused) EXPECT_TRUE(hud->PauseMenu->activeInHierarchy());

  // Where the bar is drawn: over the worker, in screen pixels (y up), then the PNG's rows.
  const Vec3 at = Camera::main()->WorldToScreenPoint(worker->transform().position() +
                                                     Vec3(0, health.GetHoverHealthBarY(), 0));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  if (!data) {
    ADD_FAILURE() << "no screenshot";
    return out;
  }
  const int cx = static_cast<int>(at.x), cy = h - 1 - static_cast<int>(at.y);
  for (int y = std::max(0, cy - 12); y < std::min(h, cy + 12); ++y)
    for (int x = std::max(0, cx - 40); x < std::min(w, cx + 40); ++x)
      if (BarColour(data + (static_cast<std::size_t>(y) * w + x) * 3)) ++out.barPixels;
  stbi_image_free(data);
  std::filesystem::remove(png);
  return out;
}

TEST(HealthBars, ThePausePanelCoversTheBarOfADamagedUnitBehindIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  {
    // Skips (or fails under CI) where no GL context can be made, as every GL test does.
    ClientLoop probe;
    LoopOptions options;
    options.window.width = 64;
    options.window.height = 64;
    RTS_OPEN_GL_OR_SKIP(probe, options);
  }
  const auto content = LoadGameContent(std::filesystem::path(RTS_SOURCE_DIR) / "content");
  ASSERT_TRUE(content && content->errors().empty());
  const BarShot running = Shoot(*content, false);
  EXPECT_GE(running.barPixels, 30) << "the bar of the damaged worker shows while the match runs";
  const BarShot paused = Shoot(*content, true);
  EXPECT_EQ(paused.barPixels, 0) << "the bar shows through the pause panel";
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace rts::client
