/*
 * Capture stores the local poses of a scene's roots, and RootMatrix mixes them with the live poses
 * by the fraction given to SetFraction. Capture must run before the objects move, or both ends of
 * the mix coincide. Scale is not captured, so a change of scale shows at once.
 */
#include "client/frame_blend.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/object.h"
#include "platform/scene.h"

namespace rts::client {
namespace {

Mat4 Compose(Vec3 position, Quat rotation, Vec3 scale) {
  return glm::translate(Mat4(1), position) * glm::mat4_cast(rotation) *
         glm::scale(Mat4(1), scale);
}

}  // namespace

void FrameBlend::Capture(const Scene& scene) {
  scene_ = &scene;
  previous_.clear();
  for (const GameObject* o : scene.roots()) {
    const Transform& t = o->transform();
    previous_[o->instanceId()] = {t.localPosition(), t.localRotation()};
  }
}

void FrameBlend::SetFraction(float fraction) {
  // NaN fails the comparison and so also becomes 1.
  fraction_ = fraction >= 0 && fraction < 1 ? fraction : 1;
}

Mat4 FrameBlend::RootMatrix(const GameObject& object) const {
  const Transform& t = object.transform();
  const Vec3 position = t.localPosition();
  const Quat rotation = t.localRotation();
  if (fraction_ >= 1 || object.scene() != scene_) return Compose(position, rotation, t.localScale());
  const auto it = previous_.find(object.instanceId());
  if (it == previous_.end() || glm::distance(it->second.position, position) > kJump)
    return Compose(position, rotation, t.localScale());
  // With x going from 2 to 4, a fraction of 0.25 draws 2.5.
  return Compose(glm::mix(it->second.position, position, fraction_),
                 glm::slerp(it->second.rotation, rotation, fraction_), t.localScale());
}

}  // namespace rts::client
