// rts play: the match in a window (see match_world.h for what a frame does).
#include "client/client.h"

#include <cstdio>

#include "client/client_loop.h"
#include "client/match_save.h"
#include "client/match_world.h"
#include "client/script.h"
#include "platform/log.h"

namespace rts {

std::string CheckScript(const std::string& path) {
  std::vector<client::ScriptEvent> events;
  std::string problem;
  client::LoadScript(path, events, problem);
  return problem;
}

int RunClient(const ClientOptions& options) {
  if (!options.content) {
    Log::Error("rts play: no content to play");
    return 1;
  }
  if (!options.screenshot.empty() && options.frames <= 0 && options.script.empty()) {
    Log::Error("rts play: --screenshot needs --frames (the frame to take is the last one)");
    return 1;
  }
  std::vector<client::ScriptEvent> events;
  if (!options.script.empty()) {
    std::string problem;
    if (!client::LoadScript(options.script, events, problem)) {
      Log::Errorf("rts play: {}", problem);
      return 1;
    }
  }
  client::MatchWorld world(*options.content);
  long resumedFrames = 0;
  bool ownSave = false;
  if (!client::StartClientMatch(world, options, resumedFrames, ownSave)) return 1;

  client::LoopOptions loopOptions;
  loopOptions.window.width = options.width;
  loopOptions.window.height = options.height;
  loopOptions.window.forceGles = options.gles;
  loopOptions.window.vsync = options.vsync;
  // A resumed match counts the frames it had towards --frames.
  loopOptions.frames = options.frames > 0 ? std::max(1L, options.frames - resumedFrames) : 0;
  loopOptions.screenshot = options.screenshot;
  loopOptions.uiScale = options.uiScale;
  loopOptions.touchControls = true;
  client::ClientLoop loop;

  // Scripted points are found as the player would see them: the world through the main
  // camera, widgets and the on-screen buttons where they are drawn.
  std::unique_ptr<client::ScriptPlayer> player;
  Vec2 viewport{0, 0};
  if (!events.empty()) {
    player = std::make_unique<client::ScriptPlayer>(
        std::move(events), [&](const client::ScriptPoint& p, Vec2& pixel, std::string& why) {
          switch (p.kind) {
            case client::ScriptPoint::Pixels:
              pixel = p.value;
              return true;
            case client::ScriptPoint::World:
              if (world.WorldToPixel(p.value, viewport, pixel)) return true;
              why = p.Describe() + " is not on screen (behind the camera, or no camera)";
              return false;
            case client::ScriptPoint::Ui:
              if (loop.touchControls().Find(p.text, viewport, loop.ButtonPixels(), pixel) ||
                  world.FindWidget(p.text, viewport, pixel))
                return true;
              why = "no visible widget or button matches \"" + p.text + "\"";
              return false;
          }
          return false;
        });
    // The run lasts until the script is done, and at least --frames.
    loopOptions.frames = std::max(loopOptions.frames, player->EndFrame() + 1);
    loopOptions.feed = [&](long frame, SDL_Window* window, Vec2 v) {
      viewport = v;
      std::string error;
      if (player->Step(frame, window, v, error)) return true;
      Log::Errorf("rts play: {}", error);
      return false;
    };
  }
  bool noDisplay = false;
  if (!loop.Open(loopOptions, "rts play", noDisplay)) return 1;
  world.UseDisplay(loop.renderer(), loop.ui().textFont(), options.contentDir);
  client::MatchSave save(world.runner(), client::SaveFolder());
  if (ownSave) save.ResumedFromSave();
  int status = loop.Run(world);
  save.Closed();
  if (!options.record.empty() && !client::WriteClientRecord(world.runner(), options.record))
    status = 1;
  if (!options.report.empty()) {
    const MatchReport report = world.Report(options.entities);
    std::printf("%s%s", options.report == "json" ? report.Json().c_str() : report.Text().c_str(),
                options.report == "json" ? "\n" : "");
    std::fflush(stdout);
  }
  return status;
}

}  // namespace rts
