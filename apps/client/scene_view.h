#pragma once
// Draws a scene's render model: every active, enabled MeshRenderer as its simple shape. The
// drawer reads the model and decides nothing about the game.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "client/frame_blend.h"
#include "client/renderer.h"

namespace rts {
class Scene;
class GameObject;
class Animator;
class MeshRenderer;
class Texture;
class Terrain;
}  // namespace rts

namespace rts::client {

/// Where a mesh renderer's shape ends up: its shape to draw, the matrix and colour, and whether it
/// lies on the ground (Disc and Quad) or stands (everything else).
struct ShapeDrawing {
  Shape shape;
  Mat4 model;
  Color color;
  bool flat;
  TextureId texture = 0;
};
/// The image of a Texture asset, 0 when it has none (then its stand-in colour tints the shape).
using TextureLookup = std::function<TextureId(const Texture*)>;

/// Folds the poses of `object`'s animated parts (itself and its ancestors) into `model`, a matrix
/// of something drawn under it; returns the opacity they leave (1: none fades).
float ApplyPoses(const GameObject& object, Mat4& model);
/// The renderer's shape in its first material, posed by its animated parts.
ShapeDrawing Describe(const MeshRenderer& renderer, const TextureLookup& textures = {});
/// A standing shape with a second material shows it as a band around its upper middle (a unit's
/// faction colour lives there); false when there is none to show.
bool DescribeAccent(const MeshRenderer& renderer, ShapeDrawing& accent,
                    const TextureLookup& textures = {});

/// The scene's terrain as the renderer shows it: the first active Terrain's heights, shaded, with
/// its water. Rebuilt when the terrain or its heights change (a map load, SetHeights).
class TerrainView {
 public:
  /// Brings the renderer's terrain in line with the scene's; cheap when nothing changed.
  void Sync(const Scene& scene, Renderer& renderer);
  /// The heights drawn, or null when the scene has no terrain.
  const HeightGrid* grid() const { return shown_ ? &grid_ : nullptr; }

 private:
  bool shown_ = false;
  std::uint64_t key_ = 0;
  HeightGrid grid_;
};

/// What the terrain's heights and placement hash to (a change of any of them redraws it).
std::uint64_t TerrainKey(const Terrain& terrain);
/// The terrain's heights in world space, as the renderer takes them.
HeightGrid GridOf(const Terrain& terrain);

/// The posed world matrices of one frame's objects, each worked out once from its parent's:
/// a model of a dozen parts would otherwise walk its chain of parents for every part.
class PoseCache {
 public:
  struct Node {
    Mat4 world{1};
    float opacity = 1;
    const Animator* animator = nullptr;  ///< the nearest on the object or above
    const GameObject* shadowOwner = nullptr;  ///< the topmost object above (or this) that draws
  };
  void Clear();
  const Node& Of(const GameObject& object);
  /// Where top-level objects are drawn between match frames; null: where they stand.
  const FrameBlend* blend = nullptr;

 private:
  std::unordered_map<const GameObject*, Node> nodes_;
};

class SceneDrawer {
 public:
  /// Submits the scene's shapes. Flat shapes go in ascending sortingOrder (ties in creation
  /// order), so a higher order lies on top; what stands on the ground gets a shadow, one for each
  /// model (the topmost object that draws, with all its parts).
  /// `ground` is the terrain the shadows fall on, or null without one.
  /// Only objects on the layers of `cullingMask` are drawn (bit n: layer n).
  void Draw(const Scene& scene, Renderer& renderer, const HeightGrid* ground,
            std::uint32_t cullingMask = 0xFFFFFFFFu) const;

  TextureLookup textures;  ///< how images are found; none: every texture shows its colour
  const FrameBlend* blend = nullptr;  ///< motion between match frames; null: none

 private:
  mutable PoseCache poses_;  // per Draw; kept to reuse its storage
};

}  // namespace rts::client
