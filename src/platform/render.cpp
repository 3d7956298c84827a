// Render model.
//
// The client draws every active, enabled MeshRenderer as its shape: a unit mesh (extents 1,
// centred) transformed by ShapeToWorld(), lit, in drawnMaterial(0).color, textured with its
// mainTexture when the client has that image. Flat shapes (Disc, Quad, Ring) that overlap are drawn in
// ascending sortingOrder, so a higher order lies on top. UI is drawn separately (platform/ui).
#include "platform/render.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

namespace rts {

Material& Renderer::material() {
  if (materials_.empty()) materials_.emplace_back();
  return materials_.front();
}

const Material& Renderer::drawnMaterial(std::size_t i) const {
  static const Material kWhite{};
  return i < materials_.size() ? materials_[i] : kWhite;
}

void MeshRenderer::CheckContent(std::vector<ContentProblem>& out) const {
  if (size.x < 0 || size.y < 0 || size.z < 0)
    out.push_back({"/size", fmt::format("expected sizes of 0 or more, got [{}, {}, {}]", size.x,
                                        size.y, size.z)});
}

Mat4 MeshRenderer::ShapeToWorld() const {
  Vec3 extents = size;
  if (shape == RenderShape::Disc || shape == RenderShape::Quad || shape == RenderShape::Ring)
    extents.y = 1;
  return transform().localToWorld() * glm::translate(Mat4(1), offset) *
         glm::scale(Mat4(1), extents);
}

void Cursor::SetCursor(const Texture* texture, Vec2 hotspot) {
  texture_ = texture;
  hotspot_ = texture ? hotspot : Vec2(0, 0);
}

}  // namespace rts
