// Untextured shapes are lit once a vertex, textured ones once a fragment: the two programs must
// light a face alike, or a textured part would stand out from its model.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <glm/gtc/matrix_transform.hpp>

#include "client/client_loop.h"
#include "gl_context.h"

namespace rts::client {
namespace {

constexpr int kWidth = 320, kHeight = 240;

/// Boxes in a row along x, turned so a far, narrow camera sees the same top and two sides of each
/// (its view nearly parallel, so each face covers about as many pixels on every box); each colour drawn
/// twice, plain and under a white texture.
class BoxesWorld : public testing::ShotWorld {
 public:
  std::vector<Color> colours;
  ViewCamera View(Vec2) override { return OrbitView{{0, 0, 0}, 45, 40, 30}.ToCamera(15); }
  void Draw(Renderer& r, Vec2) override {
    if (!white_) {
      const unsigned char texel[4] = {255, 255, 255, 255};
      white_ = r.CreateTexture(texel, 1, 1);
    }
    for (std::size_t i = 0; i < colours.size(); ++i)
      for (int textured = 0; textured < 2; ++textured) {
        const float x = (static_cast<float>(i) * 2 + static_cast<float>(textured)) * 2.4f - 3.6f;
        const Mat4 model = glm::scale(
            glm::rotate(glm::translate(Mat4{1}, Vec3{x, 0, 0}), 0.6f, Vec3{0, 1, 0}), Vec3{1.1f});
        r.DrawShape(Shape::Box, model, colours[i], textured ? white_ : 0);
      }
  }

 private:
  TextureId white_ = 0;
};

TEST(Shading, APlainShapeIsLitAsTheSameShapeUnderAWhiteTexture) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  options.window.samples = 0;  // no edge blending between the boxes and the sky
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  BoxesWorld world;
  world.colours = {{0.16f, 0.42f, 1, 1}, {0.85f, 0.19f, 0.09f, 1}};
  const auto png = testing::TempPath("rts_shading_test");
  world.shot = png.string();
  int status = 0;
  ASSERT_TRUE(loop.Step(world, status));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  // Each box's pixels, left to right: every column runs through one box's top and front; the
  // plain box and its textured twin stand side by side, so pair the columns at the same place
  // in each. Compare the colours met going down a column through both.
  auto pixel = [&](int x, int y) {
    const unsigned char* p = data + (y * w + x) * 3;
    return glm::ivec3{p[0], p[1], p[2]};
  };
  const glm::ivec3 sky = pixel(2, 2);
  // The columns each box covers, found by their difference from the sky.
  std::vector<std::pair<int, int>> spans;
  for (int x = 0; x < w; ++x) {
    bool covered = false;
    for (int y = 0; y < h && !covered; ++y) {
      const glm::ivec3 d = glm::abs(pixel(x, y) - sky);
      covered = d.x + d.y + d.z > 40;
    }
    if (covered && (spans.empty() || spans.back().second != x - 1)) spans.push_back({x, x});
    else if (covered) spans.back().second = x;
  }
  ASSERT_EQ(spans.size(), 4u) << "four boxes apart on the screen";
  // A face is flat and lit alike all over: its colour is one of the box's common colours.
  auto faces = [&](std::pair<int, int> span) {
    std::map<std::array<int, 3>, int> counts;
    for (int x = span.first; x <= span.second; ++x)
      for (int y = 0; y < h; ++y) {
        const glm::ivec3 p = pixel(x, y), d = glm::abs(p - sky);
        if (d.x + d.y + d.z > 40) ++counts[{p.x, p.y, p.z}];
      }
    // The two largest, the top and the side most turned to the camera (a face seen edge-on
    // may show on one box of a pair and not the other).
    std::vector<std::pair<int, glm::ivec3>> byArea;
    for (const auto& [c, count] : counts) byArea.push_back({-count, {c[0], c[1], c[2]}});
    std::sort(byArea.begin(), byArea.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<glm::ivec3> out;
    for (std::size_t i = 0; i < byArea.size() && i < 2; ++i)
      if (-byArea[i].first > 60) out.push_back(byArea[i].second);
    return out;
  };
  for (std::size_t pair = 0; pair < 2; ++pair) {
    const std::vector<glm::ivec3> plain = faces(spans[2 * pair]),
                                  textured = faces(spans[2 * pair + 1]);
    ASSERT_EQ(plain.size(), 2u) << "its top and a side, pair " << pair;
    ASSERT_EQ(textured.size(), 2u) << "its top and a side, pair " << pair;
    for (const glm::ivec3& c : plain) {
      int nearest = 1000;
      for (const glm::ivec3& t : textured) {
        const glm::ivec3 d = glm::abs(c - t);
        nearest = std::min(nearest, std::max({d.x, d.y, d.z}));
      }
      EXPECT_LE(nearest, 3) << "a face of the plain box in pair " << pair << " is (" << c.x << ", "
                            << c.y << ", " << c.z << ")";
    }
  }
  stbi_image_free(data);
  std::filesystem::remove(png);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace rts::client
