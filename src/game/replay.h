#pragma once
// Replays and saved matches: one record of what makes a match (the content it was played with,
// the map, the seed, the options and the player's input frame by frame) and the state hash every
// 10 game seconds, so a re-run can show where it parts from the original.
//
// On disk a record is one JSON object (written by WriteReplay, read by ReadReplay):
//   {"format": "rts-replay", "version": 1, "content_hash": "…16 hex…", "map": …, "seed": …,
//    "options": {"autoplay": …, "autoplay_level": …, "check": …},
//    "frames": [{"n": 120}, {"n": 1, "mouse": [640, 360], "held": ["W"]}, …],
//    "hashes": [[300, "…"], [600, "…"], …], "final": [frame, "…"]}
// "frames" is the input run-length coded: each entry is `n` equal frames and holds only what
// differs from a frame with no input, so an idle stretch is one entry and a hand edit is easy.
// A seed is written as a string, since JSON readers lose integers above 2^53.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/match_runner.h"
#include "platform/player_input.h"

namespace rts {

inline constexpr int kReplayVersion = 1;
/// A state hash is kept every this many frames (10 game seconds).
inline constexpr long kReplayHashFrames = 300;

struct Replay {
  int version = kReplayVersion;
  std::string contentHash;  ///< ContentHash() of the content it was played with
  /// Map, seed, autoplay and its level, and check; the time limit is the record's length.
  MatchOptions options;
  std::vector<PlayerFrame> frames;  ///< one per match frame, from the first
  std::vector<std::pair<long, std::uint64_t>> hashes;  ///< (frames run, state hash) ascending
  std::uint64_t finalHash = 0;  ///< the state hash after the last frame

  long frameCount() const { return static_cast<long>(frames.size()); }
};

/// A hash of every content file the game reads (*.json under `dir`, by relative path and
/// bytes), as 16 hex digits; empty when the folder cannot be read.
std::string ContentHash(const std::filesystem::path& dir);

std::string WriteReplay(const Replay& replay);
/// False, with the problem in `error` (naming the file and the field), when the text is not a
/// record this version can read. `out` is only changed on success.
bool ParseReplay(const std::string& text, const std::string& fileName, Replay& out,
                 std::string& error);
bool ReadReplay(const std::filesystem::path& path, Replay& out, std::string& error);
/// Writes through a temporary file renamed into place, so a crash mid-write leaves the old file.
bool WriteReplayFile(const std::filesystem::path& path, const Replay& replay, std::string& error);

/// Empty when a record can be played with the content of hash `contentHash`; the refusal
/// otherwise (another content, an unknown map).
std::string ReplayRefusal(const Replay& replay, const std::string& contentHash,
                          const Content& content);

/// How a re-run compares with the record.
struct ReplayCheck {
  bool diverged = false;
  long frame = 0;               ///< the first frame whose kept hash differs
  long lastAgreeingFrame = 0;   ///< the latest kept hash before it that still agreed (0: none)
  std::uint64_t expected = 0, actual = 0;
};

/// Starts `runner` on the record's match and feeds it the record's frames, comparing the state
/// hash wherever the record kept one; with `stopAtDivergence` it stops at the first difference.
/// False (with the reason logged) when the match cannot start.
bool RunReplay(MatchRunner& runner, const Replay& replay, bool stopAtDivergence,
               ReplayCheck& check);

/// Starts `runner` on a saved (or recorded) match and runs its frames, recording them again so
/// that the record goes on where the save ended. False, with the reason in `error`, when the
/// match cannot start or does not come back to the saved state (its kept hashes differ).
bool ResumeMatch(MatchRunner& runner, const Replay& saved, std::string& error);

/// The saved match of the client: where it lives, and the rules of loading one.
namespace SavedMatch {
/// The save file in a folder (the client passes SDL's preferences path).
std::filesystem::path PathIn(const std::filesystem::path& folder);
/// Whether there is a save in the folder to offer ("Continue").
bool Exists(const std::filesystem::path& folder);
/// Reads and checks a save. A save that cannot be read or belongs to other content is refused
/// with the reason in `error` and left where it is; `out` is only filled with a whole, fitting
/// record.
bool Load(const std::filesystem::path& path, const std::string& contentHash,
          const Content& content, Replay& out, std::string& error);
/// Removes the save (a match that ended leaves nothing to continue).
void Remove(const std::filesystem::path& folder);
}  // namespace SavedMatch

}  // namespace rts
