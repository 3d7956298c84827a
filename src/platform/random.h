#pragma once
// The match's one random source. Every draw in play comes from here, so a seed fixes a match.
// xoshiro128** for its speed and well-understood statistics; the stream is the same on every
// platform because it uses only 32-bit integer arithmetic.
#include <cstdint>

#include "platform/math.h"

namespace rts {

class Random {
 public:
  /// Restarts the stream. The match runner seeds it once before the scene loads.
  static void InitState(std::uint64_t seed);
  /// Integer in [minInclusive, maxExclusive); returns min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  /// Float in [minInclusive, maxInclusive]; returns min when max <= min.
  static float Range(float minInclusive, float maxInclusive);
  /// Float in [0, 1].
  static float Value();
  /// Uniform point inside the unit sphere.
  static Vec3 InsideUnitSphere();
  /// Uniform point inside the unit circle.
  static Vec2 InsideUnitCircle();

  static std::uint32_t NextU32();
  /// The full generator state, for the state hash.
  static std::uint64_t StateDigest();
};

}  // namespace rts
