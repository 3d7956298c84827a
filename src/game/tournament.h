#pragma once
// `rts tournament`: headless matches between two NPC difficulties. Each game gives every other
// slot of the map to one side (the slot pattern and the seed alternate from game to game, so
// each seed is played from both sets of corners); with an odd number of slots the last one is
// left empty. Games run in child processes, a few at a time, so each is a fresh match.
#include <cstdint>
#include <string>
#include <vector>

#include "game/match_runner.h"
#include "platform/content/content.h"

namespace rts {

class GameManager;

struct TournamentOptions {
  std::string map = "green_valley";
  int games = 10;
  double seconds = 3600;  ///< game seconds a match may last; then it is a draw
  std::string sideA;      ///< difficulty: easy, normal or hard
  std::string sideB;
  /// Faction type of each side's slots (an asset name); empty: the type the map gives the slot.
  std::string typeA;
  std::string typeB;
  int jobs = 1;           ///< matches at once
};

struct TournamentGame {
  int index = 0;
  std::uint64_t seed = 0;
  bool sideAFirst = true;  ///< side A holds the even slots (0, 2, ...)
  char winner = '-';       ///< 'a', 'b', or '-' for a draw at the time limit
  double gameSeconds = 0;
  int armyA = 0;  ///< units with an attack standing at the end, side A
  int armyB = 0;
  std::string error;  ///< the game could not be played
};

struct TournamentReport {
  TournamentOptions options;
  std::vector<TournamentGame> games;  ///< in game order
  int WinsA() const;
  int WinsB() const;
  int Draws() const;
  std::string Text() const;
  std::string Json() const;
};

/// Which side holds each of the map's `slots` in game `index`: 'a', 'b' or ' ' (empty).
std::string TournamentSlotSides(int slots, int index);
/// The side that alone has factions in play ('a' or 'b'), or ' ' while both or neither have.
char TournamentSideStanding(const GameManager& gm, const std::string& sides);
/// The slots of game `index` as the setup menu would hand them over, each with its side's faction
/// type (or the map's where the side has none); empty when the map cannot be loaded.
std::vector<FactionChoice> TournamentSetup(const Content& content, const TournamentOptions& options,
                                           int index);
/// Plays game `index` in this process.
TournamentGame PlayTournamentGame(const Content& content, const TournamentOptions& options,
                                  int index);
/// Plays every game, `options.jobs` child processes at a time.
TournamentReport RunTournament(const Content& content, const TournamentOptions& options);

}  // namespace rts
