#include "client/camera_control.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

namespace rts::client {

void OrbitController::Apply(const FrameInput& in, Vec2 viewport, float seconds) {
  const float yaw = glm::radians(view.yaw);
  const Vec3 forward{std::sin(yaw), 0, std::cos(yaw)};  // on the ground
  const Vec3 right{forward.z, 0, -forward.x};

  Vec2 move{0, 0};
  if (in.KeyHeld(SDLK_LEFT) || in.KeyHeld(SDLK_a)) move.x -= 1;
  if (in.KeyHeld(SDLK_RIGHT) || in.KeyHeld(SDLK_d)) move.x += 1;
  if (in.KeyHeld(SDLK_UP) || in.KeyHeld(SDLK_w)) move.y += 1;
  if (in.KeyHeld(SDLK_DOWN) || in.KeyHeld(SDLK_s)) move.y -= 1;
  // Scroll speed grows with the height of the view, so a screen's width takes the same time.
  const float speed = view.distance * 1.1f;
  view.target += (right * move.x + forward * move.y) * speed * seconds;

  if (in.KeyHeld(SDLK_q)) view.yaw -= 90 * seconds;
  if (in.KeyHeld(SDLK_e)) view.yaw += 90 * seconds;
  if (in.KeyHeld(SDLK_PAGEUP)) view.distance *= std::pow(0.4f, seconds);
  if (in.KeyHeld(SDLK_PAGEDOWN)) view.distance *= std::pow(2.5f, seconds);
  view.distance *= std::pow(0.88f, in.scroll);
  view.distance /= std::exp(in.zoom);

  if (in.pan.x != 0 || in.pan.y != 0) {
    // The ground under the fingers follows them (near enough: the metres per pixel at the
    // look-at point).
    const float metresPerPixel =
        2 * view.distance * std::tan(glm::radians(fieldOfView) / 2) / std::max(viewport.y, 1.f);
    const float tilt = std::max(std::sin(glm::radians(view.pitch)), 0.3f);
    view.target += -right * in.pan.x * metresPerPixel + forward * in.pan.y * metresPerPixel / tilt;
  }

  view.distance = std::clamp(view.distance, limits.minDistance, limits.maxDistance);
  view.target.x = std::clamp(view.target.x, limits.min.x, limits.max.x);
  view.target.z = std::clamp(view.target.z, limits.min.y, limits.max.y);
}

}  // namespace rts::client
