/*
 * Projects points between world, viewport and screen, and builds the matrices a renderer needs.
 * Screen conversions go through viewport coordinates: pixelRect() gives the clipped rectangle,
 * HalfExtent() gives the size of the view for the current aspect, and the world conversions
 * combine that with the transform's position and rotation, leaving its scale out. Nothing is
 * cached, so a change of Screen, rect or lens shows in the next call. The static lookups search
 * the active scene anew and give null or an empty list when there is none.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace rts {

void Camera::VisitFields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView, Between(1, 179));
  v("orthographic", orthographic);
  v("orthographicSize", orthographicSize, Above(0));
  v("nearClipPlane", nearClipPlane, Above(0));
  v("farClipPlane", farClipPlane, Above(0));
  v("rect", rect);
  v("depth", depth);
  v("cullingMask", cullingMask);
  v("backgroundColor", backgroundColor);
}

Vec4 Camera::pixelRect() const {
  // The rectangle is clipped to the screen, as a viewport cannot draw outside it.
  float x0 = std::clamp(rect.x, 0.f, 1.f), y0 = std::clamp(rect.y, 0.f, 1.f);
  float x1 = std::clamp(rect.x + rect.z, 0.f, 1.f), y1 = std::clamp(rect.y + rect.w, 0.f, 1.f);
  float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  return Vec4(x0 * w, y0 * h, std::max(x1 - x0, 0.f) * w, std::max(y1 - y0, 0.f) * h);
}

float Camera::aspect() const {
  Vec4 r = pixelRect();
  // An empty rectangle has no height to divide by; 1 keeps the projection finite.
  return r.w > 0 ? r.z / r.w : 1.f;
}

Vec2 Camera::HalfExtent() const {
  float a = aspect();
  if (orthographic) return Vec2(orthographicSize * a, orthographicSize);
  float t = std::tan(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.9f)) * 0.5f);
  return Vec2(t * a, t);
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
  Vec4 r = pixelRect();
  return Vec3(r.z > 0 ? (s.x - r.x) / r.z : 0.f, r.w > 0 ? (s.y - r.y) / r.w : 0.f, s.z);
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  Vec4 r = pixelRect();
  return Vec3(r.x + v.x * r.z, r.y + v.y * r.w, v.z);
}

Vec3 Camera::WorldToViewportPoint(Vec3 p) const {
  const Transform& t = transform();
  Vec3 local = glm::inverse(t.rotation()) * (p - t.position());
  Vec2 half = HalfExtent();
  Vec2 ndc;
  if (orthographic) {
    ndc = Vec2(local.x / half.x, local.y / half.y);
  } else {
    // A point in the camera's own plane would divide by zero. The tiny depth only shapes x and y;
    // the z returned is the true one.
    float z = std::abs(local.z) < 1e-12f ? 1e-12f : local.z;
    ndc = Vec2(local.x / (z * half.x), local.y / (z * half.y));
  }
  return Vec3((ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, local.z);
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
  return ViewportToScreenPoint(WorldToViewportPoint(p));
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  const Transform& t = transform();
  Vec2 half = HalfExtent();
  Vec2 ndc(v.x * 2 - 1, v.y * 2 - 1);
  // Undoes WorldToViewportPoint. With a 90 degree field of view and aspect 1, half is (1, 1):
  // viewport (1, 0.5) at z 10 gives ndc (1, 0) and local (10, 0, 10).
  Vec3 local = orthographic ? Vec3(ndc.x * half.x, ndc.y * half.y, v.z)
                            : Vec3(ndc.x * half.x * v.z, ndc.y * half.y * v.z, v.z);
  return t.position() + t.rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(Vec3 v) const {
  // The ray starts on the near plane under the point; a perspective ray leaves the eye through it.
  Ray ray;
  ray.origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  // The perspective direction is the near-plane point minus the eye, so nearClipPlane must be
  // above 0 or there is nothing to normalise.
  ray.direction = orthographic ? glm::normalize(transform().rotation() * kForward)
                               : glm::normalize(ray.origin - transform().position());
  return ray;
}

Ray Camera::ScreenPointToRay(Vec3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // Position and rotation only, to match the point conversions above; a scaled camera object must
  // not scale the view.
  Mat4 world = glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
  // Our cameras look along +z; OpenGL's along -z.
  return glm::scale(Mat4(1.f), Vec3(1, 1, -1)) * glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
  float a = aspect();
  if (orthographic)
    return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                      orthographicSize, nearClipPlane, farClipPlane);
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.9f)), a, nearClipPlane,
                          farClipPlane);
}

Camera* Camera::main() {
  Scene* s = Scene::Active();
  if (!s) return nullptr;
  for (Camera* c : s->FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && c->gameObject().tag() == "MainCamera") return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  Scene* s = Scene::Active();
  if (!s) return out;
  for (Camera* c : s->FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

}  // namespace rts
