#pragma once
// Drawing tests on the shipped models: the content is loaded once a suite, and each test gets a
// fresh active scene to put a copy of a model in.
#include <gtest/gtest.h>

#include <memory>

#include "platform/scene.h"
#include "support/shipped_content.h"

namespace rts::client::testing {

class ShippedModelTest : public rts::testing::ShippedContentTest {
 protected:
  void SetUp() override {
    ShippedContentTest::SetUp();
    scene = std::make_unique<Scene>();
    scene->MakeActive();
  }
  /// A copy of the "Model" child of the template `kind` (a unit's model carries its own
  /// animator: the drawing reads nothing else of the unit), or null with the test failed.
  GameObject* Model(const char* kind) {
    const GameObject* found = content->FindTemplate(kind);
    const GameObject* model = found ? found->Find("Model") : nullptr;
    EXPECT_NE(model, nullptr) << kind << " has no template with a Model";
    return model ? &scene->Instantiate(*model) : nullptr;
  }

  std::unique_ptr<Scene> scene;
};

}  // namespace rts::client::testing
