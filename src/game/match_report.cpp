#include "game/match_report.h"

namespace rts {

MatchSetupOptions& MatchSetup() {
  static MatchSetupOptions options;
  return options;
}

void AddEngineSystems(Scene& scene) {
  // Physics and navigation systems join here once they exist.
  (void)scene;
}

void FillMatchReport(const Scene& scene, MatchReport& report) {
  // Without a game manager in the scene there is no match state to report.
  (void)scene;
  report.gameState = "None";
}

bool MatchIsOver() { return false; }

}  // namespace rts
