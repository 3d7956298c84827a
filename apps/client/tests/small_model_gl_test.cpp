// Models far away drawn whole: merged meshes for each look, in the model's own colours, with
// their moving parts still moving; the same model up close drawn part by part.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "client/client_loop.h"
#include "client/scene_view.h"
#include "figure.h"
#include "gl_context.h"
#include "platform/animator.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace rts::client {
namespace {

constexpr int kWidth = 640, kHeight = 360;

using testing::SceneWorld;

class SmallModelTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  /// Draws one frame of `world` from `distance`: the frame's figures and its red pixels (the
  /// bodies' colour, lit).
  struct Shot {
    DrawStats stats;
    int red = 0;
    std::vector<unsigned char> rgb;
  };
  static Shot Draw(ClientLoop& loop, SceneWorld& world, float distance) {
    world.distance = distance;
    const auto png = testing::TempPath("rts_small_model_test");
    world.shot = png.string();
    int status = 0;
    EXPECT_TRUE(loop.Step(world, status));
    Shot shot{world.stats};
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    EXPECT_NE(data, nullptr);
    if (!data) return shot;
    shot.rgb.assign(data, data + static_cast<std::size_t>(w) * h * 3);
    for (int i = 0; i < w * h; ++i) {
      const unsigned char* p = data + i * 3;
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++shot.red;
    }
    stbi_image_free(data);
    std::filesystem::remove(png);
    return shot;
  }
};

TEST_F(SmallModelTest, FarFiguresAreDrawnWholeInTheirColoursAndNearOnesPartByPart) {
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  Scene scene;
  const Color red{0.9f, 0.1f, 0.08f, 1}, blue{0.1f, 0.2f, 0.9f, 1};
  testing::Figure(scene, {-1.5f, 0, 0}, red);
  testing::Figure(scene, {1.5f, 0, 0}, blue);
  testing::Figure(scene, {0, 0, 2}, red);
  SceneWorld world;
  world.scene = &scene;
  // The merged meshes first: what a model is drawn as when its picture is not made yet.
  loop.renderer().UseSprites(false);

  // Up close every part is drawn as its own shape (three figures of three parts).
  const Shot near = Draw(loop, world, 8);
  EXPECT_EQ(near.stats.models, 0);
  EXPECT_EQ(near.stats.shapes, 9);
  EXPECT_GT(near.red, 400);

  // Far away each figure is one mesh: one for each look (the two red ones share theirs), still
  // in its body's colour.
  const Shot far = Draw(loop, world, 40);
  EXPECT_EQ(far.stats.models, 3);
  EXPECT_EQ(far.stats.shapes, 0);
  EXPECT_EQ(loop.renderer().smallModels(), 2u);
  EXPECT_GT(far.red, 10);
  EXPECT_LT(far.stats.triangles, 3 * 150);

  // A figure that fades is drawn part by part at any distance (its merged mesh would be opaque).
  scene.Find("Model")->GetComponent<MeshRenderer>()->materials()[0].color.a = 0.5f;
  const Shot fading = Draw(loop, world, 40);
  EXPECT_EQ(fading.stats.models, 2);
  EXPECT_EQ(fading.stats.shapes, 3);
  scene.Find("Model")->GetComponent<MeshRenderer>()->materials()[0].color.a = 1;

  // With pictures, a figure up to kSpritePixels tall is one picture of itself, in its colours;
  // closer still it is its parts again.
  loop.renderer().UseSprites(true);
  const Shot pictured = Draw(loop, world, 8);
  EXPECT_EQ(pictured.stats.models, 3);
  EXPECT_EQ(pictured.stats.sprites, 3);
  EXPECT_EQ(pictured.stats.shapes, 0);
  EXPECT_GT(pictured.red, 400);
  const Shot close = Draw(loop, world, 4);
  EXPECT_EQ(close.stats.sprites, 0);
  EXPECT_EQ(close.stats.shapes, 9);
}

// A figure drawn whole still moves its parts: its arm swings about the shoulder between two
// frames, and the figure stays one merged model, or one picture, in both.
TEST_F(SmallModelTest, AFigureDrawnWholeMovesItsArm) {
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  Scene scene;
  scene.MakeActive();
  AnimatorController graph;
  graph.states = {{"Swing", {}, 1, {}}};
  GameObject& figure = testing::Figure(scene, {0, 0, 0}, {0.9f, 0.1f, 0.08f, 1});
  figure.AddComponent<Animator>().SetController(&graph);
  GameObject& arm = *figure.Find("Arm");
  arm.AddComponent<AnimatedPart>().motions = {
      {.state = "Swing", .axis = {0, 0, 1}, .degrees = 120, .cycles = 0, .duration = 1}};
  SceneWorld world;
  world.scene = &scene;
  for (const bool pictures : {false, true})
    for (const float distance : {14.f, 30.f}) {
      SCOPED_TRACE(fmt::format("at {} m, {}", distance, pictures ? "pictures" : "meshes"));
      loop.renderer().UseSprites(pictures);
      figure.GetComponent<Animator>()->Play("Swing");
      const Shot down = Draw(loop, world, distance);
      for (int i = 0; i < 4; ++i) scene.Tick(0.25f);  // the arm raised out to the side
      const Shot raised = Draw(loop, world, distance);
      EXPECT_EQ(down.stats.models, 1);
      EXPECT_EQ(raised.stats.models, 1);
      EXPECT_EQ(raised.stats.shapes, 0);
      EXPECT_EQ(raised.stats.sprites, pictures ? 1 : 0);
      ASSERT_EQ(down.rgb.size(), raised.rgb.size());
      int changed = 0;
      for (std::size_t i = 0; i + 2 < down.rgb.size(); i += 3)
        changed += down.rgb[i] != raised.rgb[i] || down.rgb[i + 1] != raised.rgb[i + 1] ||
                   down.rgb[i + 2] != raised.rgb[i + 2];
      EXPECT_GT(changed, distance < 20 ? 40 : 10);
    }
}

}  // namespace
}  // namespace rts::client
