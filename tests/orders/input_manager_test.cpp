// The order vocabulary's scene component takes no part in a match.
#include "orders/input_manager.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace rts {
namespace {

class InputManagerTest : public testing::SceneFixture {};

TEST_F(InputManagerTest, ASecondOneRemovesItselfAndTheFirstLeavesBeforeItsFirstFrame) {
  GameObject& o = scene->CreateObject("Input");
  InputManager& first = o.AddComponent<InputManager>();
  GameObject& o2 = scene->CreateObject("Input 2");
  o2.AddComponent<InputManager>();
  EXPECT_EQ(InputManager::instance.get(), &first);
  Step();
  EXPECT_EQ(o.GetComponent<InputManager>(), nullptr);
  EXPECT_EQ(o2.GetComponent<InputManager>(), nullptr);
  EXPECT_FALSE(InputManager::instance);
  EXPECT_NE(scene->Find("Input"), nullptr);  // the object stays
}

}  // namespace
}  // namespace rts
