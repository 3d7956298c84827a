// client_png_check: judges a screenshot. It must be a real picture (many distinct colours, no one
// colour covering most of it) and, for each --expect colour, show enough pixels near it.
//
//   client_png_check FILE.png [--min-colours N] [--max-share F] [--expect R,G,B]... [--tolerance D]
//                    [--min-pixels N]
#include <fmt/format.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Decodes the image to RGB and makes one pass over its pixels, filling a histogram of exact
// colours and, for each expected colour, a count of the pixels close to it. The limits are applied
// only after that pass, and a failed check doesn't stop the later ones, so one run reports every
// failure. The exit status is 0 for a pass, 1 for an unreadable image or a failed check, and 2 for
// a bad command line.
struct Rgb {
  int r, g, b;
};

// `out` may be overwritten even on failure: "300,0,0" stores 300, then fails the range test. Use
// it only when this returns true.
bool ParseRgb(const char* text, Rgb& out) {
  return std::sscanf(text, "%d,%d,%d", &out.r, &out.g, &out.b) == 3 && out.r >= 0 && out.r <= 255 &&
         out.g >= 0 && out.g <= 255 && out.b >= 0 && out.b <= 255;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: client_png_check FILE.png [--min-colours N] [--max-share F] [--expect R,G,B]... "
      "[--tolerance D] [--min-pixels N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string file = argv[1];
  long minColours = 500;
  double maxShare = 0.9;
  double tolerance = 40;
  long minPixels = 40;
  std::vector<Rgb> expected;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Each option takes a value, so a trailing name without one ends in the usage text.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    Rgb rgb{};
    if (a == "--min-colours")
      minColours = std::atol(v);
    else if (a == "--max-share")
      maxShare = std::atof(v);
    else if (a == "--tolerance")
      tolerance = std::atof(v);
    else if (a == "--min-pixels")
      minPixels = std::atol(v);
    else if (a == "--expect" && ParseRgb(v, rgb))
      expected.push_back(rgb);
    else
      return Usage();
  }

  int w = 0, h = 0, channels = 0;
  // Asking for 3 channels fixes the stride at 3 bytes a pixel, whatever the file itself holds.
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
  if (!data) {
    std::fprintf(stderr, "client_png_check: cannot read '%s': %s\n", file.c_str(),
                 stbi_failure_reason());
    return 1;
  }
  const long pixels = static_cast<long>(w) * h;
  std::unordered_map<int, long> counts;
  std::vector<long> near(expected.size(), 0);
  for (long i = 0; i < pixels; ++i) {
    const unsigned char* p = data + i * 3;
    // One byte per channel gives each colour its own key: (1, 2, 3) becomes 66051.
    ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
    for (std::size_t e = 0; e < expected.size(); ++e) {
      const double dr = p[0] - expected[e].r, dg = p[1] - expected[e].g, db = p[2] - expected[e].b;
      // Straight-line distance, limit included: at tolerance 40, being off by (20, 20, 20) is 34.6
      // and counts, (30, 30, 0) is 42.4 and doesn't. A pixel may count for several expected
      // colours.
      if (std::sqrt(dr * dr + dg * dg + db * db) <= tolerance) ++near[e];
    }
  }
  stbi_image_free(data);

  long top = 0;
  for (const auto& [colour, n] : counts) top = std::max(top, n);
  // An image without pixels counts as fully one colour, which also avoids dividing by zero.
  const double share = pixels > 0 ? static_cast<double>(top) / static_cast<double>(pixels) : 1;
  bool ok = true;
  std::printf("%s: %dx%d, %zu distinct colours, commonest colour %.1f%% of pixels\n", file.c_str(),
              w, h, counts.size(), share * 100);
  if (static_cast<long>(counts.size()) < minColours) {
    std::printf("  FAIL: fewer than %ld distinct colours\n", minColours);
    ok = false;
  }
  if (share > maxShare) {
    std::printf("  FAIL: one colour covers more than %.0f%% of the picture\n", maxShare * 100);
    ok = false;
  }
  for (std::size_t e = 0; e < expected.size(); ++e) {
    const bool found = near[e] >= minPixels;
    std::printf("  %s: %ld pixels within %.0f of (%d, %d, %d)\n", found ? "ok" : "FAIL", near[e],
                tolerance, expected[e].r, expected[e].g, expected[e].b);
    ok = ok && found;
  }
  return ok ? 0 : 1;
}
