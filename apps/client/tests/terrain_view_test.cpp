#include <gtest/gtest.h>

#include "client/scene_view.h"
#include "platform/terrain.h"

namespace rts::client {
namespace {

// What is drawn on the ground must lie on what units walk on: the drawn heights follow the
// terrain's own triangles everywhere, hills and all.
TEST(TerrainView, DrawnGroundMatchesTheTerrainsOwnHeights) {
  GameObject o("Ground");
  o.transform().SetLocalPosition({-20, 3, 10});
  auto& t = o.AddComponent<Terrain>();
  t.size = {40, 30};
  t.resolution = 17;
  t.noiseAmplitude = 2;
  t.hills = {{{12, 9}, 8, 5}, {{30, 20}, 6, -3}};
  const HeightGrid g = GridOf(t);
  ASSERT_TRUE(g.valid());
  EXPECT_EQ(g.columns, 17);
  EXPECT_EQ(g.rows, 17);
  for (float x = -22; x <= 22; x += 1.37f)
    for (float z = 8; z <= 42; z += 1.91f)
      EXPECT_NEAR(g.Sample(x, z), t.SampleHeight({x, 0, z}), 1e-4) << x << ", " << z;
}

TEST(TerrainView, KeyChangesWithHeightsPlaceAndWater) {
  GameObject o("Ground");
  auto& t = o.AddComponent<Terrain>();
  t.resolution = 9;
  const auto key = TerrainKey(t);
  EXPECT_EQ(TerrainKey(t), key);
  std::vector<float> raised(81, 0.f);
  raised[40] = 2;
  t.SetHeights(raised);
  const auto afterHeights = TerrainKey(t);
  EXPECT_NE(afterHeights, key);
  o.transform().SetLocalPosition({1, 0, 0});
  EXPECT_NE(TerrainKey(t), afterHeights);
  const auto moved = TerrainKey(t);
  t.hasWater = true;
  EXPECT_NE(TerrainKey(t), moved);
}

}  // namespace
}  // namespace rts::client
