#pragma once
// The client's save of the match in play, for a phone's system that ends apps in the background
// without warning: the match is written to the user's data folder (SDL's preferences path) when
// the app goes to the background, loses focus, is about to be ended, or the window closes with
// the match not over. A save is the match's replay so far (game/replay.h); continuing it re-runs
// those frames and goes on from there. A match that ends leaves no save behind.
#include <filesystem>
#include <string>

union SDL_Event;

namespace rts {
class MatchRunner;
struct ClientOptions;
struct MatchOptions;
}

namespace rts::client {

class MatchWorld;

/// Starts the client's match: a new one with `match` (the options' match with the client's own
/// hooks), or with `options.resume` the saved one (the file given, or the client's own save),
/// given the same hooks. Every match is recorded from its first frame, for the save and for
/// --record. `resumedFrames` is how many frames the saved match had; `ownSave` says it came from
/// the client's own save. False, with the reason logged, when it cannot start; a save that is
/// refused stays where it is.
bool StartClientMatch(MatchWorld& world, const ClientOptions& options, const MatchOptions& match,
                      long& resumedFrames, bool& ownSave);
/// Continues the saved match at `path` in `world` with the hooks of `match` (the menu's
/// "Continue", and --resume). The save is read and checked before anything of the scene in play
/// changes: a refused save leaves the scene as it was. False with the reason in `error`; when
/// the save was read but its match did not come back to the saved state, `replaced` says the
/// scene in play is gone.
bool ResumeSavedMatch(MatchWorld& world, const ClientOptions& options, const MatchOptions& match,
                      const std::filesystem::path& path, long& resumedFrames, bool& replaced,
                      std::string& error);
/// Writes the match's replay (--record); false, with the reason logged, when it cannot.
bool WriteClientRecord(const MatchRunner& runner, const std::string& path);

/// The folder the client keeps its save in; empty (with the reason logged) when SDL has none.
std::filesystem::path SaveFolder();

class MatchSave {
 public:
  /// `runner` must be recording (MatchRunner::StartRecording); `folder` is where the save goes.
  MatchSave(const MatchRunner& runner, std::filesystem::path folder);
  /// Stops listening for SDL's events.
  ~MatchSave();
  MatchSave(const MatchSave&) = delete;
  MatchSave& operator=(const MatchSave&) = delete;

  /// The match came from the save in `folder`: it is removed if this match ends.
  void ResumedFromSave() { ownsSave_ = true; }
  /// A new match (or none) is in play: an earlier match's save is no longer this one's.
  void NewMatch() {
    ownsSave_ = false;
    savedAtFrame_ = -1;
  }
  /// The player left the match before its end: its save goes, as a match that ended leaves none.
  void Abandoned();
  /// Writes the save now when a match is in play and not over. False, with the reason logged, when the
  /// file cannot be written.
  bool SaveIfInPlay();
  /// The window has closed: saves a match in play, removes this match's save once it is over.
  void Closed();
  long saves() const { return saves_; }

 private:
  static int OnEvent(void* self, SDL_Event* event);

  const MatchRunner& runner_;
  std::filesystem::path folder_;
  bool ownsSave_ = false;  ///< the save in the folder is this match's
  long saves_ = 0;
  long savedAtFrame_ = -1;
};

}  // namespace rts::client
