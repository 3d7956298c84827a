/*
 * Provides rotation and stepping arithmetic on glm types, taking and returning angles in degrees.
 * RotateTowards measures the gap with AngleDegrees; like MoveTowards, it returns the target itself
 * once within reach, so repeated steps land exactly on it.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>

namespace rts {

Quat LookRotation(Vec3 forward, Vec3 up) {
  if (glm::dot(forward, forward) < 1e-12f) return IdentityQuat();
  Vec3 f = glm::normalize(forward);
  // An `up` parallel to the view makes the cross product below zero, so another axis stands in.
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = std::abs(f.y) > 0.9f ? kForward : kUp;
  Vec3 r = glm::normalize(glm::cross(up, f));
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat EulerDegrees(Vec3 d) {
  Vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

Vec3 ToEulerDegrees(Quat q) {
  // Inverse of EulerDegrees' y-x-z order.
  glm::mat3 m = glm::mat3_cast(q);
  float x = std::asin(std::clamp(-m[2][1], -1.f, 1.f));
  float y, z;
  if (std::abs(m[2][1]) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // At x = ±90 degrees, y and z turn about the same axis; z is set to 0 and y carries the whole
    // turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return glm::degrees(Vec3(x, y, z));
}

float AngleDegrees(Quat a, Quat b) {
  // q and -q are the same rotation, hence abs; min keeps rounding from making acos NaN.
  float d = std::min(std::abs(glm::dot(a, b)), 1.f);
  return glm::degrees(2.f * std::acos(d));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = AngleDegrees(from, to);
  if (angle <= maxDegrees || angle < 1e-4f) return to;
  // 90 degrees apart with a limit of 30 goes a third of the way.
  return glm::slerp(from, to, maxDegrees / angle);
}

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
float DistanceXZ(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDelta || len < 1e-9f) return target;
  return current + d / len * maxDelta;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace rts
