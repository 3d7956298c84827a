#pragma once
// Designer-set value ranges that are drawn from the match's random source (NPC timers and
// thresholds, escape and wander distances).
#include "platform/fields.h"

namespace rts {

/// A float range; a draw may return either end.
struct FloatRange {
  float min = 0;
  float max = 0;

  FloatRange() = default;
  FloatRange(float min, float max) : min(min), max(max) {}

  /// Uniform in [min, max]; min when max <= min.
  float getRandomValue() const;

  void Fields(FieldVisitor& v) {
    v("min", min);
    v("max", max);
  }
  bool operator==(const FloatRange&) const = default;
};

/// An int range whose upper end is exclusive, so {0, count} draws an index.
struct IntRange {
  int min = 0;
  int max = 0;

  IntRange() = default;
  IntRange(int min, int max) : min(min), max(max) {}

  /// Uniform in [min, max); min when max <= min.
  int getRandomValue() const;

  void Fields(FieldVisitor& v) {
    v("min", min);
    v("max", max);
  }
  bool operator==(const IntRange&) const = default;
};

}  // namespace rts
