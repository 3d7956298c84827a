// The command-line program: play, sim, tournament, validate, replay, bench.
#include <unistd.h>

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

#include "client/client.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "game/replay.h"
#include "game/tournament.h"
#include "match/faction_type_info.h"
#include "platform/log.h"

namespace {

/// `rts validate [DIR]`: 0 valid, 1 problems found, 2 the folder cannot be validated at all.
/// A folder inside a content tree is checked against the whole tree (templates and assets from
/// elsewhere resolve); only the problems of its own files are shown.
int Validate(const std::string& arg) {
  namespace fs = std::filesystem;
  // Exit codes 1 and 2 are kept apart in order: whatever stops validation altogether returns 2
  // before any content is loaded, problems in the folder's own files return 1, and a folder
  // without content files returns 2 at the end.
  const fs::path dir(arg);
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (!fs::exists(st)) {
    std::fprintf(stderr, "rts validate: %s does not exist\n", arg.c_str());
    return 2;
  }
  if (!fs::is_directory(st)) {
    std::fprintf(stderr, "rts validate: %s is not a folder\n", arg.c_str());
    return 2;
  }
  // Opening an iterator is the test for read permission: status() can succeed on a folder whose
  // entries cannot be listed. The iterator itself is not used further.
  fs::directory_iterator probe(dir, ec);
  if (ec) {
    std::fprintf(stderr, "rts validate: cannot read %s: %s\n", arg.c_str(), ec.message().c_str());
    return 2;
  }
  const fs::path root = rts::ContentRoot(dir);
  // The load covers the whole tree under root, not just dir, so both the file list and the error
  // list need filtering through within() below.
  auto content = rts::LoadGameContent(root);

  // Which of the tree's files (and unreadable entries) lie inside the folder asked for.
  const fs::path inside = fs::weakly_canonical(fs::absolute(dir), ec);
  // Paths are compared component by component after both are made absolute and canonical. With
  // inside ending in content/units, content/units/a.json matches because every component of inside
  // is used up, while content/units2/a.json stops at units2. A plain string prefix test would
  // accept both. A name that cannot be resolved counts as outside.
  auto within = [&](const std::string& name) {
    std::error_code e;
    const fs::path p = fs::weakly_canonical(fs::absolute(name), e);
    auto [a, b] = std::mismatch(inside.begin(), inside.end(), p.begin(), p.end());
    return !e && a == inside.end();
  };
  std::size_t files = 0;
  for (const auto& f : content->files()) files += within(f) ? 1 : 0;
  std::vector<std::string> shown;
  std::size_t elsewhere = 0;
  for (const auto& e : content->errors()) {
    // The text before the first ": " is taken as the file name. An error without that separator
    // gives npos, and substr then hands the whole string to within().
    const auto colon = e.find(": ");
    if (!within(e.substr(0, colon))) {
      ++elsewhere;
      continue;
    }
    // A problem reported twice is shown and counted once. The linear search keeps the problems in
    // the order the loader gave them.
    if (std::find(shown.begin(), shown.end(), e) == shown.end()) shown.push_back(e);
  }
  // The problems go to stdout and the summaries to stderr, so a script can collect the bare list.
  for (const auto& e : shown) std::printf("%s\n", e.c_str());
  if (elsewhere != 0)
    std::fprintf(stderr, "rts validate: %zu more problem%s in files of %s outside %s\n", elsewhere,
                 elsewhere == 1 ? "" : "s", root.string().c_str(), arg.c_str());
  // Problems are tested before the file count, so a folder whose only entries are unreadable gives
  // 1 with its problems listed instead of being called empty.
  if (!shown.empty()) {
    std::fprintf(stderr, "rts validate: %zu problem%s in %s\n", shown.size(),
                 shown.size() == 1 ? "" : "s", arg.c_str());
    return 1;
  }
  if (files == 0) {
    std::fprintf(stderr, "rts validate: %s holds no content (no .json files)\n", arg.c_str());
    return 2;
  }
  if (root == dir)
    std::fprintf(stderr, "rts validate: %s is valid (%zu templates, %zu scenes)\n", arg.c_str(),
                 content->TemplateNames().size(), content->SceneNames().size());
  else
    std::fprintf(stderr, "rts validate: %s is valid (%zu file%s, checked against %s)\n",
                 arg.c_str(), files, files == 1 ? "" : "s", root.string().c_str());
  return 0;
}

/// Loads the shipped content, refusing to go on when it has problems.
std::unique_ptr<rts::Content> LoadContentOrExplain(const std::string& dir, const char* command) {
  auto content = rts::LoadGameContent(dir);
  // A null result means the reason is already on stderr, so callers just return 1. Content that
  // loaded with even one error is never handed on.
  if (!content->errors().empty()) {
    for (const auto& e : content->errors()) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "rts %s: the content has problems (see above; `rts validate`)\n", command);
    return nullptr;
  }
  return content;
}

// The options of `rts sim`. Numbers stay as text until Sim parses them, so a bad value gets the
// one-line message of UserError. The Given flags are filled in by main after parsing, because the
// values alone cannot tell a default from the same value typed by the user.
struct SimArgs {
  rts::MatchOptions match;
  std::string seconds = "300";
  std::string seed = "1";
  std::string runs = "1";
  std::string autoplay;  ///< the level given with --autoplay; empty: normal
  bool autoplayGiven = false;
  std::string report = "text";
  bool reportGiven = false;
  bool quiet = false;
  bool entities = false;
  std::string contentDir = "content";
  std::string record;  ///< write the match's replay here
  std::string resume;  ///< continue the match saved (or recorded) in this file
};

// --- Argument checks: every user error is one line on stderr and exit code 2 ---------------

constexpr int kUserError = 2;

// Returns the exit code so that a caller can print and leave in one statement.
int UserError(const char* command, const std::string& what) {
  std::fprintf(stderr, "rts %s: %s\n", command, what.c_str());
  return kUserError;
}

/// Empty when `text` is a finite number greater than 0; the problem otherwise.
std::string ParseSeconds(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  // from_chars ignores the locale and skips neither leading spaces nor a plus sign. It stops at
  // the first character it cannot use, so "12abc" leaves ptr short of end and is refused below as
  // not a number.
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (text.empty() || ptr != end || ec == std::errc::invalid_argument)
    return fmt::format("--seconds: '{}' is not a number", text);
  // Text such as "inf" or "nan" parses without an error code, so isfinite has to catch it. "1e999"
  // arrives here through result_out_of_range instead.
  if (ec == std::errc::result_out_of_range || !std::isfinite(out))
    return fmt::format("--seconds must be a finite number, got '{}'", text);
  if (out <= 0) return "--seconds must be greater than 0";
  return {};
}

/// Empty when `text` is a whole number in [min, max]; the problem otherwise.
template <class T>
std::string ParseWhole(const char* flag, const std::string& text, T min, T max, T& out) {
  const char* end = text.data() + text.size();
  // For a signed T, "-5" parses normally and fails the min test. For an unsigned T it gives
  // invalid_argument, which would read as "not a whole number" without the check that follows.
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // An unsigned parse refuses a sign: "-5" is a whole number, only out of range.
  const bool negative = std::is_unsigned_v<T> && text.size() > 1 && text[0] == '-' &&
                        text.find_first_not_of("0123456789", 1) == std::string::npos;
  if (!negative && (text.empty() || ptr != end || ec == std::errc::invalid_argument))
    return fmt::format("{}: '{}' is not a whole number", flag, text);
  // For an int, "99999999999" is reported here through result_out_of_range. In that case out was
  // not written, but the code is tested first and the result is an error either way.
  if (negative || ec == std::errc::result_out_of_range || out < min || out > max)
    return fmt::format("{} must be a whole number from {} to {}, got {}", flag, min, max, text);
  return {};
}

std::string ParseSeed(const std::string& text, std::uint64_t& out) {
  // The limits span the whole type, so the comparison with min and max can refuse nothing. Only a
  // negative number or one too large for 64 bits gets the range message.
  return ParseWhole<std::uint64_t>("--seed", text, 0, UINT64_MAX, out);
}

/// Empty when the content has a map of that name; the problem, with the maps there are, otherwise.
std::string CheckMap(const rts::Content& content, const std::string& map) {
  // The list of maps is built only on failure. The separator is added from the second name on,
  // giving for example "a, b, c", and "none" stands in for an empty list.
  if (content.HasScene(map)) return {};
  std::string names;
  for (const auto& n : content.SceneNames()) names += (names.empty() ? "" : ", ") + n;
  return fmt::format("there is no map named '{}' (maps: {})", map, names.empty() ? "none" : names);
}

int Sim(SimArgs args) {
  // Each check runs only while problem is still empty, so the user sees the first mistake alone.
  // The checks that need no content come before the load, so a mistyped number is answered without
  // reading the content folder.
  std::string problem = ParseSeconds(args.seconds, args.match.seconds);
  if (problem.empty()) problem = ParseSeed(args.seed, args.match.seed);
  int runs = 1;
  if (problem.empty()) problem = ParseWhole("--runs", args.runs, 1, 1000000, runs);
  // --autoplay may come without a level, which leaves the string empty, so autoplayGiven is what
  // switches it on. An empty level becomes normal before the comparison, so the message below
  // always has a typed level to quote.
  if (problem.empty() && args.autoplayGiven) {
    args.match.autoplay = true;
    args.match.autoplayLevel = args.autoplay.empty() ? "normal" : args.autoplay;
    if (args.match.autoplayLevel != "easy" && args.match.autoplayLevel != "normal" &&
        args.match.autoplayLevel != "hard")
      problem = fmt::format("--autoplay: expected easy, normal or hard, got '{}'", args.autoplay);
  }
  // Only a text report that was asked for contradicts --entities. When --report was left out, its
  // default of text is quietly replaced by json just below.
  if (problem.empty() && args.entities && args.reportGiven && args.report == "text")
    problem = "--entities lists them in the JSON report: use --report json";
  if (!problem.empty()) return UserError("sim", problem);
  if (args.entities) args.report = "json";
  auto content = LoadContentOrExplain(args.contentDir, "sim");
  if (!content) return 1;
  // The map can be checked only once the content is loaded. A wrong name is still a user error
  // with code 2, while broken content above gives 1.
  if (problem = CheckMap(*content, args.match.map); !problem.empty())
    return UserError("sim", problem);

  // The record path is written once per pass of the loop below, so several runs would overwrite
  // each other's file.
  if (runs > 1 && (!args.record.empty() || !args.resume.empty()))
    return UserError("sim", "--record and --resume take one match: leave out --runs");
  std::string contentHash;
  rts::Replay saved;
  // The content is hashed only when a replay is to be read or written. The same hash serves both:
  // Load receives it along with the content, and StartRecording receives it for the new record.
  if (!args.record.empty() || !args.resume.empty()) {
    contentHash = rts::ContentHash(args.contentDir);
    if (!args.resume.empty()) {
      std::string error;
      if (!rts::SavedMatch::Load(args.resume, contentHash, *content, saved, error)) {
        std::fprintf(stderr, "rts sim: %s\n", error.c_str());
        return 1;
      }
    }
  }

  // The bar redraws its line with carriage returns, which would clutter a log file, so it is shown
  // only when stderr is a terminal.
  const bool bar = !args.quiet && isatty(STDERR_FILENO);
  for (int run = 0; run < runs; ++run) {
    // Each run is a whole match from a fresh scene: nothing of the one before reaches it.
    rts::MatchRunner runner(*content);
    if (!args.resume.empty()) {
      // The saved match's options, the time limit given here; its frames run first.
      const double seconds = args.match.seconds;
      const bool untilOver = args.match.untilOver;
      std::string error;
      if (!rts::ResumeMatch(runner, saved, error)) {
        std::fprintf(stderr, "rts sim: %s: %s\n", args.resume.c_str(), error.c_str());
        return 1;
      }
      // The saved options replace the command line's as a whole, including the limit they were
      // saved with. That is why seconds and untilOver are set aside first and put back after: the
      // progress bar reads args.match.seconds, and the runner gets the same two through SetLimit.
      args.match = saved.options;
      args.match.seconds = seconds;
      args.match.untilOver = untilOver;
      runner.SetLimit(seconds, untilOver);
    } else if (!runner.Start(args.match)) {
      return 1;
    }
    // A runner that is already recording must not be started again, so the call is skipped for it.
    if (!args.record.empty() && !runner.recording()) runner.StartRecording(contentHash);
    // Wall time is measured for the report and the progress bar only; play never reads it.
    const auto t0 = std::chrono::steady_clock::now();
    runner.RunToEnd([&](const rts::MatchRunner& r) {
      if (!bar) return;
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double limit = args.match.seconds;
      const int width = 30;
      // At 150 of 300 seconds this is 30 * 0.5 = 15 marks and 15 spaces. The clamp to 1.0 matters
      // when the time passes the limit: filled would exceed width, and the negative count of
      // spaces would turn into a huge string length.
      const int filled = static_cast<int>(width * std::min(1.0, r.gameSeconds() / limit));
      std::fprintf(stderr, "\r%s[%s%s] %7.1f / %.0f s  %6.0f fps  %zu entities ",
                   runs > 1 ? fmt::format("run {}/{} ", run + 1, runs).c_str() : "",
                   std::string(filled, '#').c_str(), std::string(width - filled, ' ').c_str(),
                   r.gameSeconds(), limit, wall > 0 ? r.frames() / wall : 0.0,
                   r.scene() ? r.scene()->objectCount() : 0);
    });
    if (bar) std::fprintf(stderr, "\n");
    auto report = runner.Report(args.entities);
    report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The replay is written before the report is printed and before the check result is looked at,
    // so a match that broke an invariant still leaves its record behind.
    if (!args.record.empty()) {
      std::string error;
      if (!rts::WriteReplayFile(args.record, runner.Recorded(), error)) {
        std::fprintf(stderr, "rts sim: %s\n", error.c_str());
        return 1;
      }
    }
    // JSON: one report a line; text: reports apart by a blank line.
    if (args.report == "json" || args.entities)
      std::printf("%s\n", report.Json().c_str());
    else
      std::printf("%s%s", run > 0 ? "\n" : "", report.Text().c_str());
    // stdout is buffered when it is piped. Flushing here puts each report out before the check
    // message on stderr and before the next run begins.
    std::fflush(stdout);
    // A failed check ends the whole command, so any remaining runs are not played.
    if (!report.checkFailure.empty()) {
      std::fprintf(stderr, "rts sim: check failed at %.1f s: %s\n", report.gameSeconds,
                   report.checkFailure.c_str());
      return 1;
    }
  }
  return 0;
}

/// The scene `rts play` opens with when no map is named (and the one leaving a match loads).
constexpr const char* kMainMenuScene = "Menu";

// The options of `rts replay`. The match's own settings are not among them, as they come from the
// recorded file.
struct ReplayArgs {
  std::string file;
  bool verify = false;
  std::string report = "text";
  bool entities = false;
  std::string contentDir = "content";
};

/// `rts replay FILE [--verify]`: re-runs a recorded match headless and prints its report; with
/// --verify, compares the state hashes the record kept and names the first frame that differs.
/// 0 when it replays (and agrees), 1 when it diverges or cannot be replayed here.
int ReplayCommand(const ReplayArgs& args) {
  if (args.entities && args.report == "text")
    return UserError("replay", "--entities lists them in the JSON report: use --report json");
  rts::Replay replay;
  std::string error;
  // The record is read before the content, so an unreadable file fails without the cost of loading
  // the content folder.
  if (!rts::ReadReplay(args.file, replay, error)) {
    std::fprintf(stderr, "rts replay: %s\n", error.c_str());
    return 1;
  }
  auto content = LoadContentOrExplain(args.contentDir, "replay");
  if (!content) return 1;
  // The refusal compares the record with the content at hand before any frame runs. An empty
  // string means it may be replayed.
  if (std::string why = rts::ReplayRefusal(replay, rts::ContentHash(args.contentDir), *content);
      !why.empty()) {
    std::fprintf(stderr, "rts replay: %s cannot be replayed: %s\n", args.file.c_str(),
                 why.c_str());
    return 1;
  }
  rts::MatchRunner runner(*content);
  rts::ReplayCheck check;
  const auto t0 = std::chrono::steady_clock::now();
  // A false result means the replay could not be run, which is different from a divergence: that
  // comes back in check with a true result.
  if (!rts::RunReplay(runner, replay, args.verify, check)) return 1;
  auto report = runner.Report(args.entities);
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (args.report == "json" || args.entities)
    std::printf("%s\n", report.Json().c_str());
  else
    std::printf("%s", report.Text().c_str());
  std::fflush(stdout);
  if (!args.verify) return 0;
  // Frames turn into game seconds at 30 a second, so frame 450 is shown as second 15.0. A
  // lastAgreeingFrame of 0 means that no kept hash agreed before this one.
  if (check.diverged) {
    std::fprintf(stderr,
                 "rts replay: diverges at frame %ld (game second %.1f): state hash %016llx, the "
                 "record has %016llx; %s\n",
                 check.frame, check.frame / 30.0, static_cast<unsigned long long>(check.actual),
                 static_cast<unsigned long long>(check.expected),
                 check.lastAgreeingFrame > 0
                     ? fmt::format("the last to agree was frame {}", check.lastAgreeingFrame).c_str()
                     : "no kept hash before it");
    return 1;
  }
  std::fprintf(stderr, "rts replay: verified: %zu kept hashes and the final one agree (%ld frames)\n",
               replay.hashes.size(), replay.frameCount());
  return 0;
}

// The options of `rts tournament`. The parser lets sides through only with two entries, and types
// with none or two, which the indexing in Tournament relies on.
struct TournamentArgs {
  rts::TournamentOptions options;
  std::vector<std::string> sides;
  std::vector<std::string> types;  ///< faction type of side A and of side B; empty: the map's
  std::string report = "text";
  std::string contentDir = "content";
};

/// `rts tournament A B`: 0 when every game was played, 1 when one could not be.
int Tournament(TournamentArgs& args) {
  for (const std::string& side : args.sides)
    if (side != "easy" && side != "normal" && side != "hard")
      return UserError("tournament", fmt::format("expected easy, normal or hard, got '{}'", side));
  args.options.sideA = args.sides[0];
  args.options.sideB = args.sides[1];
  if (!args.types.empty()) {
    args.options.typeA = args.types[0];
    args.options.typeB = args.types[1];
  }
  // Zero means --jobs was not given. sysconf returns -1 when it cannot tell the number of cores,
  // and the max turns that into one job.
  if (args.options.jobs <= 0) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    args.options.jobs = static_cast<int>(std::max(1L, cores));
  }
  auto content = LoadContentOrExplain(args.contentDir, "tournament");
  if (!content) return 1;
  if (const std::string problem = CheckMap(*content, args.options.map); !problem.empty())
    return UserError("tournament", problem);
  // The names are looked up before any game starts, so a mistyped type is reported as a user error
  // instead of surfacing during the tournament.
  for (const std::string& type : args.types)
    if (!content->Find<rts::FactionTypeInfo>(type))
      return UserError("tournament", fmt::format("expected the name of a faction type, got '{}'", type));
  const rts::TournamentReport report = rts::RunTournament(*content, args.options);
  if (args.report == "json")
    std::printf("%s\n", report.Json().c_str());
  else
    std::printf("%s", report.Text().c_str());
  // The report is printed first, so the results of the games that were played are not lost when
  // another one failed.
  for (const auto& g : report.games)
    if (!g.error.empty()) return 1;
  return 0;
}

// The options of `rts play`, kept apart from ClientOptions because some need parsing or a decision
// in Play first. The frames default of "0" means no limit.
struct PlayArgs {
  rts::MatchOptions match;
  std::string seed = "1";
  std::string frames = "0";
  std::string screenshot;
  std::string width = "1280", height = "720";
  bool gles = false;
  std::string script;
  std::string report;
  bool entities = false;
  std::string contentDir = "content";
  bool mapGiven = false;
  bool noFallback = false;
  std::string record;
  std::string resume;  ///< a file, or empty with resumeGiven: the client's own save
  bool resumeGiven = false;
};

/// The map `rts play` plays headless when there is no display to show the menus on.
constexpr const char* kDefaultMap = "green_valley";

/// Neither an X nor a Wayland display, nor a video driver chosen by hand: nothing to open a
/// window on. (A DISPLAY that names no server is a mistake to report, not a reason to fall back.)
bool NoDisplay() {
  // getenv gives null only for a variable that is not set, so one set to an empty string still
  // counts as a display here.
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
         !std::getenv("SDL_VIDEODRIVER");
}

/// `rts play` without a display: the match headless with the player's slot on autoplay, a
/// progress bar, the report, and the last frame drawn offscreen.
void FallBackToHeadless(const PlayArgs& args, rts::ClientOptions& o, long frames) {
  // Without --map, args.match.map holds the menu scene that main put there. A menu is no match to
  // play headless, so the default map takes its place.
  o.match.map = args.mapGiven ? args.match.map : kDefaultMap;
  o.match.autoplay = true;
  o.headless = true;
  // At 30 frames a game second, --frames 900 becomes 30 seconds. Without --frames the limit stays
  // at the default of ClientOptions.
  if (frames > 0) o.headlessSeconds = static_cast<double>(frames) / 30;
  o.screenshot = !args.screenshot.empty()
                     ? args.screenshot
                     : (std::filesystem::temp_directory_path() /
                        fmt::format("rts-play-{}.png", o.match.map))
                           .string();
  if (o.report.empty()) o.report = "text";
  std::fprintf(stderr,
               "rts play: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): playing "
               "%s headless for %.0f s with your slot on autoplay (--no-fallback: fail instead)\n",
               o.match.map.c_str(), o.headlessSeconds);
  if (!isatty(STDERR_FILENO)) return;
  const double limit = o.headlessSeconds;
  const auto t0 = std::chrono::steady_clock::now();
  // limit and t0 are captured by value because the callback is called from RunClient, after this
  // function and its locals are gone.
  o.progress = [limit, t0](double seconds, std::size_t objects, bool done) {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int width = 30;
    // The clamp keeps filled at or below width, so the count of spaces below cannot turn negative.
    const int filled = static_cast<int>(width * std::min(1.0, seconds / limit));
    // The rate is worked out from game time: 60 game seconds in 3 seconds of wall time are 60 * 30
    // / 3 = 600 fps. Before any wall time has passed it shows 0 instead of dividing by zero.
    std::fprintf(stderr, "\r[%s%s] %7.1f / %.0f s  %6.0f fps  %zu objects ",
                 std::string(filled, '#').c_str(), std::string(width - filled, ' ').c_str(),
                 seconds, limit, wall > 0 ? seconds * 30 / wall : 0.0, objects);
    if (done) std::fprintf(stderr, "\n");
  };
}

int Play(const PlayArgs& args) {
  rts::ClientOptions o;
  long frames = 0;
  std::string problem = ParseSeed(args.seed, o.match.seed);
  // "0" is the default and skips the range check, so typing --frames 0 means the same as leaving
  // it out.
  if (problem.empty() && args.frames != "0")
    problem = ParseWhole<long>("--frames", args.frames, 1, 100000000, frames);
  if (problem.empty()) problem = ParseWhole("--width", args.width, 64, 16384, o.width);
  if (problem.empty()) problem = ParseWhole("--height", args.height, 64, 16384, o.height);
  // frames is still 0 here unless --frames was given. A script also has an end of its own, so it
  // makes a screenshot possible without --frames.
  if (problem.empty() && !args.screenshot.empty() && frames == 0 && args.script.empty())
    problem = "--screenshot needs --frames (the frame to save)";
  if (problem.empty() && args.entities && args.report == "text")
    problem = "--entities lists them in the JSON report: use --report json";
  if (problem.empty() && !args.script.empty()) problem = rts::CheckScript(args.script);
  if (!problem.empty()) return UserError("play", problem);
  auto content = LoadContentOrExplain(args.contentDir, "play");
  if (!content) return 1;
  if (problem = CheckMap(*content, args.match.map); !problem.empty())
    return UserError("play", problem);
  // The client gets a bare pointer and ownership stays here: content must live until RunClient
  // returns, which this scope ensures.
  o.content = content.get();
  o.contentDir = args.contentDir;
  o.match.map = args.match.map;
  o.frames = frames;
  o.screenshot = args.screenshot;
  o.gles = args.gles;
  o.script = args.script;
  o.entities = args.entities;
  o.report = args.entities && args.report.empty() ? "json" : args.report;
  o.record = args.record;
  // Two fields carry three cases: no resume, resume with an empty file name for the client's own
  // save, and resume from a named file.
  o.resume = args.resumeGiven;
  o.resumeFile = args.resume;
  // A script turns the fallback off, since its input events are meant for the client proper and
  // not for a match on autoplay.
  const bool headless = NoDisplay() && !args.noFallback && args.script.empty();
  // This has to follow the assignments above, because it replaces the map, the screenshot path and
  // an empty report format that they set.
  if (headless) FallBackToHeadless(args, o, frames);
  // The fallback may have switched to the default map, which a folder given with --content need
  // not have, so the map is checked a second time.
  if (problem = CheckMap(*content, o.match.map); !problem.empty()) return UserError("play", problem);
  const int status = rts::RunClient(o);
  if (headless && status == 0)
    std::fprintf(stderr, "rts play: the last frame is saved in %s\n", o.screenshot.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Usage lines name the command players type, not the build path.
  CLI::App app{"rts: a real-time strategy game", "./rts"};
  // Exactly one subcommand is required, so a bare `rts` ends as a parse error and one of the
  // branches at the end of main applies after a successful parse.
  app.require_subcommand(1);

  std::string validateDir = "content";
  auto* validate = app.add_subcommand("validate", "check every content file, print each problem");
  validate->add_option("dir", validateDir, "content folder")->capture_default_str();

  SimArgs sim;
  auto* simCmd = app.add_subcommand("sim", "run a match headless and print a report");
  simCmd->add_option("--map", sim.match.map, "map scene")->capture_default_str();
  simCmd->add_option("--seed", sim.seed, "random seed, 0 to 18446744073709551615")
      ->capture_default_str();
  simCmd->add_option("--seconds", sim.seconds, "game seconds to run (the limit with --until-over)")
      ->capture_default_str();
  simCmd->add_option("--runs", sim.runs, "play the same match this many times in one process")
      ->capture_default_str();
  simCmd->add_flag("--until-over", sim.match.untilOver, "stop when the match is won or lost");
  // With zero or one value expected, a bare --autoplay is accepted and leaves the string empty.
  // Only the option's count then shows that it was there.
  simCmd->add_option("--autoplay", sim.autoplay,
                     "an NPC plays the player's slot too: easy, normal (without a level) or hard")
      ->expected(0, 1);
  simCmd->add_flag("--check", sim.match.check,
                   "hold the whole game's invariants every game second; stop at the first broken one");
  simCmd->add_option("--report", sim.report, "report format")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  simCmd->add_flag("--quiet", sim.quiet, "no progress bar");
  simCmd->add_flag("--entities", sim.entities,
                   "the JSON report lists every unit and building (implies --report json)");
  simCmd->add_option("--content", sim.contentDir, "content folder")->capture_default_str();

  TournamentArgs tour;
  auto* tourCmd = app.add_subcommand(
      "tournament", "play headless matches between two NPC difficulties and print the results");
  tourCmd->add_option("--map", tour.options.map, "map scene")->capture_default_str();
  tourCmd->add_option("--games", tour.options.games, "matches to play")
      ->check(CLI::Range(1, 10000))
      ->capture_default_str();
  tourCmd->add_option("--seconds", tour.options.seconds, "game seconds before a match is a draw")
      ->check(CLI::Range(1.0, 1e6))
      ->capture_default_str();
  tourCmd->add_option("--jobs", tour.options.jobs, "matches at once (default: one per core)")
      ->check(CLI::Range(1, 256));
  // Zero lies outside the range the option accepts, so it can only mean that the user gave no
  // number. Tournament then picks one job per core.
  tour.options.jobs = 0;
  tourCmd->add_option("--report", tour.report, "report format")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  tourCmd->add_option("--types", tour.types,
                      "faction types of side A and side B (default: the map's for each slot)")
      ->expected(2);
  tourCmd->add_option("--content", tour.contentDir, "content folder")->capture_default_str();
  tourCmd->add_option("sides", tour.sides, "the two difficulties: easy, normal or hard")
      ->required()
      ->expected(2);

  PlayArgs play;
  auto* playCmd = app.add_subcommand("play", "play a match in a window");
  // No default is captured for the help text here, because the menu scene is filled in only after
  // parsing.
  playCmd->add_option("--map", play.match.map,
                      "go straight into a match on this map (without it: the main menu)");
  playCmd->add_option("--seed", play.seed, "random seed")->capture_default_str();
  playCmd->add_option("--frames", play.frames, "run this many frames, then quit");
  playCmd->add_option("--screenshot", play.screenshot, "with --frames: write the last frame as a PNG");
  playCmd->add_option("--width", play.width, "window width")->capture_default_str();
  playCmd->add_option("--height", play.height, "window height")->capture_default_str();
  playCmd->add_flag("--gles", play.gles, "use OpenGL ES 3.0");
  playCmd->add_option("--script", play.script,
                      "play a JSON script of timed input events, then quit (see README)");
  playCmd->add_option("--report", play.report, "print the match report when the window closes")
      ->check(CLI::IsMember({"text", "json"}));
  playCmd->add_flag("--entities", play.entities,
                    "the JSON report lists every unit and building (implies --report json)");
  playCmd->add_option("--content", play.contentDir, "content folder")->capture_default_str();
  playCmd->add_flag("--no-fallback", play.noFallback,
                    "without a display, fail instead of playing headless");

  simCmd->add_option("--record", sim.record, "write the match's replay to this file");
  simCmd->add_option("--resume", sim.resume,
                     "continue the match saved or recorded in this file (to --seconds in all)");
  playCmd->add_option("--record", play.record, "write the match's replay to this file");
  playCmd->add_option("--resume", play.resume,
                      "continue the saved match (the client's own save, or this file)")
      ->expected(0, 1);

  ReplayArgs replay;
  auto* replayCmd = app.add_subcommand("replay", "re-run a recorded match headless");
  replayCmd->add_option("file", replay.file, "the replay")->required();
  replayCmd->add_flag("--verify", replay.verify,
                      "compare the state hashes with the record's; name the first frame that differs");
  replayCmd->add_option("--report", replay.report, "report format")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  replayCmd->add_flag("--entities", replay.entities,
                      "the JSON report lists every unit and building (implies --report json)");
  replayCmd->add_option("--content", replay.contentDir, "content folder")->capture_default_str();

  // The two help requests derive from ParseError in CLI11, so they must be caught before it.
  // Otherwise --help would be printed as an error with code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, the subcommand it belongs to, and the way to more help; always exit code 2.
    std::string where = "rts";
    // get_subcommands() lists those met on the command line, so a bad option after sim gives "rts
    // sim: ... (see ./rts sim --help)", while an error before any subcommand names just rts.
    for (const auto* sub : app.get_subcommands()) where += " " + sub->get_name();
    std::fprintf(stderr, "%s: %s (see ./%s --help)\n", where.c_str(), e.what(),
                 where.c_str());
    return kUserError;
  }
  if (*playCmd) {
    // The count is read before the menu scene is filled in, and mapGiven carries the answer on:
    // the headless fallback needs it to tell a map the user chose from the menu.
    play.mapGiven = playCmd->count("--map") > 0;
    if (!play.mapGiven) play.match.map = kMainMenuScene;
    play.resumeGiven = playCmd->count("--resume") > 0;
    return Play(play);
  }
  if (*replayCmd) return ReplayCommand(replay);
  if (*validate) return Validate(validateDir);
  if (*tourCmd) return Tournament(tour);
  if (*simCmd) {
    // Both counts tell Sim what the strings cannot: an empty autoplay level may mean a bare flag
    // or none, and "text" may be typed or the default.
    sim.autoplayGiven = simCmd->count("--autoplay") > 0;
    sim.reportGiven = simCmd->count("--report") > 0;
    return Sim(sim);
  }
  return 0;
}
