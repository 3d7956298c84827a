#pragma once
// A small scene built in code, stepped with a chosen frame time, with the log captured. Every
// match-wide static is reset around each test and with each new scene, as a scene load does.
#include <gtest/gtest.h>

#include <memory>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/statics.h"
#include "platform/time.h"

namespace rts::testing {

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() {
    Random::InitState(1);
    NewScene("Test");
  }
  ~SceneFixture() override {
    scene.reset();
    MatchStatics::ResetAll();
  }

  /// Ends the current scene and starts an empty active one, as loading a scene does.
  void NewScene(const std::string& name) {
    scene.reset();
    MatchStatics::ResetAll();
    scene = std::make_unique<Scene>(name);
    scene->MakeActive();
  }

  /// Runs `frames` frames of `dt` seconds.
  void Step(int frames = 1, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < frames; ++i) scene->Tick(dt);
  }

  LogCapture log;
  std::unique_ptr<Scene> scene;
};

}  // namespace rts::testing
