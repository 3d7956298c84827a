#pragma once
// A small scene built in code, stepped with a chosen frame time, with the log captured.
#include <gtest/gtest.h>

#include <memory>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace rts::testing {

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() {
    Time::Reset();
    Random::InitState(1);
    scene = std::make_unique<Scene>("Test");
  }
  ~SceneFixture() override { scene.reset(); }

  /// Runs `frames` frames of `dt` seconds.
  void Step(int frames = 1, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < frames; ++i) scene->Tick(dt);
  }

  LogCapture log;
  std::unique_ptr<Scene> scene;
};

}  // namespace rts::testing
