/*
 * Plays a match with no human input, times each frame with a steady clock and reduces the times to
 * mean, median and 95th percentile. A digest of the final report identifies the match played. The
 * repeat runner calls the timing once per run, stops at a digest that differs and keeps the
 * fastest run.
 */
#include "frame_bench.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/match_runner.h"

namespace rts {

std::string FrameTimes::Json() const {
  return fmt::format(
      R"({{"map": "{}", "frames": {}, "mean_ms": {:.4f}, "median_ms": {:.4f}, "p95_ms": {:.4f}, )"
      R"("total_s": {:.3f}, "report_digest": "{:016x}"}})",
      map, frames, meanMs, medianMs, p95Ms, totalSeconds, reportDigest);
}

bool TimeMatchFrames(const Content& content, const std::string& map, long frames, FrameTimes& out,
                     std::string& error) {
  out = {};
  out.map = map;
  MatchRunner runner(content);
  MatchOptions options;
  options.map = map;
  options.seed = 1;
  options.autoplay = true;
  options.autoplayLevel = "normal";
  // One second longer than the frames last at 30 a second: 900 frames give 31.
  options.seconds = static_cast<double>(frames) / 30.0 + 1;
  if (!runner.Start(options)) {
    error = fmt::format("the map '{}' does not start", map);
    return false;
  }
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(std::max(frames, 0L)));
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (long i = 0; i < frames; ++i) {
    const auto t0 = Clock::now();
    runner.Frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  out.totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.frames = frames;
  MatchReport report = runner.Report(true);
  // Cleared before digesting, so the hash, which differs between builds, cannot change the digest.
  report.stateHash = 0;
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
  for (const unsigned char c : report.Json()) digest = (digest ^ c) * 1099511628211ull;
  out.reportDigest = digest;
  // With no frames the digest is set and the timings stay 0.
  if (ms.empty()) return true;
  double sum = 0;
  for (double m : ms) sum += m;
  out.meanMs = sum / static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  // An even count takes the upper middle: index 2 of 4.
  out.medianMs = ms[ms.size() / 2];
  out.p95Ms = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  return true;
}

bool BestOfRuns(const Content& content, const std::string& map, long frames, int runs,
                FrameTimes& out, std::string& error) {
  for (int i = 0; i < runs; ++i) {
    FrameTimes run;
    if (!TimeMatchFrames(content, map, frames, run, error)) return false;
    // Whichever run is kept, its digest equals run 1's.
    if (i > 0 && run.reportDigest != out.reportDigest) {
      error = fmt::format("run {} played another match than run 1 (report digest {:016x}, not {:016x})",
                          i + 1, run.reportDigest, out.reportDigest);
      return false;
    }
    // Copied whole, so every figure comes from one run.
    if (i == 0 || run.meanMs < out.meanMs) out = run;
  }
  return true;
}

}  // namespace rts
