// rts play: the match in a window (see match_world.h for what a frame does).
#include "client/client.h"

#include "client/client_loop.h"
#include "client/match_world.h"
#include "platform/log.h"

namespace rts {

int RunClient(const ClientOptions& options) {
  if (!options.content) {
    Log::Error("rts play: no content to play");
    return 1;
  }
  if (!options.screenshot.empty() && options.frames <= 0) {
    Log::Error("rts play: --screenshot needs --frames (the frame to take is the last one)");
    return 1;
  }
  client::MatchWorld world(*options.content);
  if (!world.Start(options.match)) return 1;

  client::LoopOptions loopOptions;
  loopOptions.window.width = options.width;
  loopOptions.window.height = options.height;
  loopOptions.window.forceGles = options.gles;
  loopOptions.window.vsync = options.vsync;
  loopOptions.frames = options.frames;
  loopOptions.screenshot = options.screenshot;
  loopOptions.uiScale = options.uiScale;
  client::ClientLoop loop;
  bool noDisplay = false;
  if (!loop.Open(loopOptions, "rts play", noDisplay)) return 1;
  world.UseDisplay(loop.renderer(), loop.ui().textFont(), options.contentDir);
  return loop.Run(world);
}

}  // namespace rts
