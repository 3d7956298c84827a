// Small models drawn as pictures of themselves: a picture shows what the model drawn as meshes
// shows, for each kind, from several sides and at two sizes.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "client/client_loop.h"
#include "client/scene_view.h"
#include "gl_context.h"
#include "platform/animator.h"
#include "shipped_model.h"

namespace rts::client {
namespace {

constexpr int kWidth = 480, kHeight = 320;

class ModelWorld : public testing::ShotWorld {
 public:
  Scene* scene = nullptr;
  float distance = 20;
  SceneDrawer drawer;
  DrawStats stats;
  void Rendered(Renderer& renderer) override { stats = renderer.stats(); }
  // The pitch is a whole step of the pictures' heights: the model is seen from the height its
  // picture is made for, as most of a crowd is within half a step.
  ViewCamera View(Vec2) override { return OrbitView{{0, 1, 0}, distance, 48, 0}.ToCamera(); }
  void Draw(Renderer& r, Vec2) override { drawer.Draw(*scene, r, nullptr); }
};

struct Picture {
  DrawStats stats;
  std::vector<unsigned char> rgb;
};

Picture Take(ClientLoop& loop, ModelWorld& world) {
  const auto png = testing::TempPath("rts_sprite_test");
  world.shot = png.string();
  int status = 0;
  EXPECT_TRUE(loop.Step(world, status));
  Picture p{world.stats, {}};
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  EXPECT_NE(data, nullptr);
  if (data) p.rgb.assign(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  std::filesystem::remove(png);
  return p;
}

bool Differs(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
             std::size_t i, int by) {
  for (std::size_t c = 0; c < 3; ++c)
    if (std::abs(a[i * 3 + c] - b[i * 3 + c]) > by) return true;
  return false;
}

/// How alike two drawings of one model are: the pixels either covers (differing from the empty
/// frame), the share of those both cover, and the mean colour difference (0-255, the channels'
/// sum over three) where both do.
struct Likeness {
  int covered = 0;
  float overlap = 0, colour = 0;
};
Likeness Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                 const std::vector<unsigned char>& empty) {
  Likeness l;
  int both = 0;
  double colour = 0;
  for (std::size_t i = 0; i < empty.size() / 3; ++i) {
    const bool inA = Differs(a, empty, i, 8), inB = Differs(b, empty, i, 8);
    if (!inA && !inB) continue;
    ++l.covered;
    if (!inA || !inB) continue;
    ++both;
    for (std::size_t c = 0; c < 3; ++c) colour += std::abs(a[i * 3 + c] - b[i * 3 + c]) / 3.0;
  }
  l.overlap = l.covered ? static_cast<float>(both) / static_cast<float>(l.covered) : 0;
  l.colour = both ? static_cast<float>(colour / both) : 255;
  return l;
}

class SpriteTest : public testing::ShippedModelTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ShippedModelTest::SetUp();
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

// Each kind from four sides (one between two of the pictures' turns) and at two sizes: drawn as a
// picture, it covers the pixels the model drawn as meshes covers, in the same colours, within its
// edges' softness and the turn's step.
TEST_F(SpriteTest, APictureShowsWhatTheModelShows) {
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  ModelWorld world;
  world.scene = scene.get();
  const Picture empty = Take(loop, world);
  for (const char* kind : {"worker", "soldier", "archer", "cavalry", "healer"}) {
    GameObject* model = Model(kind);
    ASSERT_NE(model, nullptr);
    for (const float turn : {0.f, 90.f, 146.f, 250.f}) {
      model->transform().SetLocalRotation(glm::angleAxis(glm::radians(turn), Vec3{0, 1, 0}));
      for (const float distance : {10.f, 24.f}) {
        SCOPED_TRACE(fmt::format("{} turned {} at {} m", kind, turn, distance));
        world.distance = distance;
        loop.renderer().UseSprites(false);
        const Picture meshes = Take(loop, world);
        loop.renderer().UseSprites(true);
        const Picture sprite = Take(loop, world);
        EXPECT_EQ(meshes.stats.sprites, 0);
        EXPECT_EQ(sprite.stats.sprites, 1);
        EXPECT_EQ(sprite.stats.shapes, 0);
        ASSERT_EQ(meshes.rgb.size(), empty.rgb.size());
        ASSERT_EQ(sprite.rgb.size(), empty.rgb.size());
        // The same model turned a sixth further, drawn as meshes: the picture must be more like
        // the model it stands for than that, or the comparison would pass anything.
        model->transform().SetLocalRotation(glm::angleAxis(glm::radians(turn + 60), Vec3{0, 1, 0}));
        loop.renderer().UseSprites(false);
        const Picture turned = Take(loop, world);
        model->transform().SetLocalRotation(glm::angleAxis(glm::radians(turn), Vec3{0, 1, 0}));
        const Likeness like = Compare(meshes.rgb, sprite.rgb, empty.rgb),
                       unlike = Compare(turned.rgb, sprite.rgb, empty.rgb);
        // Up close (about 40 pixels tall) the meshes are the parts in full; far away (about 17)
        // the model's few merged facets, which the picture, drawn from the parts in full, need not
        // match edge for edge.
        const bool near = distance < 20;
        EXPECT_GT(like.covered, near ? 500 : 100);
        EXPECT_GT(like.overlap, near ? 0.72f : 0.55f);
        EXPECT_LT(like.colour, near ? 30 : 34);
        EXPECT_LT(like.colour, unlike.colour);
      }
    }
    scene->DestroyImmediate(*model);
  }
}

}  // namespace
}  // namespace rts::client
