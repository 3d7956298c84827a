#pragma once
// The view the renderer draws from: a perspective camera's matrices, and the conversions between
// screen pixels and the world that picking and world-space overlays need.
#include "platform/math.h"

namespace rts::client {

struct Ray {
  Vec3 origin;
  Vec3 direction;  ///< unit length
};

struct ViewCamera {
  Vec3 position{0, 20, -20};
  Quat rotation{1, 0, 0, 0};  ///< looks along rotation * +z, as scene objects do
  float fieldOfView = 60;     ///< vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;

  Mat4 View() const;
  Mat4 Projection(float aspect) const;
  /// Ray from the eye through a pixel; pixels have their origin at the top-left of the viewport.
  Ray ScreenPointToRay(Vec2 pixel, Vec2 viewportSize) const;
  /// Pixel (top-left origin) and depth in front of the eye; depth <= 0 means behind the camera.
  Vec3 WorldToScreen(Vec3 world, Vec2 viewportSize) const;
};

/// A camera placed by its look-at point on the ground, distance, pitch and yaw (degrees; yaw 0
/// looks along +z). The client's own view until a scene supplies a camera.
struct OrbitView {
  Vec3 target{0, 0, 0};
  float distance = 40;
  float pitch = 50;
  float yaw = 0;
  ViewCamera ToCamera(float fieldOfView = 60) const;
};

/// Where a ray meets the horizontal plane y = height; false when it runs parallel or away.
bool IntersectGround(const Ray& ray, float height, Vec3& hit);

}  // namespace rts::client
