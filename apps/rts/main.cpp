// The command-line program: play, sim, validate, replay, bench.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "game/content_check.h"

namespace {

int Validate(const std::string& dir) {
  auto content = rts::LoadGameContent(dir);
  for (const auto& e : content->errors()) std::printf("%s\n", e.c_str());
  if (!content->errors().empty()) {
    std::fprintf(stderr, "rts validate: %zu problem%s in %s\n", content->errors().size(),
                 content->errors().size() == 1 ? "" : "s", dir.c_str());
    return 1;
  }
  std::fprintf(stderr, "rts validate: %s is valid (%zu templates, %zu scenes)\n", dir.c_str(),
               content->TemplateNames().size(), content->SceneNames().size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rts: a real-time strategy game"};
  app.require_subcommand(1);

  std::string validateDir = "content";
  auto* validate = app.add_subcommand("validate", "check every content file, print each problem");
  validate->add_option("dir", validateDir, "content folder")->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  if (*validate) return Validate(validateDir);
  return 0;
}
