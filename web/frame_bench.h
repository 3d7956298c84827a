#pragma once
// The match's own frame, timed: green_valley (or any map) with every faction an NPC, run in
// fixed frames as `rts sim` runs it. The same code times the browser build and the native one,
// so the two figures are of the same frames.
#include <cstdint>
#include <string>

namespace rts {

class Content;

struct FrameTimes {
  std::string map;
  long frames = 0;
  double meanMs = 0;
  double medianMs = 0;
  double p95Ms = 0;
  double totalSeconds = 0;
  /// The last frame's report (factions, every entity's position and health) digested: equal
  /// when two builds played the same match. (The scene's state hash is not comparable across
  /// builds: it hashes the bytes of integer types whose sizes differ in WebAssembly.)
  std::uint64_t reportDigest = 0;
  std::string Json() const;
};

/// Runs `frames` frames of `map` with the player's slot played by an NPC too (seed 1) and times
/// each. False, with the reason, when the map does not start.
bool TimeMatchFrames(const Content& content, const std::string& map, long frames, FrameTimes& out,
                     std::string& error);
/// The same match `runs` times, the run with the lowest mean kept: on a shared machine the
/// other runs are the ones something else took time from. False when a run does not start or
/// the runs did not all play the same match.
bool BestOfRuns(const Content& content, const std::string& map, long frames, int runs,
                FrameTimes& out, std::string& error);

/// Runs each build's timing is the best of.
inline constexpr int kBenchRuns = 5;

}  // namespace rts
