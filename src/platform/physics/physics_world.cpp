// The collision world.
//
// Bullet supplies the broadphase (a dynamic AABB tree), the pair cache and, for trigger contacts,
// the narrowphase algorithms. Ray casts and sphere overlaps use the broadphase only to find
// candidates and then run our own exact tests, for two reasons: a broadphase AABB query plus an
// analytic test costs a fraction of Bullet's contactTest, and the exact semantics are ours to
// state (a ray that starts inside a shape does not hit it; the ground is solid below its surface).
//
// Only a pair with a trigger on one side and a rigid body on one side can ever touch, and only a
// pair that someone hears is worth looking at; in a crowd the other pairs outnumber these many
// times over, so they are kept out of Bullet's pair cache altogether: each body's broadphase
// group says whether it is a trigger and whether it has a rigid body, and its mask names the
// groups it can touch; the cache's filter callback then drops two colliders of one rigid body and
// pairs that nobody hears. A change of trigger flag, rigid body or hearing re-inserts the body. The
// layer ignore matrix is read at each UpdateContacts instead, since a layer can change at any time
// without the world hearing of it. The pair cache must be refreshed every step
// (calculateOverlappingPairs) or it keeps pairs that no longer overlap.
//
// Height fields use Bullet's default triangulation: the quad between samples (x, z) and
// (x+1, z+1) is split along the diagonal from (x, z+1) to (x+1, z). Terrain::SampleHeight and the
// navigation mesh input use the same split, so the three agree on the ground height.
//
// Bodies have no dynamics: their owners move them (SetPose), and nothing ever pushes them apart.
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rts {

namespace {

constexpr std::uint32_t kSlotBits = 20;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Broadphase groups, and the groups each can touch: one side a trigger, one side rigid.
constexpr int kRigidTrigger = 1, kRigidSolid = 2, kStaticTrigger = 4, kStaticSolid = 8;
constexpr int GroupOf(bool rigid, bool trigger) {
  return rigid ? (trigger ? kRigidTrigger : kRigidSolid)
               : (trigger ? kStaticTrigger : kStaticSolid);
}
constexpr int MaskOf(int group) {
  switch (group) {
    case kRigidTrigger:
      return kRigidTrigger | kRigidSolid | kStaticTrigger | kStaticSolid;
    case kRigidSolid:
      return kRigidTrigger | kStaticTrigger;
    case kStaticTrigger:
      return kRigidTrigger | kRigidSolid;
    default:
      return kRigidTrigger;
  }
}

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }

Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  if (len2 < 1e-12f) return a;
  float t = std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f);
  return a + ab * t;
}

Vec3 ClosestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  // Ericson, Real-Time Collision Detection, 5.1.5.
  Vec3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  Vec3 bp = p - b;
  float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vec3 cp = p - c;
  float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

/// Squared distance between segments p1-q1 and p2-q2 (Ericson 5.1.9).
float SegmentSegmentDist2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float sv = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) return glm::dot(r, r);
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.f, 1.f);
  } else {
    float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
      sv = std::clamp(-c / a, 0.f, 1.f);
    } else {
      float b = glm::dot(d1, d2), denom = a * e - b * b;
      sv = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
      t = (b * sv + f) / e;
      if (t < 0) {
        t = 0;
        sv = std::clamp(-c / a, 0.f, 1.f);
      } else if (t > 1) {
        t = 1;
        sv = std::clamp((b - c) / a, 0.f, 1.f);
      }
    }
  }
  Vec3 c1 = p1 + d1 * sv, c2 = p2 + d2 * t;
  return glm::dot(c1 - c2, c1 - c2);
}

/// Squared distance between segment p-q and triangle a-b-c (0 when they cross).
float SegmentTriangleDist2(Vec3 p, Vec3 q, Vec3 a, Vec3 b, Vec3 c) {
  Vec3 n = glm::cross(b - a, c - a);
  float dp = glm::dot(p - a, n), dq = glm::dot(q - a, n);
  if ((dp <= 0 && dq >= 0) || (dp >= 0 && dq <= 0)) {
    float denom = dp - dq;
    Vec3 x = std::abs(denom) > 1e-12f ? p + (q - p) * (dp / denom) : p;
    Vec3 cx = ClosestOnTriangle(x, a, b, c);
    if (glm::dot(cx - x, cx - x) < 1e-10f) return 0;
  }
  Vec3 cp = ClosestOnTriangle(p, a, b, c), cq = ClosestOnTriangle(q, a, b, c);
  float best = std::min(glm::dot(cp - p, cp - p), glm::dot(cq - q, cq - q));
  best = std::min(best, SegmentSegmentDist2(p, q, a, b));
  best = std::min(best, SegmentSegmentDist2(p, q, b, c));
  best = std::min(best, SegmentSegmentDist2(p, q, c, a));
  return best;
}

/// Ray against a sphere from outside it; t along a unit direction.
bool RaySphere(Vec3 o, Vec3 d, Vec3 c, float r, float& t) {
  Vec3 m = o - c;
  float cc = glm::dot(m, m) - r * r;
  if (cc <= 0) return false;  // starts inside
  float b = glm::dot(m, d);
  if (b > 0) return false;
  float disc = b * b - cc;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  return t >= 0;
}

/// Ray against the side of a finite cylinder around segment a-b.
bool RayCylinder(Vec3 o, Vec3 d, Vec3 a, Vec3 b, float r, float& t) {
  Vec3 axis = b - a;
  float len = glm::length(axis);
  if (len < 1e-6f) return false;
  axis /= len;
  Vec3 m = o - a;
  Vec3 dPerp = d - axis * glm::dot(d, axis);
  Vec3 mPerp = m - axis * glm::dot(m, axis);
  float qa = glm::dot(dPerp, dPerp);
  if (qa < 1e-12f) return false;  // parallel to the axis: the caps decide
  float qb = glm::dot(mPerp, dPerp);
  float qc = glm::dot(mPerp, mPerp) - r * r;
  float disc = qb * qb - qa * qc;
  if (disc < 0) return false;
  float tt = (-qb - std::sqrt(disc)) / qa;
  if (tt < 0) return false;
  float s = glm::dot(m + d * tt, axis);
  if (s < 0 || s > len) return false;
  t = tt;
  return true;
}

/// Heights of a field at local grid coordinates, with the documented diagonal.
float FieldHeight(const ShapeDesc& s, float gx, float gz) {
  int maxX = s.samplesX - 1, maxZ = s.samplesZ - 1;
  gx = std::clamp(gx, 0.f, static_cast<float>(maxX));
  gz = std::clamp(gz, 0.f, static_cast<float>(maxZ));
  int x = std::min(static_cast<int>(gx), maxX - 1);
  int z = std::min(static_cast<int>(gz), maxZ - 1);
  float fx = gx - x, fz = gz - z;
  auto h = [&](int i, int j) { return s.heights[static_cast<std::size_t>(j) * s.samplesX + i]; };
  if (fx + fz <= 1.f) {
    float h00 = h(x, z);
    return h00 + fx * (h(x + 1, z) - h00) + fz * (h(x, z + 1) - h00);
  }
  float h11 = h(x + 1, z + 1);
  return h11 + (1 - fx) * (h(x, z + 1) - h11) + (1 - fz) * (h(x + 1, z) - h11);
}

/// Whether a capsule (segment a-b, radius r; a sphere when a == b) meets a height field whose
/// corner is at `origin`: it reaches the surface, or an end lies below it.
bool CapsuleField(const ShapeDesc& f, Vec3 origin, float fieldMin, float fieldMax, Vec3 a, Vec3 b,
                  float r, bool touchCounts) {
  Vec3 la = a - origin, lb = b - origin;
  Vec3 mn = glm::min(la, lb) - Vec3(r), mx = glm::max(la, lb) + Vec3(r);
  float sizeX = (f.samplesX - 1) * f.cellSize.x, sizeZ = (f.samplesZ - 1) * f.cellSize.y;
  if (mx.x < 0 || mx.z < 0 || mn.x > sizeX || mn.z > sizeZ) return false;
  if (mn.y > fieldMax || mx.y < fieldMin) return false;
  for (Vec3 p : {la, lb})
    if (p.x >= 0 && p.z >= 0 && p.x <= sizeX && p.z <= sizeZ &&
        p.y <= FieldHeight(f, p.x / f.cellSize.x, p.z / f.cellSize.y))
      return true;
  int x0 = std::max(0, static_cast<int>(std::floor(mn.x / f.cellSize.x)));
  int z0 = std::max(0, static_cast<int>(std::floor(mn.z / f.cellSize.y)));
  int x1 = std::min(f.samplesX - 2, static_cast<int>(std::floor(mx.x / f.cellSize.x)));
  int z1 = std::min(f.samplesZ - 2, static_cast<int>(std::floor(mx.z / f.cellSize.y)));
  auto vtx = [&](int i, int j) {
    return Vec3(i * f.cellSize.x, f.heights[static_cast<std::size_t>(j) * f.samplesX + i],
                j * f.cellSize.y);
  };
  const float r2 = r * r;
  const bool point = la == lb;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      Vec3 v00 = vtx(x, z), v10 = vtx(x + 1, z), v01 = vtx(x, z + 1), v11 = vtx(x + 1, z + 1);
      const Vec3* tri[2][3] = {{&v00, &v01, &v10}, {&v10, &v01, &v11}};
      for (auto& t : tri) {
        float d2;
        if (point) {
          Vec3 c = ClosestOnTriangle(la, *t[0], *t[1], *t[2]);
          d2 = glm::dot(c - la, c - la);
        } else {
          d2 = SegmentTriangleDist2(la, lb, *t[0], *t[1], *t[2]);
        }
        if (touchCounts ? d2 <= r2 : d2 < r2) return true;
      }
    }
  return false;
}

/// Squared distance from a point to a box (centre c, rotation q, half extents h).
float PointBoxDist2(Vec3 p, Vec3 c, Quat qinv, Vec3 h) {
  Vec3 l = qinv * (p - c);
  Vec3 d = l - glm::clamp(l, -h, h);
  return glm::dot(d, d);
}

/// Squared distance from segment a-b to a box. The distance along the segment is convex, so a
/// golden-section search finds its minimum; 40 steps narrow the interval below 1e-8 of the
/// segment.
float SegmentBoxDist2(Vec3 a, Vec3 b, Vec3 c, Quat q, Vec3 h) {
  Quat qinv = glm::inverse(q);
  float lo = 0, hi = 1;
  constexpr float g = 0.61803399f;
  float m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
  float f1 = PointBoxDist2(a + (b - a) * m1, c, qinv, h);
  float f2 = PointBoxDist2(a + (b - a) * m2, c, qinv, h);
  for (int i = 0; i < 40 && f1 > 0 && f2 > 0; ++i) {
    if (f1 < f2) {
      hi = m2;
      m2 = m1;
      f2 = f1;
      m1 = hi - g * (hi - lo);
      f1 = PointBoxDist2(a + (b - a) * m1, c, qinv, h);
    } else {
      lo = m1;
      m1 = m2;
      f1 = f2;
      m2 = lo + g * (hi - lo);
      f2 = PointBoxDist2(a + (b - a) * m2, c, qinv, h);
    }
  }
  float best = std::min(f1, f2);
  best = std::min(best, PointBoxDist2(a, c, qinv, h));
  return std::min(best, PointBoxDist2(b, c, qinv, h));
}

bool ValidField(const ShapeDesc& s) {
  return s.samplesX >= 2 && s.samplesZ >= 2 && s.cellSize.x > 0 && s.cellSize.y > 0 &&
         s.heights.size() == static_cast<std::size_t>(s.samplesX) * s.samplesZ;
}

}  // namespace

bool Bounds::Contains(Vec3 p) const {
  Vec3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  Vec3 d = glm::abs(o.center - center);
  Vec3 e = extents + o.extents;
  return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

Bounds Bounds::FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }

struct PhysicsWorld::Body {
  std::uint32_t slot = 0;
  std::uint32_t generation = 1;
  bool live = false;
  bool inWorld = false;
  BodyDesc desc;

  // Derived world geometry.
  Vec3 center{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 half{0, 0, 0};                 ///< box half extents
  float radius = 0;                   ///< sphere, capsule
  Vec3 segA{0, 0, 0}, segB{0, 0, 0};  ///< capsule axis end points
  Vec3 fieldOrigin{0, 0, 0};          ///< height field corner
  float fieldMin = 0, fieldMax = 0;
  Bounds bounds;
  Bounds submitted;           ///< the (fattened) box the broadphase holds
  std::uint32_t version = 0;  ///< changes whenever the geometry does

  // The dimensions the Bullet shape was made with; a change makes a new shape.
  Vec3 shapeDims{-1, -1, -1};
  int shapeAxis = -1;
  ShapeKind shapeKind = ShapeKind::Sphere;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

/// The groups' masks, then never two colliders of one rigid body.
struct PhysicsWorld::PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const Body*>(
        static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<const Body*>(
        static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!a->desc.heard && !b->desc.heard) return false;
    return a->desc.rigidbody == 0 || a->desc.rigidbody != b->desc.rigidbody;
  }
};

PhysicsWorld::PhysicsWorld()
    : filter_(std::make_unique<PairFilter>()),
      config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      world_(
          std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get())) {
  world_->setForceUpdateAllAabbs(false);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  bodies_.push_back(nullptr);  // slot 0 is never used, so BodyId 0 means none
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& b : bodies_)
    if (b && b->inWorld) world_->removeCollisionObject(b->object.get());
}

PhysicsWorld::Body* PhysicsWorld::Get(BodyId id) {
  std::uint32_t slot = id & kSlotMask;
  if (slot == 0 || slot >= bodies_.size()) return nullptr;
  Body* b = bodies_[slot].get();
  if (!b || !b->live || (b->generation & 0xFFFu) != (id >> kSlotBits)) return nullptr;
  return b;
}

const PhysicsWorld::Body* PhysicsWorld::Get(BodyId id) const {
  return const_cast<PhysicsWorld*>(this)->Get(id);
}

bool PhysicsWorld::Valid(BodyId id) const { return Get(id) != nullptr; }

BodyId PhysicsWorld::Add(const BodyDesc& desc) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    if (bodies_.size() > kSlotMask) return 0;
    slot = static_cast<std::uint32_t>(bodies_.size());
    bodies_.push_back(std::make_unique<Body>());
  }
  Body& b = *bodies_[slot];
  b.slot = slot;
  b.live = true;
  b.desc = desc;
  if (b.desc.order == 0) b.desc.order = nextOrder_;
  nextOrder_ = std::max(nextOrder_, b.desc.order + 1);
  b.object = std::make_unique<btCollisionObject>();
  b.object->setUserPointer(&b);
  b.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
  b.shapeDims = Vec3(-1);
  Rebuild(b);
  Insert(b);
  ++liveBodies_;
  return IdOf(b);
}

void PhysicsWorld::Clear() {
  contacts_.clear();
  // Empty the pair cache first, pair by pair from the back (each removal is a hash lookup and
  // frees the pair's collision algorithm); then a proxy's removal finds no pairs to scan.
  // Removing the bodies directly would scan every pair for each body.
  btOverlappingPairCache* cache = broadphase_->getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  while (pairs.size() > 0) {
    btBroadphasePair& last = pairs[pairs.size() - 1];
    cache->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, dispatcher_.get());
  }
  for (auto& b : bodies_)
    if (b && b->object)
      if (btBroadphaseProxy* proxy = b->object->getBroadphaseHandle()) {
        broadphase_->destroyProxy(proxy, dispatcher_.get());
        b->object->setBroadphaseHandle(nullptr);
      }
  // Without handles the collision world's destructor has nothing left to clean.
  world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get());
  world_->setForceUpdateAllAabbs(false);
  for (auto& b : bodies_)
    if (b && b->live) {
      b->inWorld = false;
      b->object.reset();
      b->shape.reset();
      b->desc.shape.heights = {};
      b->live = false;
      ++b->generation;
      freeSlots_.push_back(static_cast<std::uint32_t>(&b - bodies_.data()));
    }
  liveBodies_ = 0;
  std::fill(std::begin(layerBodies_), std::end(layerBodies_), 0u);
  fields_.clear();
}

void PhysicsWorld::Remove(BodyId id, std::vector<ContactEvent>* ended) {
  Body* b = Get(id);
  if (!b) return;
  auto it = std::remove_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) {
    if (c.a != id && c.b != id) return false;
    if (ended) ended->push_back({c.a, c.b, false});
    return true;
  });
  contacts_.erase(it, contacts_.end());
  Detach(*b);
  b->object.reset();
  b->shape.reset();
  b->desc.shape.heights = {};
  b->live = false;
  ++b->generation;
  freeSlots_.push_back(id & kSlotMask);
  --liveBodies_;
}

void PhysicsWorld::Insert(Body& b) {
  if (b.inWorld) return;
  const int group = GroupOf(b.desc.rigidbody != 0, b.desc.trigger);
  world_->addCollisionObject(b.object.get(), group, MaskOf(group));
  b.inWorld = true;
  ++layerBodies_[b.desc.layer];
  if (b.shapeKind == ShapeKind::HeightField) fields_.push_back(&b);
  b.submitted = Bounds{};
  Submit(b);
}

void PhysicsWorld::Detach(Body& b) {
  if (!b.inWorld) return;
  world_->removeCollisionObject(b.object.get());
  b.inWorld = false;
  --layerBodies_[b.desc.layer];
  if (b.shapeKind == ShapeKind::HeightField) std::erase(fields_, &b);
}

void PhysicsWorld::Rebuild(Body& b) {
  ++b.version;
  const ShapeDesc& s = b.desc.shape;
  Vec3 scale = glm::abs(b.desc.scale);
  Vec3 dims{0, 0, 0};
  int axis = 0;
  b.rotation = b.desc.rotation;
  b.center = b.desc.position + b.desc.rotation * (s.center * b.desc.scale);
  switch (s.kind) {
    case ShapeKind::Sphere: {
      b.radius = std::max(0.f, s.radius) * std::max({scale.x, scale.y, scale.z});
      dims = Vec3(b.radius, 0, 0);
      b.bounds = {b.center, Vec3(b.radius)};
      break;
    }
    case ShapeKind::Box: {
      b.half = glm::max(s.size, Vec3(0)) * 0.5f * scale;
      dims = b.half;
      glm::mat3 r = glm::mat3_cast(b.rotation);
      Vec3 e{0, 0, 0};
      for (int i = 0; i < 3; ++i) e += glm::abs(r[i]) * b.half[i];
      b.bounds = {b.center, e};
      break;
    }
    case ShapeKind::Capsule: {
      axis = std::clamp(s.direction, 0, 2);
      int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
      b.radius = std::max(0.f, s.radius) * std::max(scale[o1], scale[o2]);
      float halfSeg = std::max(0.f, s.height * scale[axis] * 0.5f - b.radius);
      Vec3 local{0, 0, 0};
      local[axis] = 1;
      Vec3 dir = b.rotation * local;
      b.segA = b.center - dir * halfSeg;
      b.segB = b.center + dir * halfSeg;
      dims = Vec3(b.radius, halfSeg, 0);
      b.bounds = Bounds::FromMinMax(glm::min(b.segA, b.segB) - Vec3(b.radius),
                                    glm::max(b.segA, b.segB) + Vec3(b.radius));
      break;
    }
    case ShapeKind::HeightField: {
      if (!ValidField(s)) {
        // The owner reports bad data; the world keeps a flat 2 × 2 field so it stays usable.
        b.desc.shape.samplesX = b.desc.shape.samplesZ = 2;
        b.desc.shape.cellSize = Vec2(std::max(s.cellSize.x, 1e-3f), std::max(s.cellSize.y, 1e-3f));
        b.desc.shape.heights.assign(4, 0.f);
      }
      const ShapeDesc& f = b.desc.shape;
      b.rotation = IdentityQuat();
      b.fieldOrigin = b.desc.position;
      auto [mn, mx] = std::minmax_element(f.heights.begin(), f.heights.end());
      b.fieldMin = *mn;
      b.fieldMax = *mx;
      Vec3 size((f.samplesX - 1) * f.cellSize.x, 0, (f.samplesZ - 1) * f.cellSize.y);
      b.center =
          b.fieldOrigin + Vec3(size.x * 0.5f, (b.fieldMin + b.fieldMax) * 0.5f, size.z * 0.5f);
      b.bounds = Bounds::FromMinMax(b.fieldOrigin + Vec3(0, b.fieldMin, 0),
                                    b.fieldOrigin + Vec3(size.x, b.fieldMax, size.z));
      // Any change of a field's data makes a new shape: compare nothing, always rebuild.
      dims = Vec3(-2);
      break;
    }
  }

  bool newShape = !b.shape || b.shapeKind != s.kind || b.shapeAxis != axis || b.shapeDims != dims ||
                  s.kind == ShapeKind::HeightField;
  if (newShape) {
    bool wasIn = b.inWorld;
    Detach(b);  // pairs cache an algorithm per shape type; start them afresh
    std::unique_ptr<btCollisionShape> shape;
    switch (s.kind) {
      case ShapeKind::Sphere:
        shape = std::make_unique<btSphereShape>(b.radius);
        break;
      case ShapeKind::Box: {
        shape = std::make_unique<btBoxShape>(ToBt(b.half));
        break;
      }
      case ShapeKind::Capsule: {
        float cyl = glm::length(b.segB - b.segA);
        if (axis == 0)
          shape = std::make_unique<btCapsuleShapeX>(b.radius, cyl);
        else if (axis == 1)
          shape = std::make_unique<btCapsuleShape>(b.radius, cyl);
        else
          shape = std::make_unique<btCapsuleShapeZ>(b.radius, cyl);
        break;
      }
      case ShapeKind::HeightField: {
        const ShapeDesc& f = b.desc.shape;
        auto field = std::make_unique<btHeightfieldTerrainShape>(
            f.samplesX, f.samplesZ, f.heights.data(), b.fieldMin, b.fieldMax, 1, false);
        field->setLocalScaling(btVector3(f.cellSize.x, 1, f.cellSize.y));
        shape = std::move(field);
        break;
      }
    }
    b.object->setCollisionShape(shape.get());
    b.shape = std::move(shape);
    b.shapeKind = s.kind;
    b.shapeAxis = axis;
    b.shapeDims = dims;
    btTransform t(ToBt(b.rotation), ToBt(b.center));
    b.object->setWorldTransform(t);
    if (wasIn || !b.inWorld) Insert(b);
    return;
  }
  btTransform t(ToBt(b.rotation), ToBt(b.center));
  b.object->setWorldTransform(t);
  Submit(b);
}

void PhysicsWorld::Submit(Body& b) {
  // The broadphase gets a box fattened by a margin and hears again only when the body leaves
  // it: a walking unit then updates the tree every few steps, not every step. Pairs and query
  // candidates are a superset; the exact tests decide.
  if (!b.inWorld) return;
  Vec3 mn = b.bounds.min(), mx = b.bounds.max();
  if (b.submitted.extents != Vec3(0) && b.submitted.Contains(mn) && b.submitted.Contains(mx))
    return;
  constexpr float kMargin = 1.0f;
  b.submitted = Bounds::FromMinMax(mn - Vec3(kMargin), mx + Vec3(kMargin));
  broadphase_->setAabb(b.object->getBroadphaseHandle(), ToBt(b.submitted.min()),
                       ToBt(b.submitted.max()), dispatcher_.get());
}

void PhysicsWorld::SetPose(BodyId id, Vec3 position, Quat rotation, Vec3 scale) {
  Body* b = Get(id);
  if (!b) return;
  if (b->desc.position == position && b->desc.rotation == rotation && b->desc.scale == scale)
    return;
  b->desc.position = position;
  b->desc.rotation = rotation;
  b->desc.scale = scale;
  if (b->desc.shape.kind == ShapeKind::HeightField) {
    // A field only moves: keep its shape and data.
    const ShapeDesc& f = b->desc.shape;
    b->fieldOrigin = position;
    Vec3 size((f.samplesX - 1) * f.cellSize.x, 0, (f.samplesZ - 1) * f.cellSize.y);
    b->center = position + Vec3(size.x * 0.5f, (b->fieldMin + b->fieldMax) * 0.5f, size.z * 0.5f);
    b->bounds = Bounds::FromMinMax(position + Vec3(0, b->fieldMin, 0),
                                   position + Vec3(size.x, b->fieldMax, size.z));
    ++b->version;
    b->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(b->center)));
    Submit(*b);
    return;
  }
  Rebuild(*b);
}

void PhysicsWorld::SetShape(BodyId id, const ShapeDesc& shape) {
  Body* b = Get(id);
  if (!b) return;
  b->desc.shape = shape;
  Rebuild(*b);
}

void PhysicsWorld::SetTrigger(BodyId id, bool trigger) {
  Body* b = Get(id);
  if (!b || b->desc.trigger == trigger) return;
  b->desc.trigger = trigger;
  if (b->inWorld) {
    Detach(*b);
    Insert(*b);
  }
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
  Body* b = Get(id);
  if (!b) return;
  if (b->inWorld) {
    --layerBodies_[b->desc.layer];
    ++layerBodies_[layer & 31];
  }
  b->desc.layer = layer & 31;
}

void PhysicsWorld::SetHeard(BodyId id, bool heard) {
  Body* b = Get(id);
  if (!b || b->desc.heard == heard) return;
  b->desc.heard = heard;
  if (b->inWorld) {
    Detach(*b);
    Insert(*b);
  }
}
void PhysicsWorld::SetRigidbody(BodyId id, std::uint64_t rigidbody) {
  Body* b = Get(id);
  if (!b || b->desc.rigidbody == rigidbody) return;
  // Re-inserted even when the group stays: the pairs with the colliders of the old rigid body
  // were filtered out and may now be wanted, and the other way round.
  b->desc.rigidbody = rigidbody;
  if (b->inWorld) {
    Detach(*b);
    Insert(*b);
  }
}

int PhysicsWorld::Layer(BodyId id) const {
  const Body* b = Get(id);
  return b ? LayerOf(*b) : -1;
}
bool PhysicsWorld::IsTrigger(BodyId id) const {
  const Body* b = Get(id);
  return b && b->desc.trigger;
}
void* PhysicsWorld::User(BodyId id) const {
  const Body* b = Get(id);
  return b ? b->desc.user : nullptr;
}
std::uint64_t PhysicsWorld::Order(BodyId id) const {
  const Body* b = Get(id);
  return b ? b->desc.order : 0;
}
Bounds PhysicsWorld::GetBounds(BodyId id) const {
  const Body* b = Get(id);
  return b ? b->bounds : Bounds{};
}

int PhysicsWorld::LayerOf(const Body& b) const { return b.desc.layer; }

bool PhysicsWorld::OnlyFields(LayerMask mask) const {
  if (mask.value == 0 || fields_.size() > 4) return false;
  std::uint32_t fieldsIn[32] = {};
  for (const Body* f : fields_) ++fieldsIn[f->desc.layer];
  for (int l = 0; l < 32; ++l)
    if (mask.Contains(l) && layerBodies_[l] != fieldsIn[l]) return false;
  return true;
}

bool PhysicsWorld::Accepts(const Body& b, LayerMask mask, QueryTriggerInteraction triggers) const {
  if (b.desc.trigger && triggers == QueryTriggerInteraction::Ignore) return false;
  return mask.Contains(LayerOf(b));
}

// --- Exact tests ----------------------------------------------------------------------------

namespace {

/// Ray against one upward-facing triangle; two-sided tests would let rays from below the
/// ground hit it, and the ground is solid below its surface.
bool RayTriangleUp(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c, float& t, Vec3& n) {
  Vec3 e1 = b - a, e2 = c - a;
  Vec3 nn = glm::cross(e1, e2);
  if (nn.y < 0) nn = -nn;
  if (glm::dot(nn, d) >= 0) return false;
  Vec3 p = glm::cross(d, e2);
  float det = glm::dot(e1, p);
  if (std::abs(det) < 1e-12f) return false;
  float inv = 1.f / det;
  Vec3 sv = o - a;
  // A little slack on the edges: a ray onto the edge two cells share, rounded, would otherwise
  // miss the triangles on both sides of it.
  constexpr float kEdge = 1e-5f;
  float u = glm::dot(sv, p) * inv;
  if (u < -kEdge || u > 1 + kEdge) return false;
  Vec3 q = glm::cross(sv, e1);
  float v = glm::dot(d, q) * inv;
  if (v < -kEdge || u + v > 1 + kEdge) return false;
  float tt = glm::dot(e2, q) * inv;
  if (tt < 0) return false;
  t = tt;
  n = glm::normalize(nn);
  return true;
}

/// A ray through a height field in its local frame (origin at the field's corner): the cells
/// under the ray are walked in order, so the first hit found is the nearest.
bool RayField(const ShapeDesc& f, float fieldMin, float fieldMax, Vec3 o, Vec3 d, float maxT,
              float& hitT, Vec3& hitN) {
  const float sizeX = (f.samplesX - 1) * f.cellSize.x, sizeZ = (f.samplesZ - 1) * f.cellSize.y;
  // A millimetre above and below: a flat field's bounds have no height, and the slab test would
  // give the way in and out as one point that the surface, rounded, can land just past.
  const Vec3 lo(0, fieldMin - 1e-3f, 0), hi(sizeX, fieldMax + 1e-3f, sizeZ);
  float t0 = 0, t1 = maxT;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  auto vtx = [&](int x, int z) {
    return Vec3(x * f.cellSize.x, f.heights[static_cast<std::size_t>(z) * f.samplesX + x],
                z * f.cellSize.y);
  };
  // Amanatides and Woo's grid walk from the entry point.
  Vec3 p = o + d * t0;
  int cx = std::clamp(static_cast<int>(std::floor(p.x / f.cellSize.x)), 0, f.samplesX - 2);
  int cz = std::clamp(static_cast<int>(std::floor(p.z / f.cellSize.y)), 0, f.samplesZ - 2);
  const int stepX = d.x > 0 ? 1 : -1, stepZ = d.z > 0 ? 1 : -1;
  const float inf = std::numeric_limits<float>::infinity();
  float tMaxX =
      std::abs(d.x) < 1e-12f ? inf : ((cx + (stepX > 0 ? 1 : 0)) * f.cellSize.x - o.x) / d.x;
  float tMaxZ =
      std::abs(d.z) < 1e-12f ? inf : ((cz + (stepZ > 0 ? 1 : 0)) * f.cellSize.y - o.z) / d.z;
  const float tDeltaX = std::abs(d.x) < 1e-12f ? inf : f.cellSize.x / std::abs(d.x);
  const float tDeltaZ = std::abs(d.z) < 1e-12f ? inf : f.cellSize.y / std::abs(d.z);
  for (int guard = 0; guard < f.samplesX + f.samplesZ + 4; ++guard) {
    Vec3 v00 = vtx(cx, cz), v10 = vtx(cx + 1, cz), v01 = vtx(cx, cz + 1), v11 = vtx(cx + 1, cz + 1);
    float best = inf, t;
    Vec3 n, bestN;
    if (RayTriangleUp(o, d, v00, v01, v10, t, n) && t >= t0 - 1e-5f && t <= t1 && t < best) {
      best = t;
      bestN = n;
    }
    if (RayTriangleUp(o, d, v10, v01, v11, t, n) && t >= t0 - 1e-5f && t <= t1 && t < best) {
      best = t;
      bestN = n;
    }
    if (best < inf) {
      hitT = std::max(best, 0.f);
      hitN = bestN;
      return true;
    }
    float tNext = std::min(tMaxX, tMaxZ);
    if (tNext > t1) return false;
    if (tMaxX < tMaxZ) {
      cx += stepX;
      tMaxX += tDeltaX;
    } else {
      cz += stepZ;
      tMaxZ += tDeltaZ;
    }
    if (cx < 0 || cz < 0 || cx > f.samplesX - 2 || cz > f.samplesZ - 2) return false;
  }
  return false;
}

}  // namespace

bool PhysicsWorld::RayBody(const Body& b, Vec3 o, Vec3 d, float maxDistance,
                           PhysicsHit& hit) const {
  float t = 0;
  Vec3 n{0, 0, 0};
  switch (b.desc.shape.kind) {
    case ShapeKind::Sphere:
      if (!RaySphere(o, d, b.center, b.radius, t)) return false;
      n = glm::normalize(o + d * t - b.center);
      break;
    case ShapeKind::Box: {
      Quat inv = glm::inverse(b.rotation);
      Vec3 lo = inv * (o - b.center), ld = inv * d;
      if (std::abs(lo.x) <= b.half.x && std::abs(lo.y) <= b.half.y && std::abs(lo.z) <= b.half.z)
        return false;  // starts inside
      float tmin = 0, tmax = std::numeric_limits<float>::max();
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        if (std::abs(ld[i]) < 1e-12f) {
          if (std::abs(lo[i]) > b.half[i]) return false;
          continue;
        }
        float inv_d = 1.f / ld[i];
        float t1 = (-b.half[i] - lo[i]) * inv_d, t2 = (b.half[i] - lo[i]) * inv_d;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
      }
      if (axis < 0) return false;
      t = tmin;
      Vec3 ln{0, 0, 0};
      ln[axis] = ld[axis] > 0 ? -1.f : 1.f;
      n = b.rotation * ln;
      break;
    }
    case ShapeKind::Capsule: {
      Vec3 closest = ClosestOnSegment(o, b.segA, b.segB);
      if (glm::dot(o - closest, o - closest) <= b.radius * b.radius) return false;
      float best = std::numeric_limits<float>::max();
      float tt;
      if (RayCylinder(o, d, b.segA, b.segB, b.radius, tt)) best = tt;
      if (RaySphere(o, d, b.segA, b.radius, tt) && tt < best) best = tt;
      if (RaySphere(o, d, b.segB, b.radius, tt) && tt < best) best = tt;
      if (best == std::numeric_limits<float>::max()) return false;
      t = best;
      Vec3 p = o + d * t;
      n = glm::normalize(p - ClosestOnSegment(p, b.segA, b.segB));
      break;
    }
    case ShapeKind::HeightField: {
      if (!RayField(b.desc.shape, b.fieldMin, b.fieldMax, o - b.fieldOrigin, d, maxDistance, t, n))
        return false;
      break;
    }
  }
  if (t > maxDistance) return false;
  hit.point = o + d * t;
  hit.normal = n;
  hit.distance = t;
  return true;
}

bool PhysicsWorld::SphereBody(const Body& b, Vec3 c, float r) const {
  switch (b.desc.shape.kind) {
    case ShapeKind::Sphere: {
      Vec3 d = c - b.center;
      float rr = r + b.radius;
      return glm::dot(d, d) <= rr * rr;
    }
    case ShapeKind::Box: {
      Vec3 l = glm::inverse(b.rotation) * (c - b.center);
      Vec3 q = glm::clamp(l, -b.half, b.half);
      Vec3 d = l - q;
      return glm::dot(d, d) <= r * r;
    }
    case ShapeKind::Capsule: {
      Vec3 d = c - ClosestOnSegment(c, b.segA, b.segB);
      float rr = r + b.radius;
      return glm::dot(d, d) <= rr * rr;
    }
    case ShapeKind::HeightField:
      return CapsuleField(b.desc.shape, b.fieldOrigin, b.fieldMin, b.fieldMax, c, c, r, true);
  }
  return false;
}

// --- Queries --------------------------------------------------------------------------------

namespace {

struct RayCandidates : btBroadphaseRayCallback {
  std::vector<const void*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
    return true;
  }
};

struct BoxCandidates : btBroadphaseAabbCallback {
  std::vector<const void*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
    return true;
  }
};

thread_local std::vector<const void*> t_candidates;

void CollectRay(btBroadphaseInterface& bp, Vec3 o, Vec3 d, float len) {
  t_candidates.clear();
  RayCandidates cb;
  cb.out = &t_candidates;
  for (int i = 0; i < 3; ++i) {
    cb.m_rayDirectionInverse[i] = d[i] == 0.f ? BT_LARGE_FLOAT : 1.f / d[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0.f;
  }
  cb.m_lambda_max = len;
  bp.rayTest(ToBt(o), ToBt(o + d * len), cb);
}

}  // namespace

BodyId PhysicsWorld::IdOf(const Body& b) const {
  return b.slot | ((b.generation & 0xFFFu) << kSlotBits);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                           QueryTriggerInteraction triggers, PhysicsHit* out) const {
  float dl = glm::length(direction);
  float len = std::min(maxDistance, kMaxRayDistance);
  if (dl < 1e-12f || !(len > 0)) return false;
  Vec3 d = direction / dl;
  if (OnlyFields(mask))
    t_candidates.assign(fields_.begin(), fields_.end());
  else
    CollectRay(*broadphase_, origin, d, len);
  const Body* best = nullptr;
  PhysicsHit bestHit;
  for (const void* p : t_candidates) {
    const Body& b = *static_cast<const Body*>(p);
    if (!Accepts(b, mask, triggers)) continue;
    PhysicsHit h;
    if (!RayBody(b, origin, d, len, h)) continue;
    if (!best || h.distance < bestHit.distance ||
        (h.distance == bestHit.distance && b.desc.order < best->desc.order)) {
      best = &b;
      bestHit = h;
    }
  }
  if (!best) return false;
  if (out) {
    *out = bestHit;
    out->body = IdOf(*best);
  }
  return true;
}

void PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                              QueryTriggerInteraction triggers,
                              std::vector<PhysicsHit>& out) const {
  float dl = glm::length(direction);
  float len = std::min(maxDistance, kMaxRayDistance);
  if (dl < 1e-12f || !(len > 0)) return;
  Vec3 d = direction / dl;
  if (OnlyFields(mask))
    t_candidates.assign(fields_.begin(), fields_.end());
  else
    CollectRay(*broadphase_, origin, d, len);
  struct Entry {
    PhysicsHit hit;
    std::uint64_t order;
  };
  // Kept between calls like the candidates: every moving unit asks for the ground each step.
  static thread_local std::vector<Entry> found;
  found.clear();
  for (const void* p : t_candidates) {
    const Body& b = *static_cast<const Body*>(p);
    if (!Accepts(b, mask, triggers)) continue;
    PhysicsHit h;
    if (!RayBody(b, origin, d, len, h)) continue;
    h.body = IdOf(b);
    found.push_back({h, b.desc.order});
  }
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.order < b.order;
  });
  for (auto& e : found) out.push_back(e.hit);
}

void PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                 QueryTriggerInteraction triggers, std::vector<BodyId>& out) const {
  if (!(radius >= 0)) return;
  t_candidates.clear();
  BoxCandidates cb;
  cb.out = &t_candidates;
  broadphase_->aabbTest(ToBt(center - Vec3(radius)), ToBt(center + Vec3(radius)), cb);
  std::size_t first = out.size();
  for (const void* p : t_candidates) {
    const Body& b = *static_cast<const Body*>(p);
    if (Accepts(b, mask, triggers) && SphereBody(b, center, radius)) out.push_back(IdOf(b));
  }
  // Results are few; an insertion sort by order key avoids a comparator call per element.
  for (std::size_t i = first + 1; i < out.size(); ++i) {
    BodyId id = out[i];
    std::uint64_t key = bodies_[id & kSlotMask]->desc.order;
    std::size_t j = i;
    while (j > first && bodies_[out[j - 1] & kSlotMask]->desc.order > key) {
      out[j] = out[j - 1];
      --j;
    }
    out[j] = id;
  }
}

// --- Contacts -------------------------------------------------------------------------------

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return;
  if (ignore) {
    ignore_[layer1] |= 1u << layer2;
    ignore_[layer2] |= 1u << layer1;
  } else {
    ignore_[layer1] &= ~(1u << layer2);
    ignore_[layer2] &= ~(1u << layer1);
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return (ignore_[layer1] & (1u << layer2)) != 0;
}

bool PhysicsWorld::Touching(Body& a, Body& b, void* pairPtr) {
  auto* pair = static_cast<btBroadphasePair*>(pairPtr);
  // Spheres and capsules against the ground: our own exact test, far cheaper than Bullet's
  // convex-against-triangles pass.
  const Body* field = a.desc.shape.kind == ShapeKind::HeightField   ? &a
                      : b.desc.shape.kind == ShapeKind::HeightField ? &b
                                                                    : nullptr;
  const Body* other = field == &a ? &b : &a;
  if (field && other->desc.shape.kind == ShapeKind::Sphere)
    return CapsuleField(field->desc.shape, field->fieldOrigin, field->fieldMin, field->fieldMax,
                        other->center, other->center, other->radius, false);
  if (field && other->desc.shape.kind == ShapeKind::Capsule)
    return CapsuleField(field->desc.shape, field->fieldOrigin, field->fieldMin, field->fieldMax,
                        other->segA, other->segB, other->radius, false);
  // Spheres and capsules among themselves and against boxes are segments with a radius (a
  // sphere is a segment of no length): exact and cheaper than GJK with EPA.
  auto round = [](const Body& x) {
    return x.desc.shape.kind == ShapeKind::Sphere || x.desc.shape.kind == ShapeKind::Capsule;
  };
  auto segA = [](const Body& x) {
    return x.desc.shape.kind == ShapeKind::Sphere ? x.center : x.segA;
  };
  auto segB = [](const Body& x) {
    return x.desc.shape.kind == ShapeKind::Sphere ? x.center : x.segB;
  };
  if (round(a) && round(b)) {
    float rr = a.radius + b.radius;
    return SegmentSegmentDist2(segA(a), segB(a), segA(b), segB(b)) < rr * rr;
  }
  const Body* box = a.desc.shape.kind == ShapeKind::Box   ? &a
                    : b.desc.shape.kind == ShapeKind::Box ? &b
                                                          : nullptr;
  const Body* roundOne = box == &a ? &b : &a;
  if (box && round(*roundOne)) {
    float r = roundOne->radius;
    return SegmentBoxDist2(segA(*roundOne), segB(*roundOne), box->center, box->rotation,
                           box->half) < r * r;
  }
  auto* o0 = static_cast<btCollisionObject*>(pair->m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair->m_pProxy1->m_clientObject);
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1,
                              -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1,
                              -1);
  if (!pair->m_algorithm) {
    pair->m_algorithm = dispatcher_->findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair->m_algorithm) return false;
  }
  btManifoldArray manifolds;
  pair->m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
  btManifoldResult result(&w0, &w1);
  btDispatcherInfo info;
  pair->m_algorithm->processCollision(&w0, &w1, info, &result);
  manifolds.resize(0);
  pair->m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i)
    for (int j = 0; j < manifolds[i]->getNumContacts(); ++j)
      if (manifolds[i]->getContactPoint(j).getDistance() < 0) return true;
  return false;
}

void PhysicsWorld::UpdateContacts(std::vector<ContactEvent>& out) {
  broadphase_->calculateOverlappingPairs(dispatcher_.get());
  btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
  scratch_.clear();
  testedScratch_.clear();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    auto* a = static_cast<Body*>(
        static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
    auto* b = static_cast<Body*>(
        static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
    if (!a->desc.trigger && !b->desc.trigger) continue;
    if (!a->desc.heard && !b->desc.heard) continue;
    if (a->desc.rigidbody == 0 && b->desc.rigidbody == 0) continue;
    if (a->desc.rigidbody != 0 && a->desc.rigidbody == b->desc.rigidbody) continue;
    if (GetIgnoreLayerCollision(LayerOf(*a), LayerOf(*b))) continue;
    if (!a->bounds.Intersects(b->bounds)) continue;
    if (b->desc.order < a->desc.order) std::swap(a, b);
    // Neither moved since the last step: the answer is the one found then.
    Tested key{a->desc.order, b->desc.order, a->version, b->version, false};
    auto it = std::lower_bound(tested_.begin(), tested_.end(), key);
    bool touching;
    if (it != tested_.end() && it->orderA == key.orderA && it->orderB == key.orderB &&
        it->versionA == key.versionA && it->versionB == key.versionB) {
      touching = it->touching;
    } else {
      touching = Touching(*a, *b, &pair);
    }
    key.touching = touching;
    testedScratch_.push_back(key);
    if (!touching) continue;
    scratch_.push_back({a->desc.order, b->desc.order, IdOf(*a), IdOf(*b)});
  }
  std::sort(scratch_.begin(), scratch_.end());
  std::sort(testedScratch_.begin(), testedScratch_.end());
  tested_.swap(testedScratch_);
  // Exits: in the old set, not in the new one.
  std::size_t i = 0, j = 0;
  while (i < contacts_.size()) {
    if (j < scratch_.size() && scratch_[j] < contacts_[i]) {
      ++j;
    } else if (j < scratch_.size() && !(contacts_[i] < scratch_[j])) {
      ++i;
      ++j;
    } else {
      out.push_back({contacts_[i].a, contacts_[i].b, false});
      ++i;
    }
  }
  // Enters: in the new set, not in the old one.
  i = 0;
  j = 0;
  while (j < scratch_.size()) {
    if (i < contacts_.size() && contacts_[i] < scratch_[j]) {
      ++i;
    } else if (i < contacts_.size() && !(scratch_[j] < contacts_[i])) {
      ++i;
      ++j;
    } else {
      out.push_back({scratch_[j].a, scratch_[j].b, true});
      ++j;
    }
  }
  contacts_.swap(scratch_);
}

bool PhysicsWorld::InContact(BodyId a, BodyId b) const {
  const Body* ba = Get(a);
  const Body* bb = Get(b);
  if (!ba || !bb) return false;
  if (bb->desc.order < ba->desc.order) std::swap(ba, bb);
  Contact key{ba->desc.order, bb->desc.order, 0, 0};
  return std::binary_search(contacts_.begin(), contacts_.end(), key);
}

void PhysicsWorld::HashState(std::uint64_t& hash) const {
  auto mix = [&hash](std::uint64_t v) {
    hash ^= v + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  };
  mix(contacts_.size());
  for (auto& c : contacts_) {
    mix(c.orderA);
    mix(c.orderB);
  }
}

}  // namespace rts
