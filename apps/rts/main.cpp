// The command-line program: play, sim, validate, replay, bench.
#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
  CLI::App app{"rts: a real-time strategy game"};
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
