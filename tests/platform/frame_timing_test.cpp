#include "platform/frame_timing.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/scene_fixture.h"

namespace rts {
namespace {

void Spin(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

/// Spends a while in its own group, and a while in a physics zone inside it, as an attack that
/// casts a ray does.
class Busy : public Component {
  RTS_COMPONENT(Busy)
 public:
  void Update() override {
    Spin(0.002);
    FrameTiming::Zone physics(FrameTiming::kPhysics);
    Spin(0.002);
  }
};

FrameTiming::Group BusyIsAttacks(const Component& c) {
  return dynamic_cast<const Busy*>(&c) ? FrameTiming::kAttacks : FrameTiming::kOther;
}

class FrameTimingTest : public testing::SceneFixture {
 protected:
  ~FrameTimingTest() override { FrameTiming::Stop(); }
};

TEST_F(FrameTimingTest, TimeGoesToTheInnermostZoneAndNothingIsCountedWhileOff) {
  scene->CreateObject("busy").AddComponent<Busy>();
  FrameTiming::Start(&BusyIsAttacks);
  Step();
  FrameTiming::Stop();
  const double attacks = FrameTiming::Seconds(FrameTiming::kAttacks);
  const double physics = FrameTiming::Seconds(FrameTiming::kPhysics);
  EXPECT_GE(attacks, 0.002);
  EXPECT_GE(physics, 0.002);
  EXPECT_EQ(FrameTiming::Seconds(FrameTiming::kCrowd), 0);
  EXPECT_EQ(FrameTiming::Seconds(FrameTiming::kNPC), 0);

  Step(2);  // off: the totals stay as they were
  EXPECT_EQ(FrameTiming::Seconds(FrameTiming::kAttacks), attacks);
  EXPECT_EQ(FrameTiming::Seconds(FrameTiming::kPhysics), physics);

  // Resumed, the run adds to its totals with the groups it had sorted.
  FrameTiming::Resume();
  Step();
  FrameTiming::Stop();
  EXPECT_GE(FrameTiming::Seconds(FrameTiming::kAttacks), attacks + 0.002);
  EXPECT_GE(FrameTiming::Seconds(FrameTiming::kPhysics), physics + 0.002);

  // A new run starts from zero and sorts components afresh (here: all as everything else).
  FrameTiming::Start(nullptr);
  Step();
  FrameTiming::Stop();
  EXPECT_EQ(FrameTiming::Seconds(FrameTiming::kAttacks), 0);
  EXPECT_GE(FrameTiming::Seconds(FrameTiming::kOther), 0.002);
  EXPECT_GE(FrameTiming::Seconds(FrameTiming::kPhysics), 0.002);
}

}  // namespace
}  // namespace rts
