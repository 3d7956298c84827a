// The client's frame on the shipped green_valley at 1280 x 720 and 2400 x 1080: the map as
// shipped, then with 500, 1000 and 2000 extra units (workers, soldiers, archers, cavalry and
// healers of all four factions) standing in a block in the middle of the view. A frame here is
// the world's draw from the first call to the GPU's end (glFinish), in wall time because the
// software renderer draws on threads of its own; the HUD and the match's own frame are left
// out. The map as shipped is measured first and last, and each case judged beside the mean of the
// two. Prints "name: value unit", one a line; each size's extra cost is beside the target that
// 2000 extra units cost at most as much again as the map as shipped. A further case sends the 2000
// walking every way through each other: every turn and stride of the crowd in view at once.
//
// The wall time is what a player sees, but on a shared machine it moves with the neighbours'
// load: the rasteriser's threads wait for cores. So each case also gives the CPU time of all the
// process's threads in its draw (ours and the rasteriser's), which counts the work whoever else
// runs, and its extra cost beside the map's in the same way.
//
// --screenshots DIR keeps each case's last frame; --samples N asks for N-sample anti-aliasing
// (default: as the game does; 0: none); --size WxH runs that size alone; --no-sprites draws every
// small model as its meshes instead of pictures of itself, to compare. Run it with a display
// (`./rts bench client` starts a virtual one when there is none).
#include <SDL.h>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "../bench_clock.h"
#include "client/client_loop.h"
#include "client/gl.h"
#include "client/match_world.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "game/content_check.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace rts;
using namespace rts::client;

namespace {

constexpr int kWarmUpFrames = 20;
constexpr int kTimedFrames = 60;
constexpr float kSpacing = 1.1f;  ///< metres between units in the block

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

/// Where the main camera's line of sight meets the ground (y = 0).
Vec3 ViewCentre(const Scene& scene) {
  const GameObject* camera = scene.Find("Main Camera");
  if (!camera) return {0, 0, 0};
  const Vec3 eye = camera->transform().position(), look = camera->transform().forward();
  if (look.y >= -1e-3f) return {eye.x, 0, eye.z};
  return eye + look * (-eye.y / look.y);
}

/// `count` units in a block in the middle of the view; `walking`: each then sent 30 m away, in
/// directions all round, so the crowd walks through itself facing every way.
void AddUnits(const Content& content, Scene& scene, int count, bool walking) {
  const char* kinds[] = {"worker", "soldier", "archer", "cavalry", "healer"};
  GameManager& gm = *GameManager::Instance;
  for (auto& f : gm.Factions) f.maxPopulation = 100000;
  const Vec3 centre = ViewCentre(scene);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int i = 0; i < count; ++i) {
    const Unit* kind = content.FindTemplate(kinds[i % 5])->GetComponent<Unit>();
    const Vec3 at =
        centre + Vec3{(i % side - side / 2.f) * kSpacing, 0, (i / side - side / 2.f) * kSpacing};
    Unit* unit = UnitManager::Instance->CreateUnit(
        kind, at, i % static_cast<int>(gm.Factions.size()), nullptr, false);
    const float turn = static_cast<float>(i) * 2.39996f;  // the golden angle: every way round
    if (walking && unit)
      MovementManager::Instance->Move(*unit, at + 30.f * Vec3{std::cos(turn), 0, std::sin(turn)}, 0,
                                      nullptr, InputMode::movement);
  }
}

std::string gShots;  ///< --screenshots DIR: each case's last frame as a PNG there
int gSamples = WindowOptions{}.samples;  ///< --samples N: multisampling as the game asks, or not
bool gSprites = true;  ///< --no-sprites: every small model drawn as its meshes, to compare

struct Timing {
  double frameMs = 0;  ///< median wall time of the draw
  double cpuMs = 0;    ///< median CPU time of this thread in it: our own work, not the GPU's
  double workMs = 0;   ///< median CPU time of every thread in it: ours and the rasteriser's
};

/// Milliseconds of CPU time of all this process's threads since an arbitrary start.
double ProcessMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

/// The median frame of the world's draw, after a warm-up.
Timing MedianFrameMs(ClientLoop& loop, MatchWorld& world, Vec2 viewport, const std::string& shot) {
  std::vector<double> frames, cpu, work;
  for (int f = 0; f < kWarmUpFrames + kTimedFrames; ++f) {
    SDL_PumpEvents();
    // The pointer rests mid-screen: at a corner, edge scrolling would carry the view away.
    FrameInput input;
    input.pointer = viewport / 2.f;
    world.Frame(input, viewport);
    loop.renderer().ClearTotals();
    const double t0 = WallMs(), c0 = rts::bench::ThreadMs(), p0 = ProcessMs();
    world.Render(loop.renderer(), viewport);
    const double c1 = rts::bench::ThreadMs();
    gl::glFinish();
    if (f >= kWarmUpFrames) {
      frames.push_back(WallMs() - t0);
      cpu.push_back(c1 - c0);
      work.push_back(ProcessMs() - p0);
    }
    std::string error;
    if (f + 1 == kWarmUpFrames + kTimedFrames && !gShots.empty() &&
        !SaveScreenshot(gShots + "/" + shot, static_cast<int>(viewport.x),
                        static_cast<int>(viewport.y), error))
      std::fprintf(stderr, "bench_client: %s\n", error.c_str());
    SDL_GL_SwapWindow(loop.window().sdl());
  }
  std::sort(frames.begin(), frames.end());
  std::sort(cpu.begin(), cpu.end());
  std::sort(work.begin(), work.end());
  return {frames[frames.size() / 2], cpu[cpu.size() / 2], work[work.size() / 2]};
}

bool RunSize(const Content& content, int width, int height) {
  LoopOptions options;
  options.window.width = width;
  options.window.height = height;
  options.window.vsync = false;
  options.window.samples = gSamples;
  ClientLoop loop;
  bool noDisplay = false;
  if (!loop.Open(options, "bench_client", noDisplay)) return false;
  loop.renderer().UseSprites(gSprites);
  int w = 0, h = 0;
  loop.window().DrawableSize(w, h);
  const Vec2 viewport{static_cast<float>(w), static_cast<float>(h)};
  const std::string size =
      fmt::format("{}x{}{}", w, h,
                  loop.window().samples() > 0 ? fmt::format(" {}x MSAA", loop.window().samples())
                                              : std::string());

  // The map as shipped is measured first and again last, and each case is judged beside the mean
  // of the two: on a shared machine the neighbours' load drifts over the minutes a size takes.
  struct Case {
    int extra;
    bool walking;
    Timing t{};
    DrawStats stats{};
    std::size_t held = 0;
  };
  std::vector<Case> cases{{0, false},    {500, false}, {1000, false},
                          {2000, false}, {2000, true}, {0, false}};
  for (Case& c : cases) {
    MatchWorld world(content);
    MatchOptions match;
    match.map = "green_valley";
    if (!world.Start(match)) return false;
    world.UseDisplay(loop.renderer(), nullptr, RTS_SOURCE_DIR "/content");
    if (c.extra > 0) AddUnits(content, *world.scene(), c.extra, c.walking);
    c.t = MedianFrameMs(
        loop, world, viewport,
        fmt::format("client_{}_{}{}.png", size, c.extra, c.walking ? "_walking" : ""));
    c.stats = loop.renderer().totals();
    c.held = loop.renderer().sprites();
  }
  const Case &first = cases.front(), &last = cases.back();
  const double shipped = (first.t.frameMs + last.t.frameMs) / 2,
               shippedWork = (first.t.workMs + last.t.workMs) / 2;
  fmt::print(
      "client {} green_valley: {:.2f} ms ({:.2f} first, {:.2f} last), {:.2f} ms of it submitting, "
      "{:.2f} ms of CPU in all threads ({:.2f} first, {:.2f} last; {} draw calls, {} shapes, {} "
      "whole models ({} of them pictures), {} triangles, {} on the ground, {} culled)\n",
      size, shipped, first.t.frameMs, last.t.frameMs, first.t.cpuMs, shippedWork, first.t.workMs,
      last.t.workMs, first.stats.drawCalls, first.stats.shapes, first.stats.models,
      first.stats.sprites, first.stats.triangles, first.stats.groundTriangles, first.stats.culled);
  for (std::size_t i = 1; i + 1 < cases.size(); ++i) {
    const Case& c = cases[i];
    const DrawStats& stats = c.stats;
    fmt::print(
        "client {} green_valley +{} units{}: {:.2f} ms, {:.2f} ms of it submitting, {:.2f} ms of "
        "CPU in all threads ({} draw calls, {} shapes, {} whole models ({} of them pictures, {} "
        "held, {} made), {} triangles, {} on the ground, {} culled), beside {:.2f} ms as "
        "shipped: {:+.0f}%, CPU beside {:.2f} ms: {:+.0f}%",
        size, c.extra, c.walking ? " walking" : "", c.t.frameMs, c.t.cpuMs, c.t.workMs,
        stats.drawCalls, stats.shapes, stats.models, stats.sprites, c.held, stats.spritesMade,
        stats.triangles, stats.groundTriangles, stats.culled, shipped,
        100 * (c.t.frameMs / shipped - 1), shippedWork, 100 * (c.t.workMs / shippedWork - 1));
    if (c.extra == 2000 && !c.walking) fmt::print(" (target: at most +100%)");
    fmt::print("\n");
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> sizes{{1280, 720}, {2400, 1080}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--screenshots" && i + 1 < argc) {
      gShots = argv[++i];
    } else if (a == "--samples" && i + 1 < argc) {
      gSamples = std::atoi(argv[++i]);
    } else if (a == "--no-sprites") {
      gSprites = false;
    } else if (int w = 0, h = 0; a == "--size" && i + 1 < argc &&
                                 std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      sizes = {{w, h}};
      ++i;
    } else {
      std::fprintf(
          stderr,
          "usage: bench_client [--screenshots DIR] [--samples N] [--size WxH] [--no-sprites]\n");
      return 2;
    }
  }
  LogCapture quiet;
  auto content = LoadGameContent(RTS_SOURCE_DIR "/content");
  if (!content->errors().empty()) {
    std::fprintf(stderr, "bench_client: the content has errors: %s\n",
                 content->errors().front().c_str());
    return 1;
  }
  for (auto [w, h] : sizes) {
    if (!RunSize(*content, w, h)) {
      const auto errors = quiet.Errors();
      std::fprintf(stderr, "bench_client: cannot run at %dx%d: %s\n", w, h,
                   errors.empty() ? "no reason logged" : errors.front().c_str());
      return 1;
    }
  }
  return 0;
}
