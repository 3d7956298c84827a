// The command-line program: play, sim, validate, replay, bench.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "client/client.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "platform/log.h"

namespace {

/// `rts validate [DIR]`: 0 valid, 1 problems found, 2 the folder cannot be validated at all.
/// A folder inside a content tree is checked against the whole tree (templates and assets from
/// elsewhere resolve); only the problems of its own files are shown.
int Validate(const std::string& arg) {
  namespace fs = std::filesystem;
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
  fs::directory_iterator probe(dir, ec);
  if (ec) {
    std::fprintf(stderr, "rts validate: cannot read %s: %s\n", arg.c_str(), ec.message().c_str());
    return 2;
  }
  const fs::path root = rts::ContentRoot(dir);
  auto content = rts::LoadGameContent(root);

  // Which of the tree's files (and unreadable entries) lie inside the folder asked for.
  const fs::path inside = fs::weakly_canonical(fs::absolute(dir), ec);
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
    const auto colon = e.find(": ");
    if (!within(e.substr(0, colon))) {
      ++elsewhere;
      continue;
    }
    if (std::find(shown.begin(), shown.end(), e) == shown.end()) shown.push_back(e);
  }
  for (const auto& e : shown) std::printf("%s\n", e.c_str());
  if (elsewhere != 0)
    std::fprintf(stderr, "rts validate: %zu more problem%s in files of %s outside %s\n", elsewhere,
                 elsewhere == 1 ? "" : "s", root.string().c_str(), arg.c_str());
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
  if (!content->errors().empty()) {
    for (const auto& e : content->errors()) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "rts %s: the content has problems (see above; `rts validate`)\n", command);
    return nullptr;
  }
  return content;
}

struct SimArgs {
  rts::MatchOptions match;
  std::string report = "text";
  bool quiet = false;
  std::string contentDir = "content";
};

int Sim(const SimArgs& args) {
  auto content = LoadContentOrExplain(args.contentDir, "sim");
  if (!content) return 1;
  rts::MatchRunner runner(*content);
  if (!runner.Start(args.match)) return 1;
  // Wall time is measured for the report and the progress bar only; play never reads it.
  const auto t0 = std::chrono::steady_clock::now();
  const bool bar = !args.quiet && isatty(STDERR_FILENO);
  runner.RunToEnd([&](const rts::MatchRunner& r) {
    if (!bar) return;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double limit = args.match.seconds;
    const int width = 30;
    const int filled = static_cast<int>(width * std::min(1.0, r.gameSeconds() / limit));
    std::fprintf(stderr, "\r[%s%s] %7.1f / %.0f s  %6.0f fps  %zu entities ",
                 std::string(filled, '#').c_str(), std::string(width - filled, ' ').c_str(),
                 r.gameSeconds(), limit, wall > 0 ? r.frames() / wall : 0.0,
                 r.scene() ? r.scene()->objectCount() : 0);
  });
  if (bar) std::fprintf(stderr, "\n");
  auto report = runner.Report();
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (args.report == "json")
    std::printf("%s\n", report.Json().c_str());
  else
    std::printf("%s", report.Text().c_str());
  return 0;
}

struct PlayArgs {
  rts::MatchOptions match;
  long frames = 0;
  std::string screenshot;
  int width = 1280, height = 720;
  bool gles = false;
  std::string contentDir = "content";
};

int Play(const PlayArgs& args) {
  auto content = LoadContentOrExplain(args.contentDir, "play");
  if (!content) return 1;
  rts::ClientOptions o;
  o.content = content.get();
  o.contentDir = args.contentDir;
  o.match = args.match;
  o.frames = args.frames;
  o.screenshot = args.screenshot;
  o.width = args.width;
  o.height = args.height;
  o.gles = args.gles;
  return rts::RunClient(o);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rts: a real-time strategy game"};
  app.require_subcommand(1);

  std::string validateDir = "content";
  auto* validate = app.add_subcommand("validate", "check every content file, print each problem");
  validate->add_option("dir", validateDir, "content folder")->capture_default_str();

  SimArgs sim;
  auto* simCmd = app.add_subcommand("sim", "run a match headless and print a report");
  simCmd->add_option("--map", sim.match.map, "map scene")->capture_default_str();
  simCmd->add_option("--seed", sim.match.seed, "random seed")->capture_default_str();
  simCmd->add_option("--seconds", sim.match.seconds, "game seconds to run (the limit with --until-over)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  simCmd->add_flag("--until-over", sim.match.untilOver, "stop when the match is won or lost");
  simCmd->add_flag("--autoplay", sim.match.autoplay, "an NPC plays the player's slot too");
  simCmd->add_option("--report", sim.report, "report format")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  simCmd->add_flag("--quiet", sim.quiet, "no progress bar");
  simCmd->add_option("--content", sim.contentDir, "content folder")->capture_default_str();

  PlayArgs play;
  auto* playCmd = app.add_subcommand("play", "play a match in a window");
  playCmd->add_option("--map", play.match.map, "map scene")->capture_default_str();
  playCmd->add_option("--seed", play.match.seed, "random seed")->capture_default_str();
  playCmd->add_option("--frames", play.frames, "run this many frames, then quit")
      ->check(CLI::PositiveNumber);
  playCmd->add_option("--screenshot", play.screenshot, "with --frames: write the last frame as a PNG");
  playCmd->add_option("--width", play.width, "window width")->capture_default_str();
  playCmd->add_option("--height", play.height, "window height")->capture_default_str();
  playCmd->add_flag("--gles", play.gles, "use OpenGL ES 3.0");
  playCmd->add_option("--content", play.contentDir, "content folder")->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  if (*playCmd) return Play(play);
  if (*validate) return Validate(validateDir);
  if (*simCmd) return Sim(sim);
  return 0;
}
