#include "game/scene_setup.h"

#include <gtest/gtest.h>

#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/terrain.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

class SceneSetupTest : public testing::SceneFixture {
 protected:
  void Ground() {
    GameObject& g = scene->CreateObject("Ground");
    g.SetLayer(Layers::kTerrain);
    auto& t = g.AddComponent<Terrain>();
    t.size = {60, 60};
    t.resolution = 61;
    t.Rebuild();
    g.AddComponent<TerrainCollider>();
  }
  GameObject& Rock(Vec3 at, int layer, Vec3 size = {6, 3, 4}, float yaw = 0) {
    GameObject& r = scene->CreateObject("Rock");
    r.SetLayer(layer);
    r.transform().SetPositionAndRotation(at, EulerDegrees({0, yaw, 0}));
    r.AddComponent<BoxCollider>().SetSize(size);
    return r;
  }
};

TEST_F(SceneSetupTest, SolidCollidersOnTheObstacleLayerAreCutOutOfTheMesh) {
  Ground();
  Rock({20, 1.5f, 20}, Layers::kObstacle);
  Rock({40, 1.5f, 40}, Layers::kDefault);  // not an obstacle: its layer
  GameObject& moving = Rock({20, 1.5f, 40}, Layers::kObstacle);
  moving.AddComponent<Rigidbody>();  // not static: carving is for NavMeshObstacle
  ASSERT_TRUE(BuildSceneNavigation(*scene));
  NavWorld* nav = scene->GetSystem<NavWorld>();
  ASSERT_NE(nav, nullptr);
  EXPECT_FALSE(nav->SamplePosition({20, 0, 20}, 1.5f).has_value());
  EXPECT_TRUE(nav->SamplePosition({40, 0, 40}, 1.5f).has_value());
  EXPECT_TRUE(nav->SamplePosition({20, 0, 40}, 1.5f).has_value());
}

TEST_F(SceneSetupTest, TheCutFollowsTheObstaclesTurn) {
  Ground();
  Rock({30, 1.5f, 30}, Layers::kObstacle, {10, 3, 1}, 45);  // a wall turned half way round
  ASSERT_TRUE(BuildSceneNavigation(*scene));
  NavWorld* nav = scene->GetSystem<NavWorld>();
  // Near one end of the turned wall (4.5 m along it), far outside where it would lie unturned.
  EXPECT_FALSE(nav->SamplePosition({30 + 3.18f, 0, 30 - 3.18f}, 0.3f).has_value());
  EXPECT_TRUE(nav->SamplePosition({30 + 4.5f, 0, 30}, 0.3f).has_value());
}

}  // namespace
}  // namespace rts
