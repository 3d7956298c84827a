// The tournament runner.
//
// A game is a match of the map with every slot given an NPC controller of its side's difficulty
// (the player's slot too, as under autoplay) before the first frame; slots without a side are
// defeated at once, so they take no part. The game ends when one side has no faction left in play
// (the other side wins), with one faction standing (its side wins), or at the time limit as a
// draw. A side may also be given a faction type for all its slots, so that two types can be
// measured against each other from both sets of corners.
//
// Games run in forked children: the parent has loaded the content and played nothing, so each
// child starts from the same state and plays one match. A child writes one line with its result
// into a pipe; the parent keeps the results by game number, so the report does not depend on
// which game finished first.
#include "game/tournament.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/match_runner.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_manager.h"
#include "platform/log.h"

namespace rts {

std::string TournamentSlotSides(int slots, int index) {
  std::string sides(static_cast<std::size_t>(std::max(slots, 0)), ' ');
  const int used = slots - slots % 2;
  for (int k = 0; k < used; ++k) sides[static_cast<std::size_t>(k)] = (k + index) % 2 == 0 ? 'a' : 'b';
  return sides;
}

char TournamentSideStanding(const GameManager& gm, const std::string& sides) {
  bool a = false, b = false;
  for (std::size_t k = 0; k < gm.Factions.size() && k < sides.size(); ++k)
    if (!gm.Factions[k].Lost) {
      a = a || sides[k] == 'a';
      b = b || sides[k] == 'b';
    }
  return a == b ? ' ' : (a ? 'a' : 'b');
}

namespace {

/// Gives each slot its side's controller; an empty side's slot is defeated. False, with the
/// reason in `error`, when the content lacks a controller.
bool SetUpSides(Scene& scene, const Content& content, const TournamentOptions& o,
                const std::string& sides, std::string& error) {
  GameManager* gm = scene.FindObjectOfType<GameManager>(true);
  if (!gm) {
    error = "the map has no game manager";
    return false;
  }
  std::vector<int> empty;
  for (std::size_t k = 0; k < gm->Factions.size(); ++k) {
    GameManager::FactionInfo& slot = gm->Factions[k];
    if (sides[k] == ' ') {
      empty.push_back(static_cast<int>(k));
      continue;
    }
    const std::string level = sides[k] == 'a' ? o.sideA : o.sideB;
    GameObject* tmpl = content.FindTemplate("npc_" + level);
    if (!tmpl || !tmpl->GetComponent<NPCManager>()) {
      error = fmt::format("there is no NPC controller 'npc_{}'", level);
      return false;
    }
    // The map's own controller has been made but has not run a frame yet.
    if (GameObject* old = slot.GetNPCMgrIns()) scene.DestroyImmediate(*old);
    slot.npcMgr = tmpl;
    slot.InitNPCMgr();
  }
  for (int k : empty) gm->OnFactionDefeated(k);
  return true;
}

}  // namespace

// The types go in through the setup hand-over because they have to be known before set-up, which
// replaces each capital by its type's own. The map is loaded once to read its slots.
std::vector<FactionChoice> TournamentSetup(const Content& content, const TournamentOptions& o,
                                           int index) {
  std::vector<FactionChoice> setup;
  MatchRunner probe(content);
  MatchOptions mo;
  mo.map = o.map;
  if (!probe.Start(mo) || !GameManager::Instance) return setup;
  const auto& factions = GameManager::Instance->Factions;
  const std::string sides = TournamentSlotSides(static_cast<int>(factions.size()), index);
  for (std::size_t k = 0; k < factions.size(); ++k) {
    const GameManager::FactionInfo& slot = factions[k];
    FactionChoice c{slot.Name, slot.FactionColor, slot.playerControlled, slot.maxPopulation,
                    slot.TypeInfo.name(), slot.npcMgr.name()};
    const std::string& type = sides[k] == 'a' ? o.typeA : sides[k] == 'b' ? o.typeB : c.type;
    if (!type.empty()) c.type = type;
    setup.push_back(std::move(c));
  }
  return setup;
}

TournamentGame PlayTournamentGame(const Content& content, const TournamentOptions& options,
                                  int index) {
  TournamentGame g;
  g.index = index;
  g.seed = static_cast<std::uint64_t>(index / 2 + 1);
  g.sideAFirst = index % 2 == 0;
  MatchRunner runner(content);
  MatchOptions mo;
  mo.map = options.map;
  mo.seed = g.seed;
  mo.seconds = options.seconds;
  mo.untilOver = true;
  if (!options.typeA.empty() || !options.typeB.empty()) {
    mo.setup = TournamentSetup(content, options, index);
    if (mo.setup.empty()) {
      g.error = fmt::format("map '{}' could not be loaded", options.map);
      return g;
    }
  }
  if (!runner.Start(mo)) {
    g.error = fmt::format("map '{}' could not be loaded", options.map);
    return g;
  }
  GameManager* gm = GameManager::Instance.get();
  const int slots = gm ? static_cast<int>(gm->Factions.size()) : 0;
  const std::string sides = TournamentSlotSides(slots, index);
  if (slots < 2 || !SetUpSides(*runner.scene(), content, options, sides, g.error)) {
    if (g.error.empty()) g.error = "the map has fewer than two slots";
    return g;
  }
  // Two factions of one side left alone decide nothing about the two levels: the game is the
  // side's as soon as the other side's last faction has fallen (checked every game second).
  char standing = ' ';
  while (!runner.Done() && standing == ' ') {
    runner.Frame();
    if (runner.frames() % 30 == 0 && GameManager::Instance)
      standing = TournamentSideStanding(*GameManager::Instance, sides);
  }
  const MatchReport report = runner.Report();
  g.gameSeconds = report.gameSeconds;
  g.winner = standing == ' ' ? '-' : standing;
  gm = GameManager::Instance.get();
  for (std::size_t k = 0; gm && k < gm->Factions.size(); ++k) {
    const GameManager::FactionInfo& slot = gm->Factions[k];
    const FactionManager* fm = slot.FactionMgr.get();
    const int army = fm && !slot.Lost ? static_cast<int>(fm->Army.size()) : 0;
    if (sides[k] == 'a') g.armyA += army;
    if (sides[k] == 'b') g.armyB += army;
    if (!report.winner.empty() && slot.Name == report.winner && sides[k] != ' ') g.winner = sides[k];
  }
  return g;
}

namespace {

std::string Encode(const TournamentGame& g) {
  return fmt::format("{} {} {} {} {} {}\n", g.index, g.winner, g.gameSeconds, g.armyA, g.armyB,
                     g.error.empty() ? "-" : g.error);
}

TournamentGame Decode(const std::string& line, int index) {
  TournamentGame g;
  g.index = index;
  g.seed = static_cast<std::uint64_t>(index / 2 + 1);
  g.sideAFirst = index % 2 == 0;
  int readIndex = -1;
  char winner = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "%d %c %lf %d %d %n", &readIndex, &winner, &g.gameSeconds,
                  &g.armyA, &g.armyB, &used) < 5 ||
      readIndex != index) {
    g.error = "the game's process ended without a result";
    return g;
  }
  g.winner = winner;
  std::string rest = line.substr(static_cast<std::size_t>(used));
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.pop_back();
  if (rest != "-") g.error = rest;
  return g;
}

}  // namespace

TournamentReport RunTournament(const Content& content, const TournamentOptions& options) {
  TournamentReport report;
  report.options = options;
  report.games.resize(static_cast<std::size_t>(std::max(options.games, 0)));
  struct Child {
    int index;
    int fd;
    std::string out;
  };
  std::map<pid_t, Child> running;
  int next = 0;
  const int jobs = std::max(options.jobs, 1);
  std::fflush(stdout);
  std::fflush(stderr);
  while (next < options.games || !running.empty()) {
    while (next < options.games && static_cast<int>(running.size()) < jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        report.games[static_cast<std::size_t>(next)] = Decode("", next);
        ++next;
        continue;
      }
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        const std::string line = Encode(PlayTournamentGame(content, options, next));
        // One short line: a single write into the pipe cannot be split.
        const ssize_t written = write(fds[1], line.data(), line.size());
        _exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
      }
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        report.games[static_cast<std::size_t>(next)] = Decode("", next);
      } else {
        running[pid] = {next, fds[0], {}};
      }
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t done = wait(&status);
    auto it = running.find(done);
    if (it == running.end()) continue;
    char buf[512];
    ssize_t n;
    while ((n = read(it->second.fd, buf, sizeof buf)) > 0) it->second.out.append(buf, static_cast<std::size_t>(n));
    close(it->second.fd);
    report.games[static_cast<std::size_t>(it->second.index)] = Decode(it->second.out, it->second.index);
    running.erase(it);
  }
  return report;
}

int TournamentReport::WinsA() const {
  return static_cast<int>(std::count_if(games.begin(), games.end(),
                                        [](const TournamentGame& g) { return g.winner == 'a'; }));
}
int TournamentReport::WinsB() const {
  return static_cast<int>(std::count_if(games.begin(), games.end(),
                                        [](const TournamentGame& g) { return g.winner == 'b'; }));
}
int TournamentReport::Draws() const {
  return static_cast<int>(std::count_if(games.begin(), games.end(), [](const TournamentGame& g) {
    return g.winner == '-' && g.error.empty();
  }));
}

namespace {

struct Summary {
  double median = 0, shortest = 0, longest = 0, armyA = 0, armyB = 0;
  int played = 0;
  int winsEven = 0, winsOdd = 0;  ///< games won by the side holding the even (odd) slots
};

Summary Summarise(const std::vector<TournamentGame>& games) {
  Summary s;
  std::vector<double> lengths;
  for (const TournamentGame& g : games) {
    if (!g.error.empty()) continue;
    lengths.push_back(g.gameSeconds);
    if (g.winner != '-') ++((g.winner == 'a') == g.sideAFirst ? s.winsEven : s.winsOdd);
    s.armyA += g.armyA;
    s.armyB += g.armyB;
  }
  s.played = static_cast<int>(lengths.size());
  if (lengths.empty()) return s;
  std::sort(lengths.begin(), lengths.end());
  const std::size_t n = lengths.size();
  s.median = n % 2 ? lengths[n / 2] : (lengths[n / 2 - 1] + lengths[n / 2]) / 2;
  s.shortest = lengths.front();
  s.longest = lengths.back();
  s.armyA /= static_cast<double>(n);
  s.armyB /= static_cast<double>(n);
  return s;
}

}  // namespace

std::string TournamentReport::Text() const {
  const Summary s = Summarise(games);
  // With faction types given, a side is its difficulty and its type ("normal/highlanders").
  const std::string sideA = options.typeA.empty() ? options.sideA : options.sideA + "/" + options.typeA;
  const std::string sideB = options.typeB.empty() ? options.sideB : options.sideB + "/" + options.typeB;
  std::string out = fmt::format("tournament: {} vs {} on {}, {} games, limit {:.0f} s\n", sideA,
                                sideB, options.map, games.size(), options.seconds);
  out += fmt::format("{:>4} {:>5} {:>6} {:>8} {:>9} {:>7} {:>7}\n", "game", "seed", "slots",
                     "winner", "length", "army A", "army B");
  for (const TournamentGame& g : games) {
    const std::string winner = g.winner == 'a' ? sideA : g.winner == 'b' ? sideB : "draw";
    if (!g.error.empty()) {
      out += fmt::format("{:>4} {:>5} {:>6} error: {}\n", g.index + 1, g.seed,
                         g.sideAFirst ? "A even" : "A odd", g.error);
      continue;
    }
    out += fmt::format("{:>4} {:>5} {:>6} {:>8} {:>7.1f} m {:>7} {:>7}\n", g.index + 1, g.seed,
                       g.sideAFirst ? "A even" : "A odd", winner, g.gameSeconds / 60, g.armyA,
                       g.armyB);
  }
  const int n = std::max(s.played, 1);
  out += fmt::format("wins {}: {} ({:.0f} %), wins {}: {} ({:.0f} %), draws: {}\n", sideA,
                     WinsA(), 100.0 * WinsA() / n, sideB, WinsB(), 100.0 * WinsB() / n,
                     Draws());
  out += fmt::format("wins by start: even slots {} ({:.0f} %), odd slots {} ({:.0f} %)\n",
                     s.winsEven, 100.0 * s.winsEven / n, s.winsOdd, 100.0 * s.winsOdd / n);
  out += fmt::format("match length: median {:.1f} min, range {:.1f} to {:.1f} min\n",
                     s.median / 60, s.shortest / 60, s.longest / 60);
  out += fmt::format("mean army at the end: {} {:.1f}, {} {:.1f}\n", sideA, s.armyA,
                     sideB, s.armyB);
  const int failed = static_cast<int>(games.size()) - s.played;
  if (failed > 0) out += fmt::format("games not played: {}\n", failed);
  return out;
}

std::string TournamentReport::Json() const {
  const Summary s = Summarise(games);
  nlohmann::ordered_json j;
  j["map"] = options.map;
  j["side_a"] = options.sideA;
  j["side_b"] = options.sideB;
  if (!options.typeA.empty()) j["type_a"] = options.typeA;
  if (!options.typeB.empty()) j["type_b"] = options.typeB;
  j["games"] = games.size();
  j["seconds"] = options.seconds;
  j["wins_a"] = WinsA();
  j["wins_b"] = WinsB();
  j["draws"] = Draws();
  j["wins_even_slots"] = s.winsEven;
  j["wins_odd_slots"] = s.winsOdd;
  j["median_seconds"] = s.median;
  j["shortest_seconds"] = s.shortest;
  j["longest_seconds"] = s.longest;
  j["mean_army_a"] = s.armyA;
  j["mean_army_b"] = s.armyB;
  j["results"] = nlohmann::ordered_json::array();
  for (const TournamentGame& g : games) {
    nlohmann::ordered_json gj;
    gj["seed"] = g.seed;
    gj["side_a_slots"] = g.sideAFirst ? "even" : "odd";
    gj["winner"] = g.winner == 'a' ? nlohmann::ordered_json("a")
                   : g.winner == 'b' ? nlohmann::ordered_json("b")
                                     : nlohmann::ordered_json(nullptr);
    gj["game_seconds"] = g.gameSeconds;
    gj["army_a"] = g.armyA;
    gj["army_b"] = g.armyB;
    if (!g.error.empty()) gj["error"] = g.error;
    j["results"].push_back(gj);
  }
  return j.dump();
}

}  // namespace rts
