#pragma once
// Runs a match in fixed 1/30 s frames: the headless runner (`rts sim`) and the client both drive
// a match through this, so one seed and one input stream give one match in either.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/player_input.h"
#include "platform/scene.h"

namespace rts {

inline constexpr float kMatchFrame = 1.0f / 30.0f;

/// One faction as the setup menu hands it to a match (names of content, so that a replay or a
/// save can carry it).
struct FactionChoice {
  std::string name;
  Color color{0, 0, 1, 1};
  bool playerControlled = false;
  int population = 10;  ///< starting population capacity [units]
  std::string type;     ///< faction type asset; empty: none
  std::string npc;      ///< NPC controller template; empty: none
  bool operator==(const FactionChoice&) const = default;
};

struct MatchOptions {
  std::string map = "green_valley";
  std::uint64_t seed = 1;
  double seconds = 300;   ///< game seconds to run; with untilOver, the upper limit
  bool untilOver = false;
  bool autoplay = false;  ///< the player's slot gets an NPC controller too
  std::string autoplayLevel = "normal";  ///< its difficulty: easy, normal or hard
  bool check = false;  ///< verify the whole game's invariants every game second (match_check.h)
  /// The factions as set up in the menus, handed to the map's game manager as the setup menu
  /// does; empty: the map's own slots.
  std::vector<FactionChoice> setup = {};
  /// Runs first on every scene the match loads, before its engine systems and objects (the
  /// client adds its own system here).
  std::function<void(Scene&)> onSceneBuilt = {};
};

/// What an NPC controller's faction has, for the report.
struct NPCFactionReport {
  std::string level;  ///< the controller's Name
  std::vector<std::pair<std::string, int>> unitsByCode;      ///< in first-seen order
  std::vector<std::pair<std::string, int>> buildingsByCode;  ///< in first-seen order
  std::vector<std::pair<std::string, int>> gathered;         ///< per resource type, stock order
  double territoryRatio = 0;
};

struct FactionReport {
  std::string name;
  bool lost = false;
  int units = 0;
  int buildings = 0;
  int population = 0;
  int maxPopulation = 0;
  std::vector<std::pair<std::string, int>> resources;  ///< in the faction's stock order
  bool hasNPC = false;  ///< run by an NPC controller (then `npc` is filled)
  NPCFactionReport npc;
};

/// One unit or building, for reports asked for with entities.
struct EntityReport {
  std::string name;   ///< the object's name
  int faction = -1;   ///< faction ID; -1 for a free entity
  std::string kind;   ///< "unit" or "building"
  std::string code;
  Vec3 position{0, 0, 0};
  int health = 0;
  bool selected = false;
};

/// The match camera, for reports asked for with entities.
struct CameraReport {
  Vec3 position{0, 0, 0};
  float fieldOfView = 0;  ///< degrees, vertical
  float targetFOV = 0;    ///< degrees across the screen's shorter side
};

/// What the player's HUD shows, for reports asked for with entities.
struct HudReport {
  std::string message;                   ///< the message line; empty while hidden
  std::string tooltip;                   ///< empty while hidden
  std::string menu;                      ///< "pause", "win", "loss", or empty
  std::vector<std::string> taskButtons;  ///< labels of the task buttons shown, in panel order
  std::vector<std::string> inProgress;   ///< labels of the queue's buttons, head first
  bool targetBanner = false;             ///< a task waits for its target
  bool placing = false;                  ///< a building preview follows the pointer
  bool canPlace = false;                 ///< ... and it stands where it may be placed (green)
  std::vector<std::string> tabs;         ///< the task panel's tabs; empty while all buttons fit
  int volume = 100;                      ///< the player's sound volume, percent
  bool muted = false;
};

struct MatchReport {
  std::string map;
  std::uint64_t seed = 0;
  double gameSeconds = 0;
  double wallSeconds = 0;
  long frames = 0;
  std::string gameState;  ///< "Running", "Paused", "Over", or "None" without a game manager
  std::string winner;     ///< empty: none
  std::vector<FactionReport> factions;
  std::uint64_t stateHash = 0;
  std::string checkFailure;  ///< with --check: the first broken rule, empty when all held
  bool withEntities = false;  ///< Json() adds "entities" (and "camera" when there is one)
  std::vector<EntityReport> entities;
  bool hasCamera = false;
  CameraReport camera;
  bool hasHud = false;
  HudReport hud;

  std::string Text() const;
  std::string Json() const;
};

struct Replay;
class MatchChecker;

class MatchRunner {
 public:
  explicit MatchRunner(const Content& content);
  ~MatchRunner();

  /// Seeds the random source and loads the map scene. False (with the reason logged) when the
  /// map does not exist.
  ///
  /// A scene loaded later in play is a match of its own when the setup menu hands itself over
  /// to it: the runner starts again there as Start would with that map and the set-up (frames
  /// from 0, the seed again, a new record when recording), so a match set up in the menus is
  /// one record that starts at its map, whatever the menus did before. Any other scene loaded
  /// in play (back to the menus) ends the record: there is no match to keep.
  bool Start(const MatchOptions& options);
  /// One fixed frame. Without a Feed since the last frame the player gives no input (a
  /// recording keeps an idle frame).
  void Frame();
  /// The player's input for the next frame: fed into the scene now (see player_input.h) and
  /// kept when recording. Call once before Frame().
  void Feed(const PlayerFrame& input);
  /// Feed, then Frame.
  void Frame(const PlayerFrame& input);
  /// Keeps every frame's input and a state hash every 10 game seconds from here on (call right
  /// after Start), for a replay or a save, and again for each match that a later scene starts.
  /// `contentHash` identifies the content (ContentHash).
  void StartRecording(const std::string& contentHash);
  bool recording() const { return static_cast<bool>(recording_); }
  /// The options of the match in play (a match set up in the menus: its map and set-up).
  const MatchOptions& options() const { return options_; }
  /// The record so far, its final hash the state's now (empty when not recording).
  Replay Recorded() const;
  /// The state hash the recording took right after the last frame, or the state's hash now
  /// when it took none then: a replay checking the frame it just ran need not hash it twice.
  std::uint64_t HashAfterFrame() const;
  /// Frames until the time limit or, with untilOver, the end of the match.
  /// `progress` is called every few hundred frames.
  void RunToEnd(const std::function<void(const MatchRunner&)>& progress = {});
  bool Done() const;
  /// A new time limit for RunToEnd and Done (a resumed match keeps the limit asked for now).
  void SetLimit(double seconds, bool untilOver) {
    options_.seconds = seconds;
    options_.untilOver = untilOver;
  }
  /// With options.check: the first broken rule, its frame and the entities; empty while all hold.
  const std::string& checkFailure() const { return checkFailure_; }

  Scene* scene() const;
  long frames() const { return frames_; }
  double gameSeconds() const;
  /// Game state and factions as they stand; wall seconds are filled in by the caller.
  MatchReport Report(bool entities = false) const;

 private:
  /// Every scene as it is built, before its objects (see Start).
  void OnSceneBuilt(Scene& scene);
  /// Puts the set-up where the map's game manager looks for the setup menu's hand-over.
  void HandOverSetup(Scene& scene) const;
  /// Seed, input, frame count and checks as a new match has them.
  void ResetForMatch();

  const Content& content_;
  MatchOptions options_;
  bool starting_ = false;   ///< Start is loading its own map
  bool restarted_ = false;  ///< a new match began in the frame being run
  std::string recordContent_;  ///< non-empty: each match is recorded, with this content hash
  long frames_ = 0;
  std::string checkFailure_;
  std::unique_ptr<MatchChecker> checker_;
  std::unique_ptr<Replay> recording_;
  bool fed_ = false;  ///< a Feed came since the last frame
};

}  // namespace rts
