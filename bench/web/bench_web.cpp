// The match's frame in the browser beside the native build's: green_valley with every faction
// played by an NPC (4 of them), the same frames timed by the same code (web/frame_bench.h).
// `rts bench web` runs the page in headless Chromium first and hands its figures over:
//
//   bench_web --frames N --browser FILE   FILE: the page's JSON (web/tests/browser.mjs bench)
//
// Prints "name: value unit", one a line, and the browser/native ratio beside its target (the
// browser within 2x of native). The page draws nothing while it times, and neither does this.
// Each build's figures are its best of several runs of the same match (frame_bench.h).
#include <fmt/core.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "frame_bench.h"
#include "game/content_check.h"
#include "platform/content/content.h"

namespace {

constexpr double kTargetRatio = 2.0;

int Usage(const std::string& why) {
  std::fprintf(stderr, "bench_web: %s\nusage: bench_web --frames N --browser FILE\n", why.c_str());
  return 2;
}

void Print(const char* who, const rts::FrameTimes& t) {
  fmt::print("web_frame_{}_mean: {:.3f} ms\n", who, t.meanMs);
  fmt::print("web_frame_{}_median: {:.3f} ms\n", who, t.medianMs);
  fmt::print("web_frame_{}_p95: {:.3f} ms\n", who, t.p95Ms);
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 0;
  std::string browserFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage(fmt::format("{} needs a value", arg));
    const std::string value = argv[++i];
    if (arg == "--frames") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), frames);
      if (ec != std::errc() || end != value.data() + value.size() || frames < 1)
        return Usage(fmt::format("--frames: expected a whole number above 0, got '{}'", value));
    } else if (arg == "--browser") {
      browserFile = value;
    } else {
      return Usage(fmt::format("unknown argument '{}'", arg));
    }
  }
  if (frames == 0 || browserFile.empty()) return Usage("both --frames and --browser are needed");

  std::ifstream in(browserFile);
  std::stringstream text;
  text << in.rdbuf();
  const auto page = nlohmann::json::parse(text.str(), nullptr, false);
  if (!in || page.is_discarded() || !page.is_object() || !page.contains("mean_ms") ||
      !page.contains("frames")) {
    std::fprintf(stderr, "bench_web: %s holds no page timing (expected the JSON of the page's run)\n",
                 browserFile.c_str());
    return 1;
  }
  rts::FrameTimes browser;
  browser.frames = page.value("frames", 0L);
  browser.meanMs = page.value("mean_ms", 0.0);
  browser.medianMs = page.value("median_ms", 0.0);
  browser.p95Ms = page.value("p95_ms", 0.0);
  const std::string browserDigest = page.value("report_digest", std::string());
  if (browser.frames != frames) {
    std::fprintf(stderr, "bench_web: the page ran %ld frames, not the %ld asked for\n",
                 browser.frames, frames);
    return 1;
  }

  auto content = rts::LoadGameContent(RTS_SOURCE_DIR "/content");
  if (!content->errors().empty()) {
    std::fprintf(stderr, "bench_web: the content has errors\n");
    return 1;
  }
  rts::FrameTimes native;
  std::string error;
  if (!rts::BestOfRuns(*content, "green_valley", frames, rts::kBenchRuns, native, error)) {
    std::fprintf(stderr, "bench_web: %s\n", error.c_str());
    return 1;
  }
  fmt::print("green_valley, 4 NPC factions, {} frames, seed 1, best of {} runs each; browser: {} "
             "(its clock counts in steps of 0.1 ms: its medians are rough, its means are not)\n",
             frames, rts::kBenchRuns, page.value("browser", std::string("?")));
  Print("native", native);
  Print("browser", browser);
  const double ratio = native.meanMs > 0 ? browser.meanMs / native.meanMs : 0;
  fmt::print("web_frame_ratio: {:.2f} x (browser mean / native mean; target: at most {:.0f} x)\n",
             ratio, kTargetRatio);
  if (native.medianMs > 0)
    fmt::print("web_frame_median_ratio: {:.2f} x\n", browser.medianMs / native.medianMs);
  // The same frames: the two builds end with the same report, or they played apart (a
  // floating-point difference between the builds' libraries, say) and timed different matches.
  const std::string nativeDigest = fmt::format("{:016x}", native.reportDigest);
  fmt::print("web_same_match: {} (report digest native {}, browser {})\n",
             nativeDigest == browserDigest ? "yes" : "no", nativeDigest, browserDigest);
  return 0;
}
