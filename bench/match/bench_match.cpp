// A whole match with every slot on autoplay (Normal), as fast as it runs, on one core:
//   rts bench match [--map NAME] [--seconds S] [--factions N] [--content DIR]
// Prints "name: value unit", one a line, each beside its target where the game has one: game
// seconds per wall second over the match and in each 5-minute segment, the peak count of units
// and buildings, resident memory (peak, and at each segment's end beside the live entities, to
// show growth that is not theirs), and the share of frame time in each system from the game's own
// timing hooks (platform/frame_timing.h), taken over one frame in seven. The game-s per CPU-s
// figures beside the wall figures leave out time the shared machine spent on others. --content plays another content folder (a
// copy with the computer players' ceilings raised, from make_stress_content.py, measures the game
// at a bigger peak than the shipped content reaches).
#include <fmt/core.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../bench_clock.h"
#include "game/content_check.h"
#include "game/frame_timing_groups.h"
#include "game/match_runner.h"
#include "game/scene_setup.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/frame_timing.h"
#include "platform/log.h"

using namespace rts;

namespace {

constexpr double kTargetOverall = 130;   ///< game-s per wall-s over the match
constexpr double kTargetSegment = 60;    ///< ... in its busiest 5 minutes
constexpr int kTargetPeakEntities = 300;  ///< units and buildings at the peak
constexpr long kSegmentFrames = 5 * 60 * 30;
/// Frames between two whose time is split by system: prime, so it keeps out of step with the
/// game's timers of whole seconds.
constexpr long kTimedEvery = 7;

struct Args {
  std::string map = "green_valley";
  double seconds = 1800;
  int factions = 0;  ///< 0: every slot of the map
  std::string content = RTS_SOURCE_DIR "/content";
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "rts bench match: %s\nusage: rts bench match [--map NAME] [--seconds S] "
                       "[--factions N] [--content DIR]\n", problem.c_str());
  return 2;
}

bool Parse(int argc, char** argv, Args& a, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      problem = fmt::format("{} needs a value", arg);
      return false;
    }
    const std::string value = argv[++i];
    char* end = nullptr;
    if (arg == "--map") {
      a.map = value;
    } else if (arg == "--seconds") {
      a.seconds = std::strtod(value.c_str(), &end);
      if (*end || !(a.seconds > 0)) problem = "--seconds: expected a number above 0";
    } else if (arg == "--factions") {
      a.factions = static_cast<int>(std::strtol(value.c_str(), &end, 10));
      if (*end || a.factions < 2) problem = "--factions: expected a whole number of at least 2";
    } else if (arg == "--content") {
      a.content = value;
    } else {
      problem = fmt::format("unknown argument '{}'", arg);
    }
    if (!problem.empty()) return false;
  }
  return true;
}

/// Units and buildings the factions hold now.
int Entities() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return 0;
  int n = 0;
  for (const GameManager::FactionInfo& f : gm->Factions)
    if (const FactionManager* fm = f.FactionMgr.get()) {
      for (const auto& u : fm->Units) n += u ? 1 : 0;
      for (const auto& b : fm->Buildings) n += b ? 1 : 0;
    }
  return n;
}

double ResidentMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

/// The map's own slots, cut to the first `n` (the player's slot among them), as the setup menu
/// would hand them over.
std::vector<FactionChoice> FirstSlots(const Content& content, const std::string& map, int n) {
  MatchRunner probe(content);
  MatchOptions o;
  o.map = map;
  std::vector<FactionChoice> out;
  if (!probe.Start(o) || !GameManager::Instance) return out;
  for (const GameManager::FactionInfo& f : GameManager::Instance->Factions) {
    if (static_cast<int>(out.size()) == n) break;
    out.push_back({f.Name, f.FactionColor, f.playerControlled, f.maxPopulation,
                   f.TypeInfo.name(), f.npcMgr.name()});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  std::string problem;
  if (!Parse(argc, argv, args, problem)) return Usage(problem);
  auto content = [&] {
    LogCapture quiet;
    return LoadGameContent(args.content);
  }();
  if (!content->errors().empty()) {
    std::fprintf(stderr, "rts bench match: the content in %s has errors (see `rts validate`)\n",
                 args.content.c_str());
    return 1;
  }
  if (!content->HasScene(args.map)) return Usage(fmt::format("there is no map named '{}'", args.map));

  MatchOptions options;
  options.map = args.map;
  options.seconds = args.seconds;
  options.autoplay = true;
  options.autoplayLevel = "normal";
  if (args.factions > 0) {
    options.setup = FirstSlots(*content, args.map, args.factions);
    if (static_cast<int>(options.setup.size()) < args.factions)
      return Usage(fmt::format("--factions: '{}' has {} faction slots", args.map,
                               options.setup.size()));
  }

  MatchRunner runner(*content);
  if (!runner.Start(options)) return 1;
  const int factions = GameManager::Instance ? static_cast<int>(GameManager::Instance->Factions.size()) : 0;

  struct Segment {
    double wall = 0, cpu = 0;
    long frames = 0;
    int peak = 0, atEnd = 0;
    std::size_t objects = 0;
    double residentMB = 0;
  };
  std::vector<Segment> segments;
  int peak = Entities();
  double wall = 0, cpu = 0;
  double timedWall = 0;  ///< of the frames the systems' shares are taken from
  FrameTiming::Start(&GameTimingGroup);
  FrameTiming::Stop();
  while (!runner.Done()) {
    if (runner.frames() % kSegmentFrames == 0) segments.emplace_back();
    Segment& seg = segments.back();
    // The shares come from one frame in kTimedEvery: the hooks read the clock wherever the
    // system changes, and that cost would otherwise weigh on every figure above.
    const bool timed = runner.frames() % kTimedEvery == 0;
    if (timed) FrameTiming::Resume();
    // Only the frame is timed: the counting below is the bench's, not the game's.
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = bench::ThreadMs();
    runner.Frame();
    const double dc = (bench::ThreadMs() - c0) / 1e3;
    const double dw = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    if (timed) {
      FrameTiming::Stop();
      timedWall += dw;
    }
    seg.wall += dw;
    seg.cpu += dc;
    wall += dw;
    cpu += dc;
    ++seg.frames;
    if (runner.frames() % 30 == 0 || runner.Done() || seg.frames == kSegmentFrames) {
      const int n = Entities();
      seg.peak = std::max(seg.peak, n);
      peak = std::max(peak, n);
      if (seg.frames == kSegmentFrames || runner.Done()) {
        seg.atEnd = n;
        seg.objects = runner.scene() ? runner.scene()->objectCount() : 0;
        seg.residentMB = ResidentMB();
      }
    }
  }

  const double gameSeconds = runner.gameSeconds();
  fmt::print("content: {}\n", args.content);
  fmt::print("map: {}\n", args.map);
  fmt::print("factions: {}\n", factions);
  fmt::print("game_seconds: {:.0f} s\n", gameSeconds);
  fmt::print("winner: {}\n", [&] {
    MatchReport r = runner.Report();
    return r.winner.empty() ? std::string("none") : r.winner;
  }());
  fmt::print("overall: {:.1f} game-s/wall-s (target: at least {:.0f})\n", gameSeconds / wall,
             kTargetOverall);
  fmt::print("overall_cpu: {:.1f} game-s/cpu-s\n", gameSeconds / cpu);
  double slowest = 1e300;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    const double game = s.frames / 30.0;
    slowest = std::min(slowest, game / s.wall);
    fmt::print("segment_{}_{}min: {:.1f} game-s/wall-s, {:.1f} game-s/cpu-s, peak {} units and "
               "buildings, {} at its end, {} objects, {:.1f} MB resident\n",
               i + 1, static_cast<int>((i * kSegmentFrames + s.frames) / 1800), game / s.wall,
               game / s.cpu, s.peak, s.atEnd, s.objects, s.residentMB);
  }
  fmt::print("busiest_segment: {:.1f} game-s/wall-s (target: at least {:.0f})\n", slowest,
             kTargetSegment);
  fmt::print("peak_units_and_buildings: {} (target: at least {})\n", peak, kTargetPeakEntities);
  fmt::print("peak_resident_memory: {:.1f} MB\n", PeakResidentMB());
  // Shares of the frames' time: the bench's own counting between frames is in none of them.
  double named = 0;
  for (int g = 0; g < FrameTiming::kGroupCount; ++g) {
    const auto group = static_cast<FrameTiming::Group>(g);
    std::string name = FrameTiming::kGroupNames[g];
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    double seconds = FrameTiming::Seconds(group);
    if (group == FrameTiming::kOther) seconds = timedWall - named;
    named += seconds;
    fmt::print("share_{}: {:.1f} %\n", name, 100 * seconds / timedWall);
  }
  return 0;
}
