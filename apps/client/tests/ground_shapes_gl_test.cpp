// A unit's ring and shadow lie on the ground wherever it stands: on a hillside the ring is tilted
// with the slope, not left level and half buried in it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "client/client_loop.h"
#include "gl_context.h"

namespace rts::client {
namespace {

constexpr int kWidth = 480, kHeight = 320;

/// A 40 m square of ground rising `slope` metres a metre toward +x, centred on the origin.
HeightGrid Hill(float slope) {
  HeightGrid grid;
  grid.columns = grid.rows = 41;
  grid.origin = {-20, -20};
  grid.heights.resize(static_cast<std::size_t>(grid.columns) * grid.rows);
  for (int row = 0; row < grid.rows; ++row)
    for (int column = 0; column < grid.columns; ++column)
      grid.heights[static_cast<std::size_t>(row) * grid.columns + column] =
          slope * (column - 20.f);
  return grid;
}

class HillWorld : public testing::ShotWorld {
 public:
  float slope = 0;
  ViewCamera View(Vec2) override { return OrbitView{{0, 0, 0}, 9, 50, 0}.ToCamera(); }
  void Draw(Renderer& r, Vec2) override {
    r.SetTerrain(Hill(slope), TerrainStyle{.waterLevel = -100});
    // A unit's ring, 1.5 m across, and a shadow, placed at the height of the ground under them.
    r.DrawGroundShape(Shape::Ring, glm::scale(Mat4{1}, Vec3{1.5f, 1, 1.5f}),
                      Color{0.95f, 0.05f, 0.05f, 1});
    r.DrawShadow({0, 0, 0}, 0.5f, 2);
  }
};

/// The red pixels (the ring's) of one frame of `world`.
int RingPixels(ClientLoop& loop, HillWorld& world) {
  const auto png = testing::TempPath("rts_ground_shapes_test");
  world.shot = png.string();
  int status = 0;
  EXPECT_TRUE(loop.Step(world, status));
  int w = 0, h = 0, n = 0, red = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  EXPECT_NE(data, nullptr);
  if (!data) return 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = data + i * 3;
    if (p[0] > 180 && p[1] < 80 && p[2] < 80) ++red;
  }
  stbi_image_free(data);
  std::filesystem::remove(png);
  return red;
}

class GroundShapesTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(GroundShapesTest, AUnitsRingShowsWholeOnAHillsideAsOnFlatGround) {
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  HillWorld world;
  const int flat = RingPixels(loop, world);
  EXPECT_GT(flat, 300);
  // A slope of one in two: a level ring would sink a third of a metre into the ground uphill.
  world.slope = 0.5f;
  const int hillside = RingPixels(loop, world);
  EXPECT_GT(hillside, flat * 0.8);
}

}  // namespace
}  // namespace rts::client
