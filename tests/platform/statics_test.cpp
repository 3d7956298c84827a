/*
 * Checks values that live in static storage yet belong to one match: a singleton slot and two
 * resettable statics, along with the clock. Tests change them through a service component and
 * expect ResetAll to restore them without being told their names. The last test covers the rule
 * that only the active scene may advance a frame.
 */
#include "platform/statics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace rts {
namespace {

class Service : public Component {
  RTS_COMPONENT(Service)
 public:
  static inline SceneSingleton<Service> instance;
  static inline MatchStatic<int> counter{7};
  static inline MatchStatic<std::vector<int>> seen;
  // The claim happens in Awake, so AddComponent on an active object has settled who holds the
  // instance by the time it returns.
  void Awake() override { instance.Claim(*this); }
};

using StaticsTest = testing::SceneFixture;

TEST_F(StaticsTest, ResetAllPutsEveryStaticBackToItsDeclaredValueAndTheClockToZero) {
  auto& s = scene->CreateObject("S").AddComponent<Service>();
  Service::counter = 12;
  Service::seen->push_back(3);
  Time::timeScale = 0.5f;
  Step(3);
  EXPECT_EQ(Service::instance.get(), &s);
  EXPECT_GT(Time::time, 0);

  MatchStatics::ResetAll();
  EXPECT_FALSE(Service::instance);
  EXPECT_EQ(Service::counter, 7);
  EXPECT_TRUE(Service::seen->empty());
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(Time::time, 0);
  EXPECT_EQ(Time::frameCount, 0);
}

TEST_F(StaticsTest, TheFirstServiceHoldsTheInstanceUntilItIsDestroyed) {
  auto& first = scene->CreateObject("First").AddComponent<Service>();
  GameObject& other = scene->CreateObject("Second");
  Ref<Service> second = &other.AddComponent<Service>();
  EXPECT_EQ(Service::instance.get(), &first);
  EXPECT_THAT(log.Errors(), ::testing::ElementsAre("[Service] 'Second' is a second Service in the "
                                                   "scene and removes itself; the first stays."));
  Step();
  // Only the surplus component goes; the object that carried it stays and may hold other parts.
  EXPECT_FALSE(second);
  EXPECT_FALSE(other.destroyed());

  // Once the first is gone the slot is free: a later service claims it.
  scene->DestroyImmediate(first.gameObject());
  EXPECT_FALSE(Service::instance);
  auto& third = scene->CreateObject("Third").AddComponent<Service>();
  EXPECT_EQ(Service::instance.get(), &third);
}

TEST_F(StaticsTest, ASceneSteppedWithoutBeingActiveRunsNoFrame) {
  Scene other("Other");
  other.CreateObject("o");
  other.Tick(1.f / 30);
  EXPECT_THAT(log.Errors(), ::testing::ElementsAre("Scene 'Other' was stepped without being the "
                                                   "active scene; the frame is skipped."));
  EXPECT_EQ(Time::frameCount, 0);
  // Ticking a scene neither makes it active nor moves the shared clock.
  EXPECT_EQ(Scene::Active(), scene.get());
}

}  // namespace
}  // namespace rts
