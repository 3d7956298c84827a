#pragma once
// Draws a scene's render model: every active, enabled MeshRenderer as its simple shape. The
// drawer reads the model and decides nothing about the game.
#include <functional>

#include "client/renderer.h"

namespace rts {
class Scene;
class MeshRenderer;
class Texture;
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

/// The renderer's shape in its first material.
ShapeDrawing Describe(const MeshRenderer& renderer, const TextureLookup& textures = {});
/// A standing shape with a second material shows it as a band around its upper middle (a unit's
/// faction colour lives there); false when there is none to show.
bool DescribeAccent(const MeshRenderer& renderer, ShapeDrawing& accent,
                    const TextureLookup& textures = {});

class SceneDrawer {
 public:
  /// Submits the scene's shapes. Flat shapes go in ascending sortingOrder (ties in creation
  /// order), so a higher order lies on top; standing shapes on the ground get a shadow.
  /// `ground` is the terrain the shadows fall on, or null without one.
  void Draw(const Scene& scene, Renderer& renderer, const HeightGrid* ground) const;

  TextureLookup textures;  ///< how images are found; none: every texture shows its colour
};

}  // namespace rts::client
