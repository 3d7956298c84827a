#include "client/scene_view.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <unordered_map>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/animator.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/terrain.h"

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
    case RenderShape::Ring:
      return Shape::Ring;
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

bool IsFlat(RenderShape s) {
  return s == RenderShape::Disc || s == RenderShape::Quad || s == RenderShape::Ring;
}

}  // namespace

float ApplyPoses(const GameObject& object, Mat4& model) {
  float opacity = 1;
  for (const GameObject* o = &object; o; o = o->parent()) {
    const AnimatedPart* part = o->GetComponent<AnimatedPart>();
    if (!part || !part->enabled()) continue;
    const PartPose pose = part->Pose(part->FindAnimator());
    opacity *= pose.opacity;
    if (pose.local == Mat4{1}) continue;
    // The pose acts in the part's own space, about its joint: W · P · W⁻¹ on what hangs below.
    const Mat4 joint = o->transform().localToWorld();
    model = joint * pose.local * glm::inverse(joint) * model;
  }
  return opacity;
}

namespace {

/// The renderer's shape placed on its object's posed matrix (ShapeToWorld with the poses in).
ShapeDrawing DescribePosed(const MeshRenderer& r, const PoseCache::Node& node,
                           const TextureLookup& textures) {
  auto [color, texture] = Drawn(r.drawnMaterial(0), textures);
  color.a *= node.opacity;
  Vec3 extents = r.size;
  if (IsFlat(r.shape)) extents.y = 1;
  const Mat4 model =
      node.world * glm::translate(Mat4(1), r.offset) * glm::scale(Mat4(1), extents);
  return {ToShape(r.shape), model, color, IsFlat(r.shape), texture};
}

}  // namespace

ShapeDrawing Describe(const MeshRenderer& r, const TextureLookup& textures) {
  PoseCache poses;
  return DescribePosed(r, poses.Of(r.gameObject()), textures);
}

namespace {

/// The band of `r`'s second material on its shape placed (and posed) by `model`.
bool AccentOf(const MeshRenderer& r, const Mat4& model, float opacity, ShapeDrawing& accent,
              const TextureLookup& textures) {
  if (r.materials().size() < 2 || IsFlat(r.shape)) return false;
  // How wide the shape is at the band's height, in unit space (radius 0.5 at most).
  float radius = 0.5f;
  if (r.shape == RenderShape::Cone) radius = 0.5f * (0.5f - 0.1f);
  if (r.shape == RenderShape::Sphere) radius = std::sqrt(0.25f - 0.1f * 0.1f);
  const float grow = 1.06f * radius / 0.5f;
  const Shape band = r.shape == RenderShape::Box ? Shape::Box : Shape::Cylinder;
  const Mat4 local = glm::scale(glm::translate(Mat4{1}, Vec3{0, 0.1f, 0}), Vec3{grow, 0.3f, grow});
  auto [color, texture] = Drawn(r.drawnMaterial(1), textures);
  color.a *= opacity;
  accent = {band, model * local, color, false, texture};
  return true;
}

}  // namespace

bool DescribeAccent(const MeshRenderer& r, ShapeDrawing& accent, const TextureLookup& textures) {
  Mat4 model = r.ShapeToWorld();
  const float opacity = ApplyPoses(r.gameObject(), model);
  return AccentOf(r, model, opacity, accent, textures);
}

std::uint64_t TerrainKey(const Terrain& t) {
  // FNV-1a over everything that changes what is drawn.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  const HeightField& f = t.heightField();
  const Vec3 origin = t.origin();
  mix(&origin, sizeof origin);
  mix(&f.samplesX, sizeof f.samplesX);
  mix(&f.samplesZ, sizeof f.samplesZ);
  mix(&f.cellSize, sizeof f.cellSize);
  mix(f.heights.data(), f.heights.size() * sizeof(float));
  mix(&t.hasWater, sizeof t.hasWater);
  mix(&t.waterLevel, sizeof t.waterLevel);
  return h;
}

HeightGrid GridOf(const Terrain& t) {
  const HeightField& f = t.heightField();
  HeightGrid g;
  if (!f.valid()) return g;
  g.columns = f.samplesX;
  g.rows = f.samplesZ;
  g.cellSize = f.cellSize;
  g.origin = {t.origin().x, t.origin().z};
  g.base = t.origin().y;
  g.heights = f.heights;
  return g;
}

void TerrainView::Sync(const Scene& scene, Renderer& renderer) {
  const Terrain* terrain = scene.FindObjectOfType<Terrain>();
  if (terrain && !terrain->enabled()) terrain = nullptr;
  if (!terrain || !terrain->heightField().valid()) {
    if (shown_) {
      renderer.ClearTerrain();
      renderer.ClearWater();
      shown_ = false;
    }
    return;
  }
  const std::uint64_t key = TerrainKey(*terrain);
  if (shown_ && key == key_) return;
  grid_ = GridOf(*terrain);
  float lowest = 1e30f, highest = -1e30f;
  for (float h : grid_.heights) {
    lowest = std::min(lowest, h);
    highest = std::max(highest, h);
  }
  TerrainStyle style;
  // Rock on cliffs and on the highest ground.
  style.rockHeight = grid_.base + std::max(lowest + 12, highest - 2);
  // The board ends in a beach and the sea runs to the horizon: at the map's water level, or just
  // under its lowest ground when it has none (then no water shows on the map itself).
  const float sea = terrain->hasWater ? grid_.base + terrain->waterLevel : grid_.base + lowest - 0.4f;
  style.shoreWidth = 14;
  style.waterLevel = sea;
  if (!terrain->hasWater) style.sandHeight = 0;  // sand only where there is water to have a beach
  renderer.SetTerrain(grid_, style);
  const Vec2 min = grid_.origin, max = grid_.origin + terrain->heightField().size();
  const Vec2 horizon{3000, 3000};
  renderer.SetWater(min - horizon, max + horizon, sea, Color{0.20f, 0.45f, 0.62f, 0.72f});
  key_ = key;
  shown_ = true;
}

void PoseCache::Index(const Scene& scene) {
  indexed_ = true;
  // The first of each type on an object, as its component list has them (creation order).
  for (const Animator* a : scene.FindObjectsOfType<Animator>(true)) {
    Found& f = found_.Get(&a->gameObject());
    if (!f.animator) f.animator = a;
  }
  for (const AnimatedPart* p : scene.FindObjectsOfType<AnimatedPart>(true)) {
    Found& f = found_.Get(&p->gameObject());
    if (!f.part) f.part = p;
  }
  for (const MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>(true))
    found_.Get(&r->gameObject()).draws = true;
}

const PoseCache::Node& PoseCache::Of(const GameObject& object) {
  if (const std::uint32_t* at = index_.Find(&object)) return chunks_[*at / kChunk][*at % kChunk];
  Node node;
  const Transform& t = object.transform();
  if (const GameObject* parent = object.parent()) {
    node = Of(*parent);
    const Mat4 local = glm::translate(Mat4(1), t.localPosition()) *
                       glm::mat4_cast(t.localRotation()) * glm::scale(Mat4(1), t.localScale());
    node.world = node.world * local;
    node.rest = node.shadowOwner ? node.rest * local : Mat4{1};
  } else if (blend) {
    node.world = blend->RootMatrix(object);
  } else {
    node.world = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                 glm::scale(Mat4(1), t.localScale());
  }
  if (!sunk_.empty())
    if (auto it = sunk_.find(&object); it != sunk_.end())
    {
      node.world = glm::translate(Mat4(1), Vec3{0, -it->second, 0}) * node.world;
      node.sunk = true;
    }
  // One pass over the object's components for the three this needs (each lookup by type would
  // walk them again; a unit's root carries a few dozen).
  const Animator* animator = nullptr;
  const AnimatedPart* part = nullptr;
  bool draws = false;
  if (indexed_) {
    if (const Found* f = found_.Find(&object)) {
      animator = f->animator;
      part = f->part;
      draws = f->draws;
    }
  } else {
    for (const auto& c : object.components()) {
      if (c->destroyed()) continue;
      if (!animator) animator = dynamic_cast<const Animator*>(c.get());
      if (!part) part = dynamic_cast<const AnimatedPart*>(c.get());
      if (!draws) draws = dynamic_cast<const MeshRenderer*>(c.get()) != nullptr;
    }
  }
  if (animator) node.animator = animator;
  if (part && part->enabled()) {
    if (node.shadowOwner) node.joint = &object;  // below the owner: moves apart from it
    const PartPose pose = part->Pose(node.animator);
    node.world = node.world * pose.local;
    node.opacity *= pose.opacity;
  }
  if (!node.shadowOwner && draws) node.shadowOwner = &object;
  if (count_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Node[]>(kChunk));
  index_.Get(&object, static_cast<std::uint32_t>(count_));
  Node& stored = chunks_[count_ / kChunk][count_ % kChunk];
  ++count_;
  stored = node;
  return stored;
}

void PoseCache::Clear() {
  // The chunks and the table's size stay for the next frame, which fills them again at once.
  count_ = 0;
  index_.Clear();
  found_.Clear();
  indexed_ = false;
  sunk_.clear();
}

namespace {

/// The world box of the unit shape placed by `model`.
SceneShapes::Bounds BoxOf(const Mat4& model) {
  Vec3 lo{1e30f}, hi{-1e30f};
  for (float x : {-0.5f, 0.5f})
    for (float y : {-0.5f, 0.5f})
      for (float z : {-0.5f, 0.5f}) {
        const Vec3 p{model * Vec4{x, y, z, 1}};
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
  return {lo, hi};
}

}  // namespace

void SceneDrawer::Add(const MeshRenderer& r) {
  if (!r.enabled()) return;
  const std::uint32_t layerBit = 1u << (r.gameObject().layer() & 31);
  const PoseCache::Node& node = poses_.Of(r.gameObject());
  const ShapeDrawing d = DescribePosed(r, node, textures);
  if (d.color.a <= 0) return;
  if (d.flat) {
    shapes_.flats.push_back({r.sortingOrder, layerBit, d});
    return;
  }
  Vec3 extents = r.size;
  const Mat4 rest = node.rest * glm::translate(Mat4(1), r.offset) * glm::scale(Mat4(1), extents);
  // The model it belongs to, to be drawn whole when small.
  SceneShapes::Model* model = nullptr;
  if (node.shadowOwner) {
    const std::size_t known = shapes_.models.size();
    const std::size_t at = modelOf_.Get(node.shadowOwner, known);
    if (at == known) {
      SceneShapes::Model m;
      m.owner = node.shadowOwner;
      m.world = poses_.Of(*node.shadowOwner).world;
      shapes_.models.push_back(std::move(m));
    }
    model = &shapes_.models[at];
  }
  auto join = [&](const ShapeDrawing& shape, const Mat4& at) {
    if (!model) return;
    model->parts.push_back(shapes_.standing.size() - 1);
    if (shape.color.a < 0.999f || shape.texture != 0 || node.sunk ||
        (!model->parts.empty() && shapes_.standing[model->parts.front()].layerBit != layerBit))
      model->whole = false;
    std::size_t joint = 0;
    while (joint < model->jointCount && model->joints[joint] != node.joint) ++joint;
    if (joint == model->jointCount) {
      if (joint == SceneShapes::Model::kMaxJoints) {
        model->whole = false;
        joint = 0;
      } else {
        model->joints[model->jointCount++] = node.joint;
      }
    }
    shapes_.standing.back().joint = static_cast<std::uint8_t>(joint);
    // What the model's merged mesh is made of: its shapes, their places and colours, bit for bit.
    auto mix = [&](const float* v, int n) {
      for (int i = 0; i < n; ++i) {
        std::uint32_t bits;  // memcpy, not std::bit_cast: the browser build's library lacks it
        std::memcpy(&bits, &v[i], sizeof bits);
        model->key = (model->key ^ bits) * 1099511628211ull;
      }
    };
    model->key = (model->key ^ static_cast<std::uint64_t>(shape.shape)) * 1099511628211ull;
    model->key = (model->key ^ joint) * 1099511628211ull;
    mix(&at[0][0], 16);
    mix(&shape.color.r, 4);
  };
  // Faint (fading) shapes cast no shadow.
  shapes_.standing.push_back(
      {d, layerBit, d.color.a < 0.5f ? nullptr : node.shadowOwner, rest, BoxOf(d.model)});
  join(d, rest);
  ShapeDrawing accent;
  if (AccentOf(r, d.model, node.opacity, accent, textures) && accent.color.a > 0) {
    ShapeDrawing restAccent;
    AccentOf(r, rest, 1, restAccent, {});
    shapes_.standing.push_back({accent, layerBit, nullptr, restAccent.model, BoxOf(accent.model)});
    join(accent, restAccent.model);
  }
}

namespace {

/// The enabled renderers under `object` (itself included whatever its own active flag) whose
/// objects below it are active.
void PartsUnder(const GameObject& object, std::vector<const MeshRenderer*>& out) {
  for (const auto& c : object.components())
    if (const auto* r = dynamic_cast<const MeshRenderer*>(c.get()); r && !c->destroyed())
      out.push_back(r);
  for (const auto& child : object.children())
    if (!child->destroyed() && child->activeSelf()) PartsUnder(*child, out);
}

}  // namespace

void SceneDrawer::Raise(const RisingModel& m, std::vector<const MeshRenderer*>& hidden) {
  const GameObject* parent = m.model ? m.model->parent() : nullptr;
  if (!m.model || m.model->destroyed() || (parent && !parent->activeInHierarchy())) return;
  std::vector<const MeshRenderer*> parts;
  PartsUnder(*m.model, parts);
  // Its standing height: from its foot to the highest corner of its parts.
  const float foot = m.model->transform().position().y;
  float top = foot;
  for (const MeshRenderer* r : parts) {
    if (!r->enabled()) continue;
    const Mat4 shape = r->ShapeToWorld();
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) top = std::max(top, (shape * Vec4{x, y, z, 1}).y);
  }
  poses_.Sink(*m.model, (1 - std::clamp(m.progress, 0.f, 1.f)) * (top - foot));
  if (!m.model->activeInHierarchy()) hidden.insert(hidden.end(), parts.begin(), parts.end());
}

void SceneDrawer::Collect(const Scene& scene) {
  shapes_.Clear();
  poses_.Clear();
  poses_.Index(scene);
  modelOf_.Clear();
  poses_.blend = blend;
  std::vector<const MeshRenderer*> hiddenParts;  // rising models' parts the scene does not show
  for (const RisingModel& m : rising) Raise(m, hiddenParts);
  std::vector<const MeshRenderer*> left;  // the parts of what is left out this frame
  for (const GameObject* o : hidden)
    if (o && !o->destroyed()) PartsUnder(*o, left);
  std::sort(left.begin(), left.end());
  auto isLeft = [&](const MeshRenderer* r) {
    return !left.empty() && std::binary_search(left.begin(), left.end(), r);
  };
  for (const MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>())
    if (!isLeft(r)) Add(*r);
  for (const MeshRenderer* r : hiddenParts)
    if (!isLeft(r)) Add(*r);
  for (const GameObject* o : shown) {
    if (!o || o->destroyed() || o->activeInHierarchy()) continue;
    if (const GameObject* parent = o->parent(); parent && !parent->activeInHierarchy()) continue;
    std::vector<const MeshRenderer*> parts;
    PartsUnder(*o, parts);
    for (const MeshRenderer* r : parts)
      if (!isLeft(r)) Add(*r);
  }
  std::stable_sort(shapes_.flats.begin(), shapes_.flats.end(),
                   [](const SceneShapes::Flat& a, const SceneShapes::Flat& b) {
                     return a.order < b.order;
                   });
  // Each joint carries the model's space at rest to where its parts are now: a part's posed
  // matrix is its joint's world times the rest of its chain, and its rest is the joint's rest
  // times the same chain.
  for (SceneShapes::Model& m : shapes_.models) {
    m.firstJoint = shapes_.jointWorld.size();
    shapes_.jointWorld.push_back(m.world);
    for (std::size_t j = 1; j < m.jointCount; ++j) {
      const PoseCache::Node& joint = poses_.Of(*m.joints[j]);
      shapes_.jointWorld.push_back(joint.world * glm::inverse(joint.rest));
    }
  }
}

void SceneDrawer::Submit(Renderer& renderer, const HeightGrid* ground,
                         std::uint32_t cullingMask) const {
  const std::vector<SceneShapes::Standing>& standing = shapes_.standing;
  // Models small on screen go whole, as one mesh each; their parts are not drawn one by one.
  std::vector<bool> drawnWhole(standing.size(), false);
  for (const SceneShapes::Model& m : shapes_.models) {
    if (!m.whole || m.parts.empty() || !(cullingMask & standing[m.parts.front()].layerBit))
      continue;
    SceneShapes::Bounds b{Vec3{1e30f}, Vec3{-1e30f}};
    for (std::size_t i : m.parts) {
      b.lo = glm::min(b.lo, standing[i].box.lo);
      b.hi = glm::max(b.hi, standing[i].box.hi);
    }
    const Vec3 side = b.hi - b.lo;
    const auto parts = [&] {
      std::vector<Renderer::ModelPart> out;
      for (std::size_t i : m.parts)
        out.push_back(
            {standing[i].d.shape, standing[i].rest, standing[i].d.color, standing[i].joint});
      return out;
    };
    if (renderer.DrawSmallModel(m.key, &shapes_.jointWorld[m.firstJoint], m.jointCount,
                                (b.lo + b.hi) / 2.f, std::max({side.x, side.y, side.z}), parts))
      for (std::size_t i : m.parts) drawnWhole[i] = true;
  }
  struct Shadow {
    Vec3 lo, hi;
  };
  std::vector<Shadow> shadows;  // in the order their owners first drew
  std::unordered_map<const GameObject*, std::size_t> shadowOf;  // looked up, never iterated
  for (std::size_t i = 0; i < standing.size(); ++i) {
    const SceneShapes::Standing& s = standing[i];
    if (!(cullingMask & s.layerBit)) continue;
    const ShapeDrawing& d = s.d;
    if (!drawnWhole[i]) renderer.DrawShape(d.shape, d.model, d.color, d.texture);
    if (!ground || !s.shadowOwner) continue;
    const Vec3 lo = s.box.lo, hi = s.box.hi;
    const auto [at, added] = shadowOf.try_emplace(s.shadowOwner, shadows.size());
    if (added) {
      shadows.push_back({lo, hi});
    } else {
      shadows[at->second].lo = glm::min(shadows[at->second].lo, lo);
      shadows[at->second].hi = glm::max(shadows[at->second].hi, hi);
    }
  }
  // A soft shadow under what stands on the ground (not under what flies).
  for (const Shadow& s : shadows) {
    const Vec3 centre = (s.lo + s.hi) / 2.f;
    const float groundY = ground->Sample(centre.x, centre.z);
    if (s.lo.y > groundY + 0.75f) continue;
    renderer.DrawShadow({centre.x, groundY, centre.z}, std::max(s.hi.x - s.lo.x, s.hi.z - s.lo.z) / 2,
                        s.hi.y - groundY);
  }
  for (const SceneShapes::Flat& f : shapes_.flats)
    if (cullingMask & f.layerBit)
      renderer.DrawGroundShape(f.d.shape, f.d.model, f.d.color, f.d.texture);
}

}  // namespace rts::client
