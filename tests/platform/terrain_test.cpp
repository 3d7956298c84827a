/*
 * Checks the terrain from height samples up to a loaded map. Rebuild turns the designer fields
 * into a height field, which the height, normal and water queries then read, so a changed field
 * has no tested effect until Rebuild is called. Expected heights are worked out by hand from the
 * base height, the shapes and the object's own y. The last test loads the same kind of data from
 * JSON and compares physics rays with the ground.
 */
#include "platform/terrain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/scene_manager.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

class TerrainTest : public testing::SceneFixture {
 protected:
  // The resolution counts samples along a side, not cells: size 2 with 3 samples gives cells 1
  // unit wide.
  Terrain& Make(Vec2 size, int resolution) {
    GameObject& g = scene->CreateObject("Ground");
    auto& t = g.AddComponent<Terrain>();
    t.size = size;
    t.resolution = resolution;
    t.Rebuild();
    return t;
  }
};

TEST_F(TerrainTest, HeightsBetweenSamplesFollowTheTwoTrianglesOfEachCell) {
  Terrain& t = Make({2, 2}, 3);
  t.transform().SetPosition({10, 1, 20});
  // One cell raised at its far corner: the split runs from (x, z+1) to (x+1, z).
  std::vector<float> h(9, 0.f);
  // Samples are stored row by row, so the index is row · resolution + column.
  h[1 * 3 + 1] = 4;  // sample (1, 1)
  t.SetHeights(h);
  EXPECT_FLOAT_EQ(t.SampleHeight({11, 0, 21}), 5);        // on the sample, plus the origin's y
  EXPECT_FLOAT_EQ(t.SampleHeight({10.5f, 0, 20.5f}), 1);  // lower triangle of cell (0,0): flat
  // Inside the cell the point is (0.75, 0.75). In the upper triangle the height is 4 · (0.75 +
  // 0.75 - 1) = 2, where bilinear blending would give 4 · 0.75 · 0.75 = 2.25.
  EXPECT_FLOAT_EQ(t.SampleHeight({10.75f, 0, 20.75f}), 1 + 2);  // upper triangle, not bilinear
  EXPECT_FLOAT_EQ(t.SampleHeight({0, 0, 0}), 1);                // outside: the nearest edge
  EXPECT_TRUE(t.Contains({12, 0, 22}));
  // The far edge at 10 + 2 = 12 still belongs to the terrain; anything beyond it does not.
  EXPECT_FALSE(t.Contains({12.1f, 0, 22}));
  Vec3 n = t.GetNormal({10.75f, 0, 20.75f});
  EXPECT_NEAR(glm::length(n), 1, 1e-5);
  EXPECT_LT(n.x, 0);  // the slope rises towards +x and +z
  EXPECT_LT(n.z, 0);
}

TEST_F(TerrainTest, HillsPlateausAndRiversShapeTheGround) {
  GameObject& g = scene->CreateObject("Ground");
  auto& t = g.AddComponent<Terrain>();
  t.size = {100, 100};
  t.resolution = 101;
  t.baseHeight = 1;
  t.hills.push_back({{20, 20}, 10, 5});
  t.plateaus.push_back({{70, 70}, {20, 20}, 6, 1});
  t.rivers.push_back({{{0, 50}, {100, 50}}, 8, 3});
  t.hasWater = true;
  t.waterLevel = 0;
  t.Rebuild();
  EXPECT_FLOAT_EQ(t.SampleHeight({20, 0, 20}), 6);
  // At 5 of the 10 units of radius the cosine falloff is one half, so the hill adds 2.5 of its 5.
  EXPECT_FLOAT_EQ(t.SampleHeight({25, 0, 20}), 1 + 2.5f);  // halfway down a cosine hill
  EXPECT_FLOAT_EQ(t.SampleHeight({70, 0, 70}), 7);
  // The plateau reaches 10 units from its centre, to x = 80, and its edge is 1 wide, so x = 81 is
  // back at the base height.
  EXPECT_FLOAT_EQ(t.SampleHeight({81, 0, 70}), 1);  // the cliff falls within a metre
  // The river bed is the base height less the depth, 1 - 3 = -2, which lies below the water level
  // of 0.
  EXPECT_FLOAT_EQ(t.SampleHeight({40, 0, 50}), -2);
  EXPECT_TRUE(t.IsWater({40, 0, 50}));
  EXPECT_FALSE(t.IsWater({40, 0, 40}));
  EXPECT_FALSE(t.IsWater({40, 0, 150}));
  // Noise is a fixed function of the seed.
  t.noiseAmplitude = 2;
  t.Rebuild();
  // This point is clear of the hill, the plateau and the river, so its height is the base plus
  // noise alone, and the amplitude check below can subtract just the base.
  float a = t.SampleHeight({33, 0, 12});
  t.seed = 2;
  t.Rebuild();
  EXPECT_NE(t.SampleHeight({33, 0, 12}), a);
  t.seed = 1;
  t.Rebuild();
  EXPECT_FLOAT_EQ(t.SampleHeight({33, 0, 12}), a);
  EXPECT_LE(std::abs(a - 1), 2.f);
}

TEST_F(TerrainTest, BadDesignerDataIsReportedAndReplacedBySafeValues) {
  GameObject& g = scene->CreateObject("Map");
  auto& t = g.AddComponent<Terrain>();
  // Drops whatever adding the component may have logged, so that the exact match sees the messages
  // of this Rebuild alone.
  log.Clear();
  t.resolution = 1;
  t.heights = {1, 2, 3};
  t.rivers.push_back({{{0, 0}}, 4, 1});
  t.Rebuild();
  // The heights are checked against the corrected resolution, 2 · 2 = 4, and not the 1 that was
  // given, so the order of the checks matters.
  EXPECT_THAT(log.Errors(),
              ::testing::ElementsAre(
                  "[Terrain]: 'Map': resolution 1 is out of range; expected 2 to 1025, using 2.",
                  "[Terrain]: 'Map': heights has 3 values; expected resolution × resolution = 4. "
                  "Using the generated ground.",
                  "[Terrain]: 'Map': rivers[0] needs at least two points; it is left out."));
  EXPECT_TRUE(t.heightField().valid());
  EXPECT_EQ(t.heightField().samplesX, 2);
}

TEST(TerrainContentTest, AMapFileDescribesTheGroundAndItsCollider) {
  Time::Reset();
  TypeRegistry types;
  RegisterPlatformTypes(types);
  Content content;
  const char* map = R"({"kind": "scene", "objects": [
    {"name": "Ground", "layer": 8, "position": [0, 1, 0], "components": [
      {"type": "Terrain", "size": [40, 40], "resolution": 41, "baseHeight": 2,
       "hills": [{"center": [30, 30], "radius": 6, "height": 3}],
       "rivers": [{"points": [[0, 10], [40, 10]], "width": 4, "depth": 3}],
       "hasWater": true, "waterLevel": 0.5},
      {"type": "TerrainCollider"}]},
    {"name": "Rock", "layer": 12, "position": [20, 4, 20],
     "components": [{"type": "BoxCollider", "size": [4, 2, 4]}]}]})";
  ASSERT_TRUE(content.LoadTexts({{"maps/test.json", map}}, types))
      << ::testing::PrintToString(content.errors());
  // The manager is given the address of a local, so Shutdown is called while content still exists.
  // The scene is then loaded by the file's bare name: "maps/test.json" becomes "test".
  SceneManager::Init(&content);
  ASSERT_TRUE(SceneManager::LoadSceneNow("test"));
  Scene& scene = *SceneManager::Current();
  auto* terrain = scene.FindObjectOfType<Terrain>();
  ASSERT_NE(terrain, nullptr);
  EXPECT_FLOAT_EQ(terrain->SampleHeight({30, 0, 30}), 1 + 2 + 3);
  EXPECT_TRUE(terrain->IsWater({20, 0, 10}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({30, 50, 30}, -kUp, hit, 100, LayerMask::Of(Layers::kTerrain)));
  EXPECT_NEAR(hit.point.y, 6, 1e-3);
  // With no layer mask the ray stops at the first collider. The rock's top at 4 + 2 / 2 = 5 lies
  // above the ground at 1 + 2 = 3.
  ASSERT_TRUE(Physics::Raycast({20, 50, 20}, -kUp, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Rock");
  EXPECT_NEAR(hit.point.y, 5, 1e-3);
  SceneManager::Shutdown();
}

}  // namespace
}  // namespace rts
