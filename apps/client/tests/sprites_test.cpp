#include "client/sprites.h"

#include <gtest/gtest.h>

#include <vector>

namespace rts::client {
namespace {

/// A two-joint model (itself and an arm) standing at `at`, turned `yaw` radians, its arm raised
/// `arm` radians about the shoulder.
std::vector<Mat4> Posed(Vec3 at, float yaw, float arm) {
  const Mat4 body = glm::translate(Mat4{1}, at) * Turn(yaw);
  const Vec3 shoulder{0.4f, 1.3f, 0};
  const Mat4 raise = glm::translate(Mat4{1}, shoulder) * glm::rotate(Mat4{1}, arm, Vec3{0, 0, 1}) *
                     glm::translate(Mat4{1}, -shoulder);
  return {body, body * raise};
}

std::uint64_t KeyOf(const std::vector<Mat4>& joints, float cameraYaw = 0, Vec3 eye = {0, 20, -20},
                    float pixels = 30) {
  SpriteLook look;
  LookOf(7, joints.data(), joints.size(), 2, cameraYaw, eye, Vec3{joints[0][3]} + Vec3{0, 1, 0},
         pixels, look);
  return look.key;
}

// A look is kept for what changes the picture and shared across what does not.
TEST(SpriteLook, TheKeyChangesWithWhatThePictureShowsOnly) {
  const auto base = Posed({0, 0, 0}, 0.3f, 0);
  const std::uint64_t key = KeyOf(base);
  struct Case {
    const char* what;
    std::uint64_t key;
    bool same;
  };
  const Case cases[] = {
      {"elsewhere on the field, the eye moved with it",
       KeyOf(Posed({40, 0, 25}, 0.3f, 0), 0, {40, 20, 5}), true},
      {"turned less than half a step", KeyOf(Posed({0, 0, 0}, 0.35f, 0)), true},
      {"camera and model turned together", KeyOf(Posed({0, 0, 0}, 1.3f, 0), 1.f), true},
      {"turned a step", KeyOf(Posed({0, 0, 0}, 0.3f + 6.2832f / kSpriteTurns, 0)), false},
      {"arm raised", KeyOf(Posed({0, 0, 0}, 0.3f, 0.6f)), false},
      {"seen from higher", KeyOf(base, 0, {0, 30, -8}), false},
      {"twice as large on screen", KeyOf(base, 0, {0, 20, -20}, 60), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key == key, c.same) << c.what;

  // The pose it gives is the model's own, upright and at the origin.
  SpriteLook look;
  const auto raised = Posed({5, 0, 3}, 1.1f, 0.6f);
  LookOf(7, raised.data(), raised.size(), 2, 0, {0, 20, -20}, {5, 1, 3}, 30, look);
  ASSERT_EQ(look.pose.size(), 2u);
  const Mat4 at = glm::translate(Mat4{1}, Vec3{5, 0, 3}) * Turn(1.1f);
  for (std::size_t j = 0; j < 2; ++j)
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR((at * look.pose[j])[c][r], raised[j][c][r], 1e-4f);
  EXPECT_NEAR(YawOf(look.pose[0]), 0, 1e-5f);
}

TEST(SpriteLook, YawOfReadsTheTurnEvenStandingOnEnd) {
  for (const float yaw : {0.f, 0.7f, -2.5f, 3.f}) {
    EXPECT_NEAR(YawOf(Turn(yaw)), yaw, 1e-5f);
    // Fallen forward: its z axis points straight down; the x axis still tells the turn.
    const Mat4 fallen = Turn(yaw) * glm::rotate(Mat4{1}, glm::half_pi<float>(), Vec3{1, 0, 0});
    EXPECT_NEAR(YawOf(fallen), yaw, 1e-5f);
  }
}

// Places never overlap or leave the texture; when one does not fit nothing is placed; an emptied
// shelf takes rectangles again where it stands, and once cleared the whole texture is free.
TEST(ShelfPacker, PlacesWithoutOverlapUntilFullThenReusesAShelf) {
  ShelfPacker packer(64, 64);
  struct Rect {
    int x, y, w, h, shelf;
  };
  std::vector<Rect> placed;
  const int sizes[][2] = {{20, 30}, {10, 28}, {30, 22}, {12, 12}, {40, 20}, {8, 9}, {25, 25}};
  auto overlapsNone = [&](int x, int y, int w, int h) {
    for (const Rect& r : placed)
      if (!(x + w <= r.x || r.x + r.w <= x || y + h <= r.y || r.y + r.h <= y)) return false;
    return true;
  };
  for (int round = 0; round < 8; ++round)
    for (const auto& s : sizes) {
      int x = -1, y = -1, shelf = -1;
      if (!packer.Place(s[0], s[1], x, y, shelf)) continue;
      EXPECT_TRUE(x >= 0 && y >= 0 && x + s[0] <= 64 && y + s[1] <= 64) << x << "," << y;
      EXPECT_TRUE(overlapsNone(x, y, s[0], s[1])) << x << "," << y;
      placed.push_back({x, y, s[0], s[1], shelf});
    }
  int area = 0;
  for (const Rect& r : placed) area += r.w * r.h;
  EXPECT_GT(area, 64 * 64 / 2);  // shelves of a few heights waste little
  int x = 0, y = 0, shelf = 0;
  EXPECT_FALSE(packer.Place(40, 40, x, y));
  EXPECT_FALSE(packer.Place(65, 1, x, y));

  // Emptying the first rectangle's shelf frees exactly that shelf.
  const Rect first = placed.front();
  EXPECT_FALSE(packer.Place(first.w, first.h, x, y));
  EXPECT_TRUE(packer.Fits(first.shelf, first.w, first.h));
  EXPECT_FALSE(packer.Fits(first.shelf, first.w, first.h * 2));
  packer.Empty(first.shelf);
  std::erase_if(placed, [&](const Rect& r) { return r.shelf == first.shelf; });
  ASSERT_TRUE(packer.Place(first.w, first.h, x, y, shelf));
  EXPECT_EQ(shelf, first.shelf);
  EXPECT_EQ(y, first.y);
  EXPECT_TRUE(overlapsNone(x, y, first.w, first.h));

  packer.Clear();
  EXPECT_TRUE(packer.Place(64, 64, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

}  // namespace
}  // namespace rts::client
