#pragma once
// Smooth motion on screens faster than the match: the match moves things 30 times a second, and a
// 60 or 120 Hz display would otherwise show each step held for two or four of its frames. The
// drawing lags one match frame behind and places each top-level object part of the way from
// where it stood then to where it stands now. Presentation only: the match never reads it.
#include <cstdint>
#include <unordered_map>

#include "platform/math.h"

namespace rts {
class Scene;
class GameObject;
}  // namespace rts

namespace rts::client {

class FrameBlend {
 public:
  /// Before a match frame: where each of the scene's top-level objects stands.
  void Capture(const Scene& scene);
  /// How far real time is from the last match frame to the next, in [0, 1]; 1 (also for
  /// anything outside that range) draws the present as it is.
  void SetFraction(float fraction);
  float fraction() const { return fraction_; }
  /// The local matrix to draw a top-level object with. An object that was not there
  /// at the last capture, or that jumped further than anything walks or flies in a frame (placed
  /// by a load or a teleport), is drawn where it is.
  Mat4 RootMatrix(const GameObject& object) const;

  /// Metres in one match frame beyond which a move is a jump, not motion.
  static constexpr float kJump = 6;

 private:
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  const Scene* scene_ = nullptr;
  // Looked up by instance id, never iterated: the order of the buckets decides nothing.
  std::unordered_map<std::uint64_t, Pose> previous_;
  float fraction_ = 1;
};

}  // namespace rts::client
