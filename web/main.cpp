// The game in a browser page (index.html): the same client as `rts play`, its content packed
// into the page's file system at /content and its save kept in the browser's storage (the page
// mounts it before this starts). The page passes its address's query as arguments:
//   --map NAME      straight into a match on that map (?map=NAME), else the main menu
//   --bench FRAMES  no client: times the match's frames instead (?bench=FRAMES, `rts bench web`)
// and reaches the running game through rts_report, rts_script and rts_locate
// (window.rtsReport, window.rtsScript and window.rtsLocate).
#include <emscripten.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "client/client.h"
#include "frame_bench.h"
#include "game/content_check.h"
#include "platform/content/content.h"

namespace {

constexpr const char* kContentDir = "/content";
constexpr const char* kMainMenuScene = "Menu";

/// The content outlives main: the page's frames run after it returns.
std::unique_ptr<rts::Content> gContent;
rts::ClientOptions gOptions;
std::string gReturned;  ///< what the last call from the page returned, kept until the next

int Bench(const std::string& text) {
  long frames = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frames);
  if (ec != std::errc() || end != text.data() + text.size() || frames < 1 || frames > 1000000) {
    std::fprintf(stderr, "rts web: bench: expected a number of frames from 1 to 1000000, got '%s'\n",
                 text.c_str());
    return 2;
  }
  rts::FrameTimes times;
  std::string error;
  if (!rts::BestOfRuns(*gContent, "green_valley", frames, rts::kBenchRuns, times, error)) {
    std::fprintf(stderr, "rts web: bench: %s\n", error.c_str());
    return 1;
  }
  // One line the page's driver picks out of the console.
  std::printf("rts-bench %s\n", times.Json().c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace

extern "C" {

/// The JSON report of the match in play, or an empty string outside a match.
EMSCRIPTEN_KEEPALIVE const char* rts_report() {
  gReturned = rts::ClientReportNow();
  return gReturned.c_str();
}

/// Plays a script (a JSON array in the --script format) timed from now. Empty when taken, the
/// problem otherwise.
EMSCRIPTEN_KEEPALIVE const char* rts_script(const char* json) {
  gReturned = rts::ClientPlayScript(json ? json : "");
  return gReturned.c_str();
}

/// Where a script point is on the screen now: {"x": X, "y": Y} in drawable pixels, or
/// {"error": "why"}.
EMSCRIPTEN_KEEPALIVE const char* rts_locate(const char* json) {
  float x = 0, y = 0;
  const std::string why = rts::ClientLocate(json ? json : "", x, y);
  gReturned = why.empty() ? fmt::format(R"({{"x": {}, "y": {}}})", x, y)
                          : fmt::format(R"({{"error": {}}})", nlohmann::json(why).dump());
  return gReturned.c_str();
}

/// The page's density and safe-area insets (index.html reads them from its CSS, and again when
/// the window turns or is resized): `dpi` in drawable pixels per inch, the insets in drawable
/// pixels.
EMSCRIPTEN_KEEPALIVE void rts_screen(float dpi, float left, float right, float top, float bottom) {
  rts::ClientSetScreen(dpi, {left, right, top, bottom});
}

}  // extern "C"

namespace {

/// The page shows why the game did not start (index.html).
int Failed(int status) {
  EM_ASM({ if (window.rtsFailed) window.rtsFailed(); });
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string map = kMainMenuScene, bench;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--map") == 0) map = argv[i + 1];
    else if (std::strcmp(argv[i], "--bench") == 0) bench = argv[i + 1];
    else std::fprintf(stderr, "rts web: the page's '%s' is not known; left out\n", argv[i]);
  }
  gContent = rts::LoadGameContent(kContentDir);
  if (!gContent->errors().empty()) {
    for (const auto& e : gContent->errors()) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "rts web: the content has problems (see above)\n");
    return Failed(1);
  }
  if (!bench.empty()) {
    const int status = Bench(bench);
    return status == 0 ? 0 : Failed(status);
  }
  if (!gContent->HasScene(map)) {
    // A mistyped address still opens the game: its menu, with the maps there are.
    std::string names;
    for (const auto& n : gContent->SceneNames()) names += (names.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "rts web: there is no map '%s' (maps: %s); opening the main menu\n",
                 map.c_str(), names.c_str());
    map = kMainMenuScene;
  }
  gOptions.content = gContent.get();
  gOptions.contentDir = kContentDir;
  gOptions.match.map = map;
  gOptions.gles = true;
  // The page's size in CSS pixels; the canvas follows it (and the device's pixel ratio).
  gOptions.width = EM_ASM_INT({ return window.innerWidth; });
  gOptions.height = EM_ASM_INT({ return window.innerHeight; });
  // Browsers report no density; a CSS pixel is taken as a dp (1/160 inch), as phone browsers
  // size it, so the client's own buttons come out finger-sized. The page passes the density
  // for the game's layout itself (rts_screen).
  gOptions.uiScale = 160.f / 96.f;
  const int status = rts::RunClient(gOptions);
  return status == 0 ? 0 : Failed(status);
}
