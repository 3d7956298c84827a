#include "client/scene_view.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render.h"
#include "platform/scene.h"

namespace rts::client {
namespace {

Shape ToShape(RenderShape s) {
  switch (s) {
    case RenderShape::Box:
      return Shape::Box;
    case RenderShape::Cylinder:
      return Shape::Cylinder;
    case RenderShape::Cone:
      return Shape::Cone;
    case RenderShape::Sphere:
      return Shape::Sphere;
    case RenderShape::Disc:
      return Shape::Disc;
    case RenderShape::Quad:
      return Shape::Quad;
    case RenderShape::Capsule:
      return Shape::Capsule;
  }
  return Shape::Box;
}

/// The material's colour and image; without an image a texture's stand-in colour tints it.
std::pair<Color, TextureId> Drawn(const Material& m, const TextureLookup& textures) {
  const Texture* t = m.mainTexture.get();
  if (!t) return {m.color, 0};
  if (const TextureId id = textures ? textures(t) : 0) return {m.color, id};
  const Color c = m.color;
  return {{c.r * t->color.r, c.g * t->color.g, c.b * t->color.b, c.a * t->color.a}, 0};
}

bool IsFlat(RenderShape s) { return s == RenderShape::Disc || s == RenderShape::Quad; }

}  // namespace

ShapeDrawing Describe(const MeshRenderer& r, const TextureLookup& textures) {
  const auto [color, texture] = Drawn(r.drawnMaterial(0), textures);
  return {ToShape(r.shape), r.ShapeToWorld(), color, IsFlat(r.shape), texture};
}

bool DescribeAccent(const MeshRenderer& r, ShapeDrawing& accent, const TextureLookup& textures) {
  if (r.materials().size() < 2 || IsFlat(r.shape)) return false;
  // How wide the shape is at the band's height, in unit space (radius 0.5 at most).
  float radius = 0.5f;
  if (r.shape == RenderShape::Cone) radius = 0.5f * (0.5f - 0.1f);
  if (r.shape == RenderShape::Sphere) radius = std::sqrt(0.25f - 0.1f * 0.1f);
  const float grow = 1.06f * radius / 0.5f;
  const Shape band = r.shape == RenderShape::Box ? Shape::Box : Shape::Cylinder;
  const Mat4 local = glm::scale(glm::translate(Mat4{1}, Vec3{0, 0.1f, 0}), Vec3{grow, 0.3f, grow});
  const auto [color, texture] = Drawn(r.drawnMaterial(1), textures);
  accent = {band, r.ShapeToWorld() * local, color, false, texture};
  return true;
}

void SceneDrawer::Draw(const Scene& scene, Renderer& renderer, const HeightGrid* ground) const {
  struct Flat {
    int order;
    ShapeDrawing d;
  };
  std::vector<Flat> flats;
  for (MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled()) continue;
    const ShapeDrawing d = Describe(*r, textures);
    if (d.color.a <= 0) continue;
    if (d.flat) {
      flats.push_back({r->sortingOrder, d});
      continue;
    }
    renderer.DrawShape(d.shape, d.model, d.color, d.texture);
    ShapeDrawing accent;
    if (DescribeAccent(*r, accent, textures) && accent.color.a > 0)
      renderer.DrawShape(accent.shape, accent.model, accent.color, accent.texture);
    if (!ground || d.color.a < 0.5f) continue;
    // A soft shadow under what stands on the ground (not under what flies).
    Vec3 lo{1e30f}, hi{-1e30f};
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) {
          const Vec3 p{d.model * Vec4{x, y, z, 1}};
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
    const Vec3 centre = (lo + hi) / 2.f;
    const float groundY = ground->Sample(centre.x, centre.z);
    if (lo.y > groundY + 0.75f) continue;
    renderer.DrawShadow({centre.x, groundY, centre.z}, std::max(hi.x - lo.x, hi.z - lo.z) / 2,
                        hi.y - groundY);
  }
  std::stable_sort(flats.begin(), flats.end(),
                   [](const Flat& a, const Flat& b) { return a.order < b.order; });
  for (const Flat& f : flats)
    renderer.DrawGroundShape(f.d.shape, f.d.model, f.d.color, f.d.texture);
}

}  // namespace rts::client
