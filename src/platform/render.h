#pragma once
// What the client draws, as data: textures and sprites by name, materials, and renderers that say
// which simple shape to draw in which colour. Nothing here draws; apps/client reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"

namespace rts {

/// An image by name. The engine never loads pixels; the client may load `file` or fall back to
/// `color`.
class Texture : public Asset {
  RTS_ASSET(Texture)
 public:
  // --- Designer data ---
  std::string file;      ///< image path relative to the content folder; empty: none
  Color color{1, 1, 1, 1};  ///< flat colour to show when the image is not loaded

  void VisitFields(FieldVisitor& v) override {
    v("file", file);
    v("color", color);
  }
};

/// An icon or UI picture by name: a tint over an optional texture.
class Sprite : public Asset {
  RTS_ASSET(Sprite)
 public:
  // --- Designer data ---
  AssetRef<Texture> texture;  ///< none: a plain rectangle of `color`
  Color color{1, 1, 1, 1};

  void VisitFields(FieldVisitor& v) override {
    v("texture", texture);
    v("color", color);
  }
};

/// Surface settings of one drawn part. A plain value: every renderer owns its own.
struct Material {
  Color color{1, 1, 1, 1};
  AssetRef<Texture> mainTexture;  ///< none: untextured

  void Fields(FieldVisitor& v) {
    v("color", color);
    v("mainTexture", mainTexture);
  }
  bool operator==(const Material& o) const { return color == o.color && mainTexture == o.mainTexture; }
};

/// Base of everything drawn in the world: on/off (the component's enabled flag), draw order of
/// overlapping flat things, and the materials.
///
/// Materials are per instance: each renderer owns its list, and Instantiate copies it, so tinting
/// one unit never reaches its template or its siblings. There is no shared-material edit.
class Renderer : public Component {
 public:
  static constexpr const char* kTypeName = "Renderer";

  // --- Designer data ---
  int sortingOrder = 0;  ///< higher draws over lower where flat shapes overlap (borders)

  /// This instance's materials, to read or change (the faction tint writes here).
  std::vector<Material>& materials() { return materials_; }
  const std::vector<Material>& materials() const { return materials_; }
  /// The first material, created white when the list is empty (a renderer always has one to tint).
  Material& material();
  /// What the client draws for material slot `i`: the material, or plain white when missing.
  const Material& drawnMaterial(std::size_t i) const;

  void VisitFields(FieldVisitor& v) override {
    v("sortingOrder", sortingOrder);
    v("materials", materials_);
  }

 private:
  std::vector<Material> materials_;
};

enum class RenderShape { Box, Cylinder, Cone, Sphere, Disc, Quad, Capsule, Ring };

}  // namespace rts
RTS_ENUM_NAMES(rts::RenderShape, "Box", "Cylinder", "Cone", "Sphere", "Disc", "Quad", "Capsule",
               "Ring");
namespace rts {

/// A renderer drawn as one simple lit shape in its first material's colour.
///
/// The shape fills an axis-aligned box of `size` (metres, in the object's local space, before
/// its scale) centred at `offset`. Cylinder, cone and capsule stand along local y (a cone's
/// apex up); a sphere with unequal sides is an ellipsoid. Disc, Quad and Ring are flat on the
/// local x/z plane facing +y (ground markers, selection planes, minimap icons, a unit's faction
/// ring: a band 0.15 of the outer radius wide) and ignore size.y.
class MeshRenderer : public Renderer {
  RTS_COMPONENT(MeshRenderer)
 public:
  // --- Designer data ---
  RenderShape shape = RenderShape::Box;
  Vec3 size{1, 1, 1};    ///< metres, full extents [each >= 0]
  Vec3 offset{0, 0, 0};  ///< metres, local centre of the shape

  void VisitFields(FieldVisitor& v) override {
    Renderer::VisitFields(v);
    v("shape", shape);
    v("size", size, AtLeast(0));
    v("offset", offset);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// The shape's local-to-world matrix: a unit shape (centred, extents 1) drawn with it lands
  /// where this renderer says.
  Mat4 ShapeToWorld() const;
};

/// The pointer image. The client shows the texture at the pointer with `hotspot` (pixels from the
/// image's top-left) on the pointer; no texture: the system pointer. Display only, not match state.
class Cursor {
 public:
  static void SetCursor(const Texture* texture, Vec2 hotspot = {0, 0});
  static const Texture* texture() { return texture_; }
  static Vec2 hotspot() { return hotspot_; }

 private:
  static inline const Texture* texture_ = nullptr;
  static inline Vec2 hotspot_{0, 0};
};

}  // namespace rts
