#pragma once
// The playable client (`rts play`): a window, the match in fixed 1/30 s frames, the scene drawn
// with OpenGL and the game's UI drawn with Dear ImGui. This header is the only one others include;
// it carries nothing of SDL, GL or ImGui.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "game/match_runner.h"

namespace rts {

class Content;

struct ClientOptions {
  const Content* content = nullptr;              ///< required: the loaded game content
  std::filesystem::path contentDir = "content";  ///< where texture files are found
  MatchOptions match;                            ///< map and seed (the time limit is not used)
  long frames = 0;         ///< > 0: run exactly this many match frames, then quit
  std::string screenshot;  ///< with frames: write the last frame here as a PNG
  int width = 1280;        ///< window size in points
  int height = 720;
  bool gles = false;  ///< use an OpenGL ES 3.0 context even where desktop GL is available
  bool vsync = true;
  float uiScale = 0;  ///< > 0: UI size by hand (1 = 9 mm buttons at 96 dpi); 0: from the screen
  /// A script of timed input events (client/script.h); the run lasts until its last event has
  /// played and `frames` have run.
  std::string script;
  std::string report;     ///< "text" or "json": printed on stdout when the window closes
  bool entities = false;  ///< the JSON report lists every unit and building and the camera
  /// No display: the match runs headless for `headlessSeconds` of game time (or until it is
  /// over), then its last frame is drawn through SDL's offscreen video driver into `screenshot`.
  /// Set match.autoplay too, or nobody plays the player's slot.
  bool headless = false;
  double headlessSeconds = 300;
  /// Headless: called every few seconds of game time with the seconds played, and once more
  /// with `done` when the headless part is over.
  std::function<void(double gameSeconds, std::size_t objects, bool done)> progress;
  std::string record;     ///< write the match's replay here when the window closes
  /// Continue a saved match: `resumeFile`, or without it the client's own save. With `frames`,
  /// the run stops when the match has that many frames in all.
  bool resume = false;
  std::string resumeFile;
};

/// Empty when `path` is a script the client can play; the problem (one line) otherwise.
std::string CheckScript(const std::string& path);

/// Runs the client until the window is closed or `frames` have run. Returns the process exit
/// status: 0 on success, 1 when the client cannot run (no display, no GL, no such map, a
/// screenshot that cannot be written), with the reason on stderr.
///
/// With `frames` set the match steps once per drawn frame, so a run (and its screenshot) is the
/// same on any machine; otherwise it steps by real time.
///
/// In the browser the page runs the frames: RunClient returns 0 once the first frame is due,
/// and the run ends with the page.
int RunClient(const ClientOptions& options);

/// While RunClient runs (for the browser page's tools): the JSON report of the match in play as
/// it stands, as `rts play --report json --entities` prints at its end; empty outside a match.
std::string ClientReportNow();
/// While RunClient runs: plays a script in the --script format (client/script.h), its times
/// counted from now. Empty when it is taken; the problem, in one line, otherwise.
std::string ClientPlayScript(const std::string& json);
/// While RunClient runs: where a point of the --script format ({"ui": ...}, {"world": [x, z]},
/// {"px": [x, y]}) is on the screen now, in drawable pixels from the top-left. Empty when found;
/// the reason otherwise.
std::string ClientLocate(const std::string& pointJson, float& x, float& y);
/// While RunClient runs: the screen's density (drawable pixels per inch) and safe-area insets
/// (drawable pixels: left, right, top, bottom) from now on, as the browser page reads them.
void ClientSetScreen(float dpi, Vec4 safeInsets);

}  // namespace rts
