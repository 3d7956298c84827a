#pragma once
// Draws a scene's render model: every active, enabled MeshRenderer as its simple shape. The
// drawer reads the model and decides nothing about the game.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/frame_blend.h"
#include "client/renderer.h"

namespace rts {
class Scene;
class GameObject;
class Animator;
class AnimatedPart;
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

/// A table from objects to small values, filled anew each frame: open addressing on the
/// object's address, so a crowd's tens of thousands of look-ups allocate nothing and stay close
/// in memory. Looked up only, never iterated (its order is the addresses').
template <class V>
class ObjectTable {
 public:
  /// The value kept for `key`, or null.
  V* Find(const void* key) {
    if (entries_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & (entries_.size() - 1)) {
      if (entries_[i].key == key) return &entries_[i].value;
      if (!entries_[i].key) return nullptr;
    }
  }
  /// The value for `key`, added as `fresh` when it has none.
  V& Get(const void* key, const V& fresh = V{}) {
    if (V* v = Find(key)) return *v;
    if (2 * (count_ + 1) > entries_.size()) Grow();  // at most half full: probes end soon
    std::size_t i = Home(key);
    while (entries_[i].key) i = (i + 1) & (entries_.size() - 1);
    entries_[i] = {key, fresh};
    ++count_;
    return entries_[i].value;
  }
  /// Empties it, keeping its size for the next frame.
  void Clear() {
    if (count_ == 0) return;
    std::fill(entries_.begin(), entries_.end(), Entry{});
    count_ = 0;
  }

 private:
  struct Entry {
    const void* key = nullptr;
    V value{};
  };
  std::size_t Home(const void* key) const {
    // Fibonacci hashing: heap addresses share their low bits, the product's high bits mix them.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 11400714819323198485ull) >> 24) &
           (entries_.size() - 1);
  }
  void Grow() {
    std::vector<Entry> old(std::max<std::size_t>(entries_.size() * 2, 1024));
    old.swap(entries_);
    for (const Entry& e : old) {
      if (!e.key) continue;
      std::size_t i = Home(e.key);
      while (entries_[i].key) i = (i + 1) & (entries_.size() - 1);
      entries_[i] = e;
    }
  }
  std::vector<Entry> entries_;
  std::size_t count_ = 0;
};

/// The posed world matrices of one frame's objects, each worked out once from its parent's:
/// a model of a dozen parts would otherwise walk its chain of parents for every part.
class PoseCache {
 public:
  struct Node {
    Mat4 world{1};
    float opacity = 1;
    const Animator* animator = nullptr;  ///< the nearest on the object or above
    const GameObject* shadowOwner = nullptr;  ///< the topmost object above (or this) that draws
    /// Where the object stands in its shadow owner's space with no pose applied (the owner
    /// itself: none), as a model drawn whole is built.
    Mat4 rest{1};
    bool sunk = false;  ///< it or an object above it is drawn sunk
    /// The nearest moving part at or above it, below its shadow owner: the joint its shapes
    /// hang from in a model drawn whole. Null: the owner itself (or it has none).
    const GameObject* joint = nullptr;
  };
  void Clear();
  /// Notes the scene's animators, animated parts and mesh renderers, for this frame's Of calls
  /// on its objects (after Clear; without it each object's components are looked through).
  void Index(const Scene& scene);
  /// The object's node, worked out on the first call of a frame; the reference holds until Clear.
  const Node& Of(const GameObject& object);
  /// Draws `object` and everything under it `metres` lower (before the first Of of it).
  void Sink(const GameObject& object, float metres) { sunk_[&object] = metres; }
  /// Where top-level objects are drawn between match frames; null: where they stand.
  const FrameBlend* blend = nullptr;

 private:
  // A crowd has tens of thousands of objects, each looked up a few times a frame: the nodes live
  // in chunks kept from frame to frame (no allocation per object, and a node never moves), found
  // through an open-addressed table of (object, node) pairs. Looked up only, never iterated.
  static constexpr std::size_t kChunk = 1024;
  std::vector<std::unique_ptr<Node[]>> chunks_;
  std::size_t count_ = 0;  ///< nodes in use this frame
  ObjectTable<std::uint32_t> index_;  ///< object: its node's number
  /// What Of needs of an object's components, from the scene's lists of those types (see Index):
  /// walking every component of every object instead would touch each of them every frame.
  struct Found {
    const Animator* animator = nullptr;
    const AnimatedPart* part = nullptr;
    bool draws = false;
  };
  bool indexed_ = false;
  ObjectTable<Found> found_;
  std::unordered_map<const GameObject*, float> sunk_;  // looked up, never iterated
};

/// A model shown part of the way out of the ground, as a building under construction is: drawn
/// (also while it is hidden, as a building's finished model is until it is built) sunk by the
/// part of its height not yet raised.
struct RisingModel {
  const GameObject* model = nullptr;
  float progress = 0;  ///< [0, 1]: 0 all under the ground, 1 standing whole
};

/// One frame's shapes of a scene, gathered once and drawn by every camera that shows them.
struct SceneShapes {
  struct Bounds {
    Vec3 lo, hi;
  };
  struct Standing {
    ShapeDrawing d;
    std::uint32_t layerBit;
    const GameObject* shadowOwner;  ///< the model it belongs to; null: casts no shadow
    Mat4 rest{1};  ///< its shape in its model's space, unposed
    Bounds box;    ///< its posed box in the world
    std::uint8_t joint = 0;  ///< into its model's joints
  };
  /// The standing shapes of one model (a shadow owner's), drawn whole when it looks small.
  struct Model {
    const GameObject* owner = nullptr;
    Mat4 world{1};  ///< the owner's posed matrix
    std::uint64_t key = 1469598103934665603ull;  ///< what its parts, their places at rest and colours hash to
    bool whole = true;  ///< can be drawn whole: opaque, untextured, not sunk, on one layer
    std::vector<std::size_t> parts;  ///< into `standing`
    /// What its parts hang from: [0] the owner (null), then its moving parts in the order their
    /// shapes were added. A model with more is drawn part by part.
    static constexpr std::size_t kMaxJoints = 16;
    std::array<const GameObject*, kMaxJoints> joints{};
    std::size_t jointCount = 1;
    /// Where each joint's parts are this frame, into `jointWorld` (see Renderer::DrawSmallModel).
    std::size_t firstJoint = 0;
  };
  struct Flat {
    int order;
    std::uint32_t layerBit;
    ShapeDrawing d;
  };
  std::vector<Standing> standing;  ///< in creation order, each accent band after its body
  std::vector<Flat> flats;         ///< in ascending sortingOrder, ties in creation order
  std::vector<Model> models;       ///< in the order their first parts were added
  std::vector<Mat4> jointWorld;    ///< the models' joints, each model's together
  void Clear() {
    standing.clear();
    flats.clear();
    models.clear();
    jointWorld.clear();
  }
};

class SceneDrawer {
 public:
  /// Walks the scene's active, enabled mesh renderers once and keeps their shapes, posed, for
  /// Submit; what is fully transparent is left out.
  void Collect(const Scene& scene);
  const SceneShapes& shapes() const { return shapes_; }
  /// Submits the collected shapes. Flat shapes go in ascending sortingOrder (ties in creation
  /// order), so a higher order lies on top; what stands on the ground gets a shadow, one for each
  /// model (the topmost object that draws, with all its parts).
  /// `ground` is the terrain the shadows fall on, or null without one.
  /// Only objects on the layers of `cullingMask` are drawn (bit n: layer n).
  void Submit(Renderer& renderer, const HeightGrid* ground,
              std::uint32_t cullingMask = 0xFFFFFFFFu) const;
  /// Collect and Submit.
  void Draw(const Scene& scene, Renderer& renderer, const HeightGrid* ground,
            std::uint32_t cullingMask = 0xFFFFFFFFu) {
    Collect(scene);
    Submit(renderer, ground, cullingMask);
  }

  TextureLookup textures;  ///< how images are found; none: every texture shows its colour
  const FrameBlend* blend = nullptr;  ///< motion between match frames; null: none
  std::vector<RisingModel> rising;    ///< this frame's models on their way up
  /// This frame's overrides of what the scene shows (a building's construction stage): objects
  /// drawn although inactive (under an active parent), and objects left out although active.
  std::vector<const GameObject*> shown, hidden;

 private:
  void Add(const MeshRenderer& r);
  void Raise(const RisingModel& m, std::vector<const MeshRenderer*>& hidden);
  PoseCache poses_;  // per Collect; kept to reuse its storage
  SceneShapes shapes_;
  ObjectTable<std::size_t> modelOf_;  // into shapes_.models
};

}  // namespace rts::client
