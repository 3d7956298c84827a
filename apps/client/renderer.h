#pragma once
// The OpenGL renderer: lit primitive shapes, the terrain and its water, flat shapes on the
// ground (selection planes, territory discs), world-space bars and a sky. Draws are queued during
// a frame and issued in pass order at EndFrame, so callers can submit in scene order.
//
// The shaders are written once and compiled with a "#version 330 core" or a "#version 300 es"
// prefix, so the same renderer runs on desktop GL and on phones.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/mesh.h"
#include "client/view.h"
#include "platform/math.h"

namespace rts::client {

/// The unit shapes (see mesh.h). A capsule keeps round ends however it is scaled: the renderer
/// picks a mesh made for the scale's height-to-width ratio.
enum class Shape : std::uint8_t { Box, Sphere, Cylinder, Cone, Disc, Ring, Quad, Capsule, Count };

/// A texture made by the renderer; 0 is none.
using TextureId = std::uint32_t;

/// The look of the day: a sun, a sky and ground ambient, and fog toward the horizon colour.
/// Colours are sRGB as designers pick them; the shaders light in linear space.
struct Lighting {
  Vec3 towardSun = glm::normalize(Vec3{-0.55f, 0.75f, 0.25f});
  Vec3 sunColor{0.93f, 0.89f, 0.80f};
  Vec3 skyAmbient{0.62f, 0.72f, 0.86f};
  Vec3 groundAmbient{0.46f, 0.42f, 0.36f};
  float ambientStrength = 0.5f;
  Vec3 skyTop{0.36f, 0.58f, 0.88f};
  Vec3 skyHorizon{0.78f, 0.87f, 0.95f};
  float fogStart = 250;  ///< metres from the eye
  float fogEnd = 900;
  float fogMax = 0.55f;  ///< fog never hides more than this much of a surface
};

/// One camera's view: its matrices (any convention whose camera space has x right and y up), the
/// eye, and the rectangle of the framebuffer it draws into.
struct FrameView {
  Mat4 view{1};
  Mat4 projection{1};
  Vec3 eye{0, 0, 0};
  Vec4 viewport{0, 0, 1, 1};  ///< pixels: x, y of the bottom-left corner, width, height
  bool orthographic = false;
  /// Perspective: tan of half the vertical field of view. Orthographic: half the view's height
  /// in metres. Either way it sizes on-screen bars.
  float halfHeight = 0.5f;
  bool sky = true;  ///< draw the sky gradient; else clear to `background`
  Color background{0.19f, 0.30f, 0.47f, 1};

  static FrameView Of(const ViewCamera& camera, int width, int height);
};

struct DrawStats {
  int drawCalls = 0;
  int shapes = 0;  ///< shapes drawn (after culling)
  long long triangles = 0;  ///< of the shapes and small models drawn (at the detail picked)
  long long groundTriangles = 0;  ///< of the shapes and shadows laid on the ground
  int models = 0;  ///< small models drawn whole (see DrawSmallModel), their parts not counted in shapes
  int sprites = 0;      ///< of those, drawn as pictures of themselves (see sprites.h)
  int spritesMade = 0;  ///< pictures made this frame
  int bars = 0;
  int culled = 0;  ///< shapes and shadows left out because the view cannot see them
};

/// The six planes of a view's clip volume (any matrix mapping to GL's clip cube), to leave out
/// what it cannot see before anything is queued.
struct Frustum {
  Vec4 planes[6];  ///< inward normals (xyz) and offsets: a point p is inside when dot >= 0

  static Frustum Of(const Mat4& viewProjection);
  /// False only when the whole sphere lies outside one plane (a sphere that straddles a corner
  /// may be kept: cheap and never wrong the other way).
  bool Sees(Vec3 centre, float radius) const;
  /// The same for the unit shape (extents 1, centred) placed by `model`: its bounding sphere.
  bool SeesShape(const Mat4& model) const;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles the shaders and uploads the shapes. Needs a current context with loaded entry
  /// points (gl::Load). `gles` picks the shader prefix.
  bool Init(bool gles, std::string& error);

  void BeginFrame(const FrameView& view, const Lighting& lighting);
  void BeginFrame(int width, int height, const ViewCamera& camera, const Lighting& lighting) {
    BeginFrame(FrameView::Of(camera, width, height), lighting);
  }
  /// A lit shape; `model` places the unit shape (see mesh.h for its size).
  void DrawShape(Shape shape, const Mat4& model, Color color, TextureId texture = 0);
  /// One part of a model in the model's own space, as DrawSmallModel merges it.
  struct ModelPart {
    Shape shape;
    Mat4 local;  ///< places the unit shape in the model's space, at rest
    Color color;
    std::uint8_t joint = 0;  ///< what it hangs from: 0 the model itself, else a moving part
  };
  /// A model of several opaque parts drawn as a picture of itself when it stands less than
  /// kSpritePixels tall on screen and pictures are used (see UseSprites), else as a few small
  /// meshes when it stands less than kSmallModelPixels tall: its parts merged once for each joint
  /// they hang from (a handful of facets for each round one, no faces turned to the ground) and
  /// kept under `key`, then drawn with the others of the same key in one instanced call a joint. So
  /// a crowd seen from afar still swings its legs and strikes with its arms, at the cost of a
  /// matrix a joint instead of a draw a part. `joints` places each joint's parts in the world: [0]
  /// is the model's posed matrix, the others map the model's space at rest to where the joint has
  /// moved them. `centre` and `size` (its longest side, metres) are its bounds in the world.
  /// `parts` gives the parts in the model's space the first time a key is drawn. False when the
  /// model is too large for it (draw its parts instead); true when it was queued or is out of view.
  bool DrawSmallModel(std::uint64_t key, const Mat4* joints, std::size_t jointCount, Vec3 centre,
                      float size, const std::function<std::vector<ModelPart>()>& parts);
  /// How large (pixels, its longest side) a model may look on screen to be drawn whole: at that
  /// height a limb is a few pixels wide, while each of its round parts would cost dozens of
  /// triangles.
  static constexpr float kSmallModelPixels = 40;
  /// How large a model may look to be drawn as a picture of itself (see UseSprites): up to the
  /// size a crowd has at the closest usual zoom. The picture is made at its size on screen, so
  /// it is as sharp as the model.
  static constexpr float kSpritePixels = 96;
  /// Merged small models held (a kind in one faction's colours is one).
  std::size_t smallModels() const;
  /// Whether small models may be drawn as pictures of themselves (on by default; off draws
  /// every one as its merged mesh, the look the pictures are made to match). A picture is made
  /// the first time a model is seen in a new way, within a budget a frame: one over the budget is
  /// drawn as before (its merged mesh, or its parts when larger) until its picture is made.
  void UseSprites(bool on);
  /// Pictures held.
  std::size_t sprites() const;
  /// Whether this driver can make them (their render targets are complete); without, small models
  /// are drawn as meshes.
  bool spritesAvailable() const;

  /// A flat, unlit, see-through shape lying on the ground (drawn after opaque geometry, without
  /// writing depth). Discs, rings and quads near the terrain are bent over it, so a territory
  /// disc follows the hills instead of cutting into them.
  void DrawGroundShape(Shape shape, const Mat4& model, Color color, TextureId texture = 0);
  /// A soft shadow on the ground under something `height` metres tall standing at `base`, with
  /// the footprint `radius`; it leans away from the sun. Cheaper than shadow maps and enough to
  /// stand things on the ground.
  void DrawShadow(Vec3 base, float radius, float height);
  /// A bar facing the camera, centred on the world point `anchor`: `pixels` is its width and
  /// height on screen, `fill` in [0, 1] of it is drawn in `fillColor`, the rest in `backColor`.
  /// Bars keep their screen size at any zoom and are drawn on top of the scene.
  void DrawBar(Vec3 anchor, Vec2 pixels, float fill, Color fillColor, Color backColor);

  /// A texture from RGBA pixels, top row first; lives as long as the renderer. 0 when the
  /// renderer is not up or the image is empty.
  TextureId CreateTexture(const unsigned char* rgba, int width, int height);

  /// Replaces the terrain: its surface, shaded by height and slope, and the heights that ground
  /// shapes follow.
  void SetTerrain(const HeightGrid& grid, const TerrainStyle& style);
  void ClearTerrain();
  /// Water covering the rectangle [min, max] (x/z) at `level`; alpha < 1 shows the bed.
  void SetWater(Vec2 min, Vec2 max, float level, Color color);
  void ClearWater();

  /// Issues the frame's draws into the view's rectangle: sky, terrain, shapes, water, ground
  /// shapes, see-through shapes, bars. Several views may be drawn one after another in a frame.
  void EndFrame();

  /// The last view's figures, and the sums over every view since ClearTotals (a frame with a
  /// minimap has two views).
  const DrawStats& stats() const { return stats_; }
  const DrawStats& totals() const { return totals_; }
  void ClearTotals() { totals_ = {}; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  DrawStats stats_, totals_;
};

/// Reads the current framebuffer (call before the swap) and writes it as a PNG, top row first.
bool SaveScreenshot(const std::string& path, int width, int height, std::string& error);

}  // namespace rts::client
