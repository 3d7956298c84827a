// The client loop end to end on a real GL context: SDL's offscreen driver (EGL on Mesa) needs no
// display, so these run wherever the tests do.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "client/client_loop.h"
#include "client/texture_cache.h"
#include "gl_context.h"
#include "platform/log.h"
#include "platform/render.h"

namespace rts::client {
namespace {

constexpr int kWidth = 640, kHeight = 360;

class RecordingWorld : public World {
 public:
  std::vector<FrameInput> frames;
  int clicks = 0;
  std::function<void(Renderer&)> draw;

  void Frame(const FrameInput& input, Vec2) override { frames.push_back(input); }
  ViewCamera View(Vec2) override { return OrbitView{{0, 0, 0}, 30, 60, 0}.ToCamera(); }
  void Draw(Renderer& r, Vec2) override {
    if (draw) draw(r);
  }
  void DrawUi(Vec2) override {
    ImGui::SetNextWindowPos({20, 20});
    ImGui::Begin("Panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    if (ImGui::Button("Train")) ++clicks;
    ImGui::End();
  }
};

class ClientLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  /// The options at this test's window size.
  static LoopOptions Sized(LoopOptions options) {
    options.window.width = kWidth;
    options.window.height = kHeight;
    options.window.vsync = false;
    options.uiScale = 1;
    return options;
  }
};

void PushFinger(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 7;
  e.tfinger.x = x / kWidth;
  e.tfinger.y = y / kHeight;
  e.tfinger.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

TEST_F(ClientLoopTest, RunsExactlyTheScriptedFramesAndWritesTheLastAsAPng) {
  const auto png = testing::TempPath("rts_client_loop_test");
  std::filesystem::remove(png);
  LoopOptions options;
  options.frames = 12;
  options.screenshot = png.string();
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, Sized(options));
  RecordingWorld world;
  // A red box filling the upper part of the view: the PNG's top rows must be red, its bottom
  // rows not, or the picture came out upside down.
  world.draw = [](Renderer& r) {
    r.DrawShape(Shape::Box, glm::scale(glm::translate(Mat4{1}, Vec3{0, 0, 14}), Vec3{60, 1, 14}),
                Color{1, 0, 0, 1});
  };
  EXPECT_EQ(loop.Run(world), 0);
  EXPECT_EQ(world.frames.size(), 12u);
  EXPECT_EQ(loop.framesRun(), 12);

  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  auto pixel = [&](int x, int y) { return data + (static_cast<std::size_t>(y) * w + x) * 3; };
  const unsigned char* top = pixel(w / 2, h / 8);
  const unsigned char* bottom = pixel(w / 2, h - h / 8);
  EXPECT_GT(top[0], 150);
  EXPECT_LT(top[1], 90);
  EXPECT_FALSE(bottom[0] > 150 && bottom[1] < 90);
  stbi_image_free(data);
  std::filesystem::remove(png);
}

// An image from the content folder reaches the screen through the texture cache: a quad on the
// ground, textured left half blue and right half yellow, shows blue on its left and yellow on its
// right (and so the right way round).
TEST_F(ClientLoopTest, TexturedShapesShowTheirImage) {
  const auto dir = testing::TempPath("rts_client_texture_test", "");
  std::filesystem::create_directories(dir / "textures");
  const unsigned char pixels[] = {0, 0, 255, 255, 255, 255, 0, 255};  // 2 x 1: blue, yellow
  ASSERT_TRUE(stbi_write_png((dir / "textures/halves.png").string().c_str(), 2, 1, 4, pixels, 8));
  const auto png = dir / "shot.png";
  LoopOptions options;
  options.frames = 2;
  options.screenshot = png.string();
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, Sized(options));
  TextureCache cache(loop.renderer(), dir);
  Texture halves;
  halves.name = "halves";
  halves.file = "textures/halves.png";
  const TextureId id = cache.Get(&halves);
  ASSERT_NE(id, 0u);
  RecordingWorld world;
  world.draw = [&](Renderer& r) {
    r.DrawGroundShape(Shape::Quad, glm::scale(Mat4{1}, Vec3{16, 1, 16}), Color{1, 1, 1, 1}, id);
  };
  EXPECT_EQ(loop.Run(world), 0);
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  const Vec2 viewport{static_cast<float>(w), static_cast<float>(h)};
  auto at = [&](Vec3 world) {
    const Vec3 s = RecordingWorld().View(viewport).WorldToScreen(world, viewport);
    return data + (static_cast<std::size_t>(s.y) * w + static_cast<std::size_t>(s.x)) * 3;
  };
  const unsigned char* left = at({-6, 0, 0});
  const unsigned char* right = at({6, 0, 0});
  EXPECT_LT(left[0], 60);
  EXPECT_GT(left[2], 200);
  EXPECT_GT(right[0], 200);
  EXPECT_GT(right[1], 200);
  EXPECT_LT(right[2], 60);
  stbi_image_free(data);
  std::filesystem::remove_all(dir);
}

TEST_F(ClientLoopTest, TapOnAButtonClicksItAndGivesTheGameNothing) {
  LoopOptions options;
  options.frames = 8;
  options.script = [](long frame, InputMapper&, Vec2) {
    // The button sits just inside the panel at (20, 20).
    if (frame == 2) PushFinger(SDL_FINGERDOWN, 40, 35);
    if (frame == 3) PushFinger(SDL_FINGERUP, 40, 35);
  };
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, Sized(options));
  RecordingWorld world;
  loop.Run(world);
  EXPECT_EQ(world.clicks, 1);
  for (const FrameInput& f : world.frames)
    EXPECT_FALSE(f.primary.down || f.primary.held || f.secondary.down);
}

TEST_F(ClientLoopTest, TapOnTheViewIsAPrimaryClickAtThatPixel) {
  LoopOptions options;
  options.frames = 8;
  options.script = [](long frame, InputMapper&, Vec2) {
    if (frame == 2) {
      PushFinger(SDL_FINGERDOWN, 400, 250);
      PushFinger(SDL_FINGERUP, 400, 250);  // down and up before one frame: still two frames
    }
  };
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, Sized(options));
  RecordingWorld world;
  loop.Run(world);
  EXPECT_EQ(world.clicks, 0);
  int downs = 0, ups = 0;
  for (const FrameInput& f : world.frames) {
    if (f.primary.down) {
      ++downs;
      EXPECT_NEAR(f.pointer.x, 400, 1);
      EXPECT_NEAR(f.pointer.y, 250, 1);
      EXPECT_FALSE(f.pointerOverUi);
      EXPECT_FALSE(f.primary.up);
    }
    if (f.primary.up) ++ups;
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

// Anti-aliasing is asked for, never required: a sample count no driver offers still gives a
// working window (without it), and the screenshot reads the resolved picture either way.
TEST_F(ClientLoopTest, MultisamplingFallsBackToAPlainContextWhenRefused) {
  const auto png = testing::TempPath("rts_client_msaa_test");
  for (int samples : {4, 64}) {
    SCOPED_TRACE(samples);
    std::filesystem::remove(png);
    LoopOptions options = Sized({});
    options.window.samples = samples;
    options.frames = 2;
    options.screenshot = png.string();
    ClientLoop loop;
    RTS_OPEN_GL_OR_SKIP(loop, options);
    EXPECT_LT(loop.window().samples(), 64);
    RecordingWorld world;
    world.draw = [](Renderer& r) {
      r.DrawShape(Shape::Box, glm::scale(glm::translate(Mat4{1}, Vec3{0, 0, 14}), Vec3{60, 1, 14}),
                  Color{1, 0, 0, 1});
    };
    EXPECT_EQ(loop.Run(world), 0);
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    const unsigned char* top = data + (static_cast<std::size_t>(h / 8) * w + w / 2) * 3;
    EXPECT_GT(top[0], 150);  // the red box, not a blank or unresolved buffer
    EXPECT_LT(top[1], 90);
    stbi_image_free(data);
  }
  std::filesystem::remove(png);
}

}  // namespace
}  // namespace rts::client
