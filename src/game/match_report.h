#pragma once
// The game's side of the match runner: what a report says about a match, and the engine systems
// a match scene gets. Kept apart so the runner stays free of game rules.
#include "game/match_runner.h"

namespace rts {

struct MatchSetupOptions {
  bool autoplay = false;
};
/// Options the runner hands to the match set-up.
MatchSetupOptions& MatchSetup();

/// Adds the engine systems a match scene needs before its objects arrive.
void AddEngineSystems(Scene& scene);
/// Game state, winner and per-faction figures.
void FillMatchReport(const Scene& scene, MatchReport& report);
/// Every unit and building (in creation order) and the match camera.
void FillEntityReport(const Scene& scene, MatchReport& report);
/// What the player's HUD shows, when the scene has one.
void FillHudReport(MatchReport& report);
/// The match has ended in a win or a loss.
bool MatchIsOver();
/// Gives the player's slot the NPC controller of that difficulty ("npc_" + level). False, with
/// the reason logged, when the content has no such controller or the scene no player's slot.
bool StartAutoplay(Scene& scene, const Content& content, const std::string& level);

}  // namespace rts
