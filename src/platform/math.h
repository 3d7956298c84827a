#pragma once
// Vector types of the game (glm), and the few helpers every subsystem wants.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace rts {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// y is up; the ground is the x/z plane. Forward is +z, right is +x.
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat IdentityQuat() { return Quat(1, 0, 0, 0); }

/// Rotation that looks along `forward` with `up` as up (forward need not be normalised).
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
/// Rotation from Euler angles in degrees (applied z, then x, then y, as most editors do).
Quat EulerDegrees(Vec3 degrees);
Vec3 ToEulerDegrees(Quat q);
/// Rotates `from` toward `to` by at most maxDegrees.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
float AngleDegrees(Quat a, Quat b);

float Distance(Vec3 a, Vec3 b);
/// Distance on the ground plane, ignoring height.
float DistanceXZ(Vec3 a, Vec3 b);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
float MoveTowards(float current, float target, float maxDelta);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

}  // namespace rts
