#pragma once
// Pictures of small models: how a model far away is seen, reduced to the steps a picture of it
// is kept for, and the packing of those pictures into one texture. No GL here; the renderer
// draws the pictures (see Renderer::DrawSmallModel).
//
// A crowd of small models costs the software renderers phones fall back on (and this machine's)
// per triangle and per vertex, whatever their size on screen: a unit of two hundred triangles
// drawn twenty pixels tall costs as much as one drawn two hundred. A picture of it costs one quad.
// The picture is made by the renderer from the model itself, lit as the model would be, and kept
// for as long as the model is seen the same way: from the same side (the model's turn relative to
// the camera, in steps), from the same height above the horizon (in steps), at the same size on
// screen (in steps) and in the same pose (its joints' positions, in steps), so a walk still moves.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace rts::client {

/// How a small model is seen this frame, in the steps its picture is kept for.
struct SpriteLook {
  std::uint64_t key = 0;  ///< the model's key, its pose and all the steps below together
  float yaw = 0;          ///< radians: the model's turn in the world the picture shows
  float elevation = 0;    ///< radians: the eye's height above the model's horizon, stepped
  int pixels = 0;         ///< the picture's size class: pixels across the model's size
  /// The model's joints in its own upright frame (its turn and position taken out), as drawn
  /// into the picture: joints[0] is its own posed matrix there.
  std::vector<Mat4> pose;
};

/// Steps: the turns a model is seen from, the eye's heights above the horizon and the sizes.
inline constexpr int kSpriteTurns = 16;
inline constexpr float kSpriteElevationStep = glm::radians(8.f);
inline constexpr int kSpriteSizes[] = {6, 9, 13, 19, 27, 40, 57, 80, 113};

/// The look of a model whose joints are `joints` (as DrawSmallModel takes them) and whose size
/// at rest is `size` metres, seen from `eye` at its centre `centre`, `pixels` tall on screen,
/// under a camera turned `cameraYaw` radians (0 looks along +z). Two models that get the same key
/// look the same within the steps. Fills `look` (its pose's storage is reused: a crowd asks
/// this for every unit every frame).
void LookOf(std::uint64_t modelKey, const Mat4* joints, std::size_t jointCount, float size,
            float cameraYaw, Vec3 eye, Vec3 centre, float pixels, SpriteLook& look);

/// The turn of a matrix about the vertical (radians; 0 when its z axis is along +z), read from
/// its z axis, or its x axis when the z axis stands upright.
float YawOf(const Mat4& m);
/// A turn about the vertical by `radians`: a direction turned `a` becomes turned `a + radians`.
Mat4 Turn(float radians);

/// Rectangles packed into a `width` x `height` texture in shelves (rows as tall as their
/// tallest). Pictures of a crowd come in a few heights, so shelves waste little; and when the
/// texture is full a whole shelf can be emptied and used again, the one least recently drawn
/// from, instead of the whole texture.
class ShelfPacker {
 public:
  ShelfPacker(int width, int height) : width_(width), height_(height) {}
  /// A place for a `w` x `h` rectangle: its bottom-left corner in `x`, `y`, on shelf `shelf`.
  /// False when it does not fit in what is left (nothing is placed then).
  bool Place(int w, int h, int& x, int& y, int& shelf);
  bool Place(int w, int h, int& x, int& y) {
    int shelf = 0;
    return Place(w, h, x, y, shelf);
  }
  /// Whether a `w` x `h` rectangle would go on shelf `shelf` once it is emptied.
  bool Fits(int shelf, int w, int h) const;
  /// Empties one shelf (its height stays), for Place to fill again.
  void Empty(int shelf) { shelves_[static_cast<std::size_t>(shelf)].used = 0; }
  void Clear() { shelves_.clear(); }
  int shelves() const { return static_cast<int>(shelves_.size()); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Shelf {
    int y, height, used;
  };
  /// A rectangle `h` tall goes on a shelf no more than half as tall again, so little is wasted.
  static bool Suits(const Shelf& s, int h) { return h <= s.height && h * 3 >= s.height * 2; }
  int width_, height_;
  std::vector<Shelf> shelves_;
};

}  // namespace rts::client
