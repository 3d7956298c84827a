// Small models drawn as pictures of themselves: a picture shows what the model drawn as meshes
// shows, for each kind, from several sides and at two sizes.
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
#include "shipped_model.h"

namespace rts::client {
namespace {

constexpr int kWidth = 480, kHeight = 320;

/// The pitch is a whole step of the pictures' heights: the model is seen from the height its
/// picture is made for, as most of a crowd is within half a step.
struct ModelWorld : testing::SceneWorld {
  ModelWorld() { pitch = 48; }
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

// A crowd seen a new way every frame fills the atlas: the oldest pictures make room for the new
// ones, and what is drawn is still each figure's own picture, also when a way it was seen before
// comes back, not one left on a reused shelf.
TEST_F(SpriteTest, AFullAtlasMakesRoomForNewPicturesWithoutShowingOldOnes) {
  LoopOptions options = testing::TestWindow(1280, 720);
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  ModelWorld world;
  world.scene = scene.get();
  world.distance = 20;  // about 55 to 70 pixels tall: large pictures
  const Picture empty = Take(loop, world);
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 64; ++i) {
    // Each in a colour of its own, so each is a model of its own.
    const float hue = static_cast<float>(i) / 64;
    const Color colour{0.2f + 0.7f * hue, 0.9f - 0.7f * hue, 0.3f + 0.5f * std::abs(0.5f - hue), 1};
    crowd.push_back(
        &testing::Figure(*scene, {(i % 8 - 3.5f) * 3.f, 0, (i / 8 - 3.5f) * 1.2f}, colour));
  }
  // Each figure is seen 32 ways in turn (16 turns, upright and leaning) and then the first ways
  // again: more than the atlas holds, so those come back after their pictures made room.
  constexpr int kFrames = 41;  // the last seen as in frame 8, long since made room for
  std::size_t most = 0;
  int made = 0;
  Picture last;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (std::size_t i = 0; i < crowd.size(); ++i)
      crowd[i]->transform().SetLocalRotation(
          glm::angleAxis(glm::radians(22.5f * static_cast<float>(frame + i)), Vec3{0, 1, 0}) *
          glm::angleAxis(glm::radians(9.f * static_cast<float>(frame / 16 % 2)), Vec3{1, 0, 0}));
    last = Take(loop, world);
    made += last.stats.spritesMade;
    most = std::max(most, loop.renderer().sprites());
  }
  // The atlas took in every picture made, yet holds fewer: shelves were emptied for them.
  EXPECT_LT(most, static_cast<std::size_t>(made));
  // Seen the same way again, every figure is a picture: the last frame's and those made now.
  last = Take(loop, world);
  EXPECT_EQ(last.stats.sprites, 64);
  EXPECT_LT(last.stats.spritesMade, 32);
  loop.renderer().UseSprites(false);
  const Picture meshes = Take(loop, world);
  const Likeness like = Compare(meshes.rgb, last.rgb, empty.rgb);
  EXPECT_GT(like.covered, 64 * 600);
  EXPECT_GT(like.overlap, 0.7f);
  EXPECT_LT(like.colour, 26);
}

}  // namespace
}  // namespace rts::client
