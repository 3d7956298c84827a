/*
 * Runs a match frame by frame and turns the outcome into a report, as text or JSON. Start resets
 * the state, loads the map and hands over a chosen set-up; after that each frame may be fed input,
 * ticks the scene, runs the optional check and extends the recording. The scene manager calls back
 * into the runner when a scene is built, which is how a match started from the setup menu resets
 * the frame count and begins a new recording. The options, the frame count and the recording must
 * therefore change together.
 */
#include "game/match_runner.h"

#include <nlohmann/json.hpp>

#include "game/match_check.h"
#include "game/match_report.h"
#include "game/replay.h"
#include "game/scene_setup.h"
#include "match/faction_type_info.h"
#include "match/single_player_manager.h"
#include "platform/terrain.h"
#include "platform/log.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/scene_manager.h"
#include "platform/time.h"

namespace rts {

// Lines appear in a fixed order, with "none" standing in for an empty winner or list; the check
// line is printed just when a check failed.
std::string MatchReport::Text() const {
  std::string out;
  out += fmt::format("map: {}\nseed: {}\ngame_seconds: {:.2f}\nwall_seconds: {:.3f}\nframes: {}\n",
                     map, seed, gameSeconds, wallSeconds, frames);
  out += fmt::format("game_state: {}\nwinner: {}\n", gameState, winner.empty() ? "none" : winner);
  for (const auto& f : factions) {
    std::string stocks;
    // The separator depends on what has been written so far, so two entries read "a 5, b 7" with
    // no comma at either end.
    for (const auto& [name, amount] : f.resources)
      stocks += fmt::format("{}{} {}", stocks.empty() ? "" : ", ", name, amount);
    out += fmt::format(
        "faction {}: {}, units {}, buildings {}, population {}/{}, resources: {}\n", f.name,
        f.lost ? "lost" : "in play", f.units, f.buildings, f.population, f.maxPopulation,
        stocks.empty() ? "none" : stocks);
    if (!f.hasNPC) continue;
    auto list = [](const std::vector<std::pair<std::string, int>>& l) {
      std::string t;
      for (const auto& [name, n] : l) t += fmt::format("{}{} {}", t.empty() ? "" : ", ", name, n);
      return t.empty() ? std::string("none") : t;
    };
    out += fmt::format("  npc {}: units by code: {}; buildings by code: {}; gathered: {}; "
                       "territory {:.3f}\n",
                       f.npc.level, list(f.npc.unitsByCode), list(f.npc.buildingsByCode),
                       list(f.npc.gathered), f.npc.territoryRatio);
  }
  if (!checkFailure.empty()) out += fmt::format("check failed: {}\n", checkFailure);
  out += fmt::format("state_hash: {:016x}\n", stateHash);
  return out;
}

// ordered_json keeps keys in the order they are added, so the output's layout follows this code.
// Entities, camera and HUD appear only when the report was made with entities.
std::string MatchReport::Json() const {
  nlohmann::ordered_json j;
  j["map"] = map;
  j["seed"] = seed;
  j["game_seconds"] = gameSeconds;
  j["wall_seconds"] = wallSeconds;
  j["frames"] = frames;
  j["game_state"] = gameState;
  // No winner becomes JSON null rather than the word "none", so it cannot be mistaken for a
  // faction's name.
  j["winner"] = winner.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(winner);
  j["factions"] = nlohmann::ordered_json::array();
  for (const auto& f : factions) {
    nlohmann::ordered_json fj;
    fj["name"] = f.name;
    fj["lost"] = f.lost;
    fj["units"] = f.units;
    fj["buildings"] = f.buildings;
    fj["population"] = f.population;
    fj["max_population"] = f.maxPopulation;
    fj["resources"] = nlohmann::ordered_json::object();
    // Keyed by name, so two resources with the same name would leave one entry with the later
    // amount, while the text form lists both.
    for (const auto& [name, amount] : f.resources) fj["resources"][name] = amount;
    if (f.hasNPC) {
      nlohmann::ordered_json nj;
      nj["level"] = f.npc.level;
      auto object = [](const std::vector<std::pair<std::string, int>>& l) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        for (const auto& [name, n] : l) o[name] = n;
        return o;
      };
      nj["units_by_code"] = object(f.npc.unitsByCode);
      nj["buildings_by_code"] = object(f.npc.buildingsByCode);
      nj["gathered"] = object(f.npc.gathered);
      nj["territory_ratio"] = f.npc.territoryRatio;
      fj["npc"] = nj;
    }
    j["factions"].push_back(fj);
  }
  // Written as a string of 16 hex digits: many JSON readers hold numbers as doubles, which cannot
  // carry all 64-bit values exactly.
  j["state_hash"] = fmt::format("{:016x}", stateHash);
  if (!checkFailure.empty()) j["check_failure"] = checkFailure;
  if (withEntities) {
    j["entities"] = nlohmann::ordered_json::array();
    for (const EntityReport& e : entities) {
      nlohmann::ordered_json ej;
      ej["name"] = e.name;
      ej["faction"] = e.faction;
      ej["kind"] = e.kind;
      ej["code"] = e.code;
      ej["position"] = {e.position.x, e.position.y, e.position.z};
      ej["health"] = e.health;
      ej["selected"] = e.selected;
      j["entities"].push_back(ej);
    }
    if (hasCamera)
      j["camera"] = {{"position", {camera.position.x, camera.position.y, camera.position.z}},
                     {"field_of_view", camera.fieldOfView},
                     {"target_fov", camera.targetFOV}};
    if (hasHud)
      j["hud"] = {{"message", hud.message},         {"tooltip", hud.tooltip},
                  {"menu", hud.menu},               {"task_buttons", hud.taskButtons},
                  {"in_progress", hud.inProgress},  {"target_banner", hud.targetBanner},
                  {"placing", hud.placing},         {"can_place", hud.canPlace},
                  {"tabs", hud.tabs},               {"volume", hud.volume},
                  {"muted", hud.muted}};
  }
  return j.dump();
}

MatchRunner::MatchRunner(const Content& content) : content_(content) {}

// The scene manager was given a callback that holds this runner and the address of content_, so it
// is shut down while the runner's members still exist.
MatchRunner::~MatchRunner() { SceneManager::Shutdown(); }

// Returns false when the map is unknown, fails to load, or autoplay was asked for and cannot be
// set up. The options are stored first because ResetForMatch takes the seed from them, and the
// autoplay flag is set before any scene is built.
bool MatchRunner::Start(const MatchOptions& options) {
  options_ = options;
  recording_.reset();
  recordContent_.clear();
  ResetForMatch();
  MatchSetup().autoplay = options.autoplay;
  SceneManager::Init(
      &content_,
      [this, built = options.onSceneBuilt](Scene& scene) {
        if (built) built(scene);
        AddEngineSystems(scene);
        OnSceneBuilt(scene);
      },
      [](Scene& scene) {
        // Navigation is built only for scenes with a terrain, which leaves out those that have
        // none.
        if (scene.FindObjectOfType<Terrain>()) BuildSceneNavigation(scene);
      });
  if (!content_.HasScene(options.map)) {
    Log::Errorf("rts: there is no map named '{}'", options.map);
    return false;
  }
  // Tells OnSceneBuilt that this scene comes from Start and not from a menu. It is cleared even
  // when loading fails, so that later scenes are not taken for the first.
  starting_ = true;
  const bool loaded = SceneManager::LoadSceneNow(options.map);
  starting_ = false;
  if (!loaded) return false;
  if (options.autoplay) {
    Scene* s = SceneManager::Current();
    if (!s || !StartAutoplay(*s, content_, options.autoplayLevel)) return false;
  }
  return true;
}

// Shared by Start and by a match begun from the menu. It reads the seed from options_, so a match
// begun from the menu runs on the same seed as before it; the recording is left to the caller.
void MatchRunner::ResetForMatch() {
  frames_ = 0;
  fed_ = false;
  checkFailure_.clear();
  checker_ = std::make_unique<MatchChecker>();
  // Input is one static state: a match starts from none, whatever ran before in this process.
  Input::Reset();
  Random::InitState(options_.seed);
}

// Handles three cases: the scene Start asked for, a scene reached without a setup menu's
// controller, and a map launched from the menu. The second ends the recording but lets the frame
// count run on.
void MatchRunner::OnSceneBuilt(Scene& scene) {
  if (starting_) {
    if (!options_.setup.empty()) HandOverSetup(scene);
    return;
  }
  const SinglePlayerManager* menu = SinglePlayerManager::instance.get();
  if (!menu) {
    recording_.reset();
    return;
  }
  // The setup menu's controller survives into the scene it starts: this is a new match.
  options_.map = scene.name();
  // Rewrites the set-up from the menu's factions, so that options_ describes the match now
  // starting and a recording made from it carries the same choices.
  options_.setup.clear();
  for (const SinglePlayerManager::FactionVars& f : menu->Factions)
    options_.setup.push_back({f.FactionName, f.FactionColor, f.playerControlled,
                              f.InitialPopulation, f.TypeInfo.name(), f.npcMgr.name()});
  ResetForMatch();
  // Seen by Frame() once its tick returns, so that the frame which loaded the map is not counted
  // in the new match.
  restarted_ = true;
  recording_.reset();
  // Comes after options_ is rewritten, because StartRecording copies it. The content hash outlives
  // a dropped recording, so recording picks up again here.
  if (!recordContent_.empty()) StartRecording(recordContent_);
}

void MatchRunner::HandOverSetup(Scene& scene) const {
  // What the setup menu leaves behind for the map: its controller, carried into the new scene
  // as its first object. Kept inactive, so none of the menu's own set-up runs; the game manager
  // finds it all the same, copies the factions and destroys it.
  GameObject& o = scene.CreateObject("SinglePlayerManager");
  o.SetActive(false);
  SinglePlayerManager& menu = o.AddComponent<SinglePlayerManager>();
  // The reverse of what OnSceneBuilt reads from the menu. An empty type or controller name leaves
  // that reference unset.
  for (const FactionChoice& c : options_.setup) {
    SinglePlayerManager::FactionVars f;
    f.FactionName = c.name;
    f.FactionColor = c.color;
    f.playerControlled = c.playerControlled;
    f.InitialPopulation = c.population;
    if (!c.type.empty()) f.TypeInfo = content_.Find<FactionTypeInfo>(c.type);
    if (!c.npc.empty()) f.npcMgr = content_.FindTemplate(c.npc);
    menu.Factions.push_back(std::move(f));
  }
}

// Call it at most once before each Frame(): every call appends an entry to the recording, which
// should hold one per frame. The fed_ flag keeps Frame() from adding an idle entry as well.
void MatchRunner::Feed(const PlayerFrame& input) {
  if (Scene* s = SceneManager::Current()) FeedPlayerFrame(*s, input, kMatchFrame);
  if (recording_) recording_->frames.push_back(input);
  fed_ = true;
}

void MatchRunner::Frame(const PlayerFrame& input) {
  Feed(input);
  Frame();
}

// Replaces a recording in progress and starts with no frames, so it should be called before the
// match's first frame.
void MatchRunner::StartRecording(const std::string& contentHash) {
  recordContent_ = contentHash;
  recording_ = std::make_unique<Replay>();
  recording_->contentHash = contentHash;
  recording_->options = options_;
}

// Gives a copy with the hash of the scene as it stands now; the recording itself goes on. Without
// a recording, just the hash is filled in.
Replay MatchRunner::Recorded() const {
  Replay r = recording_ ? *recording_ : Replay{};
  r.finalHash = scene() ? scene()->StateHash() : 0;
  return r;
}

void MatchRunner::Frame() {
  // An idle frame feeds nothing: the input state stays as the start left it, which is what
  // feeding an idle frame gives.
  if (!fed_ && recording_) recording_->frames.emplace_back();
  fed_ = false;
  // Cleared before the tick because the tick itself may set it, by loading a new map.
  restarted_ = false;
  SceneManager::Tick(kMatchFrame);
  // A match whose map loaded at the end of this frame has run none of its own frames yet.
  if (restarted_) return;
  ++frames_;
  // Checks stop after the first failure, so that failure's text is the one kept. AfterFrame gets
  // the count already raised, which makes the first frame 1.
  if (options_.check && checkFailure_.empty() && checker_)
    if (Scene* s = SceneManager::Current()) checkFailure_ = checker_->AfterFrame(*s, frames_);
  // A hash is stored with its frame number, so a replay can be compared along the way and not just
  // at its end.
  if (recording_ && frames_ % kReplayHashFrames == 0)
    recording_->hashes.emplace_back(frames_, scene() ? scene()->StateHash() : 0);
}

// Reuses the hash Frame() has just recorded instead of working it out again. Input fed since then
// may have changed the scene, so in that case a new one is taken.
std::uint64_t MatchRunner::HashAfterFrame() const {
  if (recording_ && !fed_ && !recording_->hashes.empty() &&
      recording_->hashes.back().first == frames_)
    return recording_->hashes.back().second;
  return scene() ? scene()->StateHash() : 0;
}

// Counted from frames, exactly: summing float frame times would drift.
double MatchRunner::gameSeconds() const { return frames_ / 30.0; }

// The small margin keeps rounding from costing an extra frame: with a limit of 10 seconds, frame
// 300 gives 300 / 30.0 and ends the run. A limit of 0 is done before the first frame.
bool MatchRunner::Done() const {
  if (gameSeconds() + 1e-9 >= options_.seconds) return true;
  if (!checkFailure_.empty()) return true;
  return options_.untilOver && MatchIsOver();
}

// Progress is reported each 150 frames, which is 5 game seconds. A match started from the menu
// sets the count back to 0, so the time limit starts anew with it.
void MatchRunner::RunToEnd(const std::function<void(const MatchRunner&)>& progress) {
  while (!Done()) {
    Frame();
    if (progress && frames_ % 150 == 0) progress(*this);
  }
}

Scene* MatchRunner::scene() const { return SceneManager::Current(); }

// Without a current scene, the map, seed, frame figures and check result are still filled in and
// the rest keeps its defaults. Asking for entities brings the HUD along too.
MatchReport MatchRunner::Report(bool entities) const {
  MatchReport r;
  r.map = options_.map;
  r.seed = options_.seed;
  r.frames = frames_;
  r.gameSeconds = gameSeconds();
  if (Scene* s = scene()) {
    FillMatchReport(*s, r);
    if (entities) FillEntityReport(*s, r);
    if (entities) FillHudReport(r);
    r.stateHash = s->StateHash();
  }
  r.checkFailure = checkFailure_;
  return r;
}

}  // namespace rts
