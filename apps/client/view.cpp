/*
 * Builds a left-handed perspective camera's matrices and converts between pixels and the world. An
 * orbit placement becomes a camera, a pixel becomes a ray from its eye, and the ground test cuts
 * that ray with a level plane; the opposite way runs a point through view and projection. Pixel y
 * grows downward and normalised y upward, so both conversions flip y.
 */
#include "client/view.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace rts::client {

Mat4 ViewCamera::View() const {
  const Vec3 forward = rotation * Vec3{0, 0, 1};
  const Vec3 up = rotation * Vec3{0, 1, 0};
  // The scene is left-handed (x right, y up, z forward), so the view is too: +x shows on the right.
  return glm::lookAtLH(position, position + forward, up);
}

Mat4 ViewCamera::Projection(float aspect) const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0 ? aspect : 1.f, nearClip,
                               farClip);
}

Ray ViewCamera::ScreenPointToRay(Vec2 pixel, Vec2 viewportSize) const {
  const float aspect = viewportSize.y > 0 ? viewportSize.x / viewportSize.y : 1.f;
  const float ndcX = 2 * pixel.x / viewportSize.x - 1;
  const float ndcY = 1 - 2 * pixel.y / viewportSize.y;
  const float tanHalf = std::tan(glm::radians(fieldOfView) / 2);
  // In the camera's own space +z is forward, +x right and +y up.
  const Vec3 local{ndcX * tanHalf * aspect, ndcY * tanHalf, 1};
  return {position, glm::normalize(rotation * local)};
}

Vec3 ViewCamera::WorldToScreen(Vec3 world, Vec2 viewportSize) const {
  const float aspect = viewportSize.y > 0 ? viewportSize.x / viewportSize.y : 1.f;
  const Vec4 clip = Projection(aspect) * View() * Vec4{world, 1};
  // Dividing by a w of zero or less would fail or mirror the point, so only the depth is
  // meaningful here.
  if (clip.w <= 0) return {0, 0, clip.w};
  const Vec3 ndc = Vec3{clip} / clip.w;
  return {(ndc.x + 1) / 2 * viewportSize.x, (1 - ndc.y) / 2 * viewportSize.y, clip.w};
}

ViewCamera OrbitView::ToCamera(float fieldOfView) const {
  ViewCamera cam;
  const float p = glm::radians(pitch), y = glm::radians(yaw);
  // Positive pitch looks down: pitch 50, yaw 0 and distance 40 put the eye about 30.6 above the
  // target and 25.7 behind it.
  const Vec3 forward{std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y)};
  cam.position = target - forward * distance;
  cam.rotation = glm::quatLookAtLH(forward, Vec3{0, 1, 0});
  cam.fieldOfView = fieldOfView;
  return cam;
}

bool IntersectGround(const Ray& ray, float height, Vec3& hit) {
  // A nearly level ray would divide by almost zero; on either failure hit keeps its old value.
  if (std::abs(ray.direction.y) < 1e-6f) return false;
  const float t = (height - ray.origin.y) / ray.direction.y;
  if (t < 0) return false;
  hit = ray.origin + t * ray.direction;
  return true;
}

}  // namespace rts::client
