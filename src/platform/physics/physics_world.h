#pragma once
// A collision world on Bullet's broadphase and narrowphase, with no dynamics: bodies are placed
// by their owners, the world answers queries and reports trigger contacts. It knows nothing of
// scene objects; the Collider components (collider.h) and PhysicsSystem (physics.h) bind it to
// the scene. Long notes are at the top of physics_world.cpp.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/physics/layers.h"

class btCollisionWorld;
class btCollisionObject;
class btCollisionShape;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;

namespace rts {

/// An axis-aligned box in world space.
struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 extents{0, 0, 0};  ///< half the size

  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.f; }
  bool Contains(Vec3 p) const;
  bool Intersects(const Bounds& o) const;
  static Bounds FromMinMax(Vec3 min, Vec3 max);
};

enum class ShapeKind : std::uint8_t { Sphere, Box, Capsule, HeightField };

/// A body's shape in its object's local space (before the object's scale).
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Sphere;
  Vec3 center{0, 0, 0};  ///< offset from the object's origin, scaled with it
  float radius = 0.5f;   ///< sphere and capsule
  Vec3 size{1, 1, 1};    ///< box, full size
  float height = 2;      ///< capsule, end to end, caps included
  int direction = 1;     ///< capsule axis: 0 x, 1 y, 2 z

  // Height field: samplesX × samplesZ heights, row by row along +z, x fastest, relative to the
  // body's position, which is the field's (min x, min z) corner. Never scaled or rotated.
  int samplesX = 0;
  int samplesZ = 0;
  Vec2 cellSize{1, 1};
  std::vector<float> heights;
};

enum class QueryTriggerInteraction : std::uint8_t {
  UseGlobal,  ///< as Physics::queriesHitTriggers says (the world itself treats it as Collide)
  Ignore,
  Collide,
};

/// A body handle: slot in the low 20 bits, generation above, so a stale handle never resolves.
using BodyId = std::uint32_t;

struct BodyDesc {
  ShapeDesc shape;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  int layer = 0;
  bool trigger = false;
  /// Someone hears this body's contacts. A pair where neither side is heard is never looked at.
  bool heard = true;
  /// Identity of the rigid body the collider is attached to, 0 for none (a static collider).
  /// Contacts need a rigid body on at least one side; colliders of one rigid body never touch.
  std::uint64_t rigidbody = 0;
  /// Creation-order key: query results and contact events are sorted by it. 0: next in line.
  std::uint64_t order = 0;
  void* user = nullptr;
};

struct PhysicsHit {
  BodyId body = 0;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
};

/// A trigger contact that started or ended.
struct ContactEvent {
  BodyId a = 0;  ///< the body with the smaller order key
  BodyId b = 0;
  bool enter = true;
};

class PhysicsWorld {
 public:
  /// Rays are cut to this length (metres); "infinite" rays use it.
  static constexpr float kMaxRayDistance = 100000.f;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  BodyId Add(const BodyDesc& desc);
  /// Removes the body. Its ongoing contacts end: their exit events are appended to `ended`.
  void Remove(BodyId id, std::vector<ContactEvent>* ended = nullptr);
  bool Valid(BodyId id) const;

  void SetPose(BodyId id, Vec3 position, Quat rotation, Vec3 scale);
  void SetShape(BodyId id, const ShapeDesc& shape);
  void SetTrigger(BodyId id, bool trigger);
  void SetLayer(BodyId id, int layer);
  void SetRigidbody(BodyId id, std::uint64_t rigidbody);
  void SetHeard(BodyId id, bool heard);

  int Layer(BodyId id) const;
  bool IsTrigger(BodyId id) const;
  void* User(BodyId id) const;
  std::uint64_t Order(BodyId id) const;
  /// World-space bounds of the body's shape.
  Bounds GetBounds(BodyId id) const;
  std::size_t bodyCount() const { return liveBodies_; }
  /// Removes every body at once (scene end). Removing them one by one costs each a pass over
  /// the contacts and Bullet's pair cache: quadratic when thousands stand on one spot.
  void Clear();

  // --- Queries ------------------------------------------------------------------------------
  /// The nearest body the ray enters within maxDistance. A ray that starts inside a body does
  /// not hit it. Equal distances go to the body with the smaller order key.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
               QueryTriggerInteraction triggers, PhysicsHit* hit) const;
  /// One hit per body the ray enters, nearest first (ties by order key).
  void RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                  QueryTriggerInteraction triggers, std::vector<PhysicsHit>& out) const;
  /// Bodies whose shape meets the sphere, in order-key order. Appends to `out`.
  void OverlapSphere(Vec3 center, float radius, LayerMask mask, QueryTriggerInteraction triggers,
                     std::vector<BodyId>& out) const;

  // --- Layer pairs and contacts ---------------------------------------------------------------
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;

  /// Finds the trigger contacts of the current poses and appends what changed since the last
  /// call: exits first, then enters, each in order-key order of (a, b).
  void UpdateContacts(std::vector<ContactEvent>& out);
  /// Whether a and b are in contact as of the last UpdateContacts.
  bool InContact(BodyId a, BodyId b) const;
  std::size_t contactCount() const { return contacts_.size(); }
  /// Mixes the contact set into a hash (the poses come from the scene's own transforms).
  void HashState(std::uint64_t& hash) const;

 private:
  struct Body;
  struct Contact {
    std::uint64_t orderA, orderB;
    BodyId a, b;
    bool operator<(const Contact& o) const {
      return orderA != o.orderA ? orderA < o.orderA : orderB < o.orderB;
    }
  };

  Body* Get(BodyId id);
  const Body* Get(BodyId id) const;
  BodyId IdOf(const Body& b) const;
  int LayerOf(const Body& b) const;
  bool Accepts(const Body& b, LayerMask mask, QueryTriggerInteraction triggers) const;
  void Rebuild(Body& b);  ///< derived geometry, Bullet shape and AABB from desc and pose
  void Insert(Body& b);
  void Submit(Body& b);
  void Detach(Body& b);
  bool Touching(Body& a, Body& b, void* pair);
  bool RayBody(const Body& b, Vec3 origin, Vec3 dir, float maxDistance, PhysicsHit& hit) const;
  bool SphereBody(const Body& b, Vec3 center, float radius) const;

  struct PairFilter;
  std::unique_ptr<PairFilter> filter_;  ///< first, so it outlives the pair cache that calls it
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btCollisionWorld> world_;

  std::vector<std::unique_ptr<Body>> bodies_;  ///< by slot
  std::vector<std::uint32_t> freeSlots_;
  std::size_t liveBodies_ = 0;
  std::uint64_t nextOrder_ = 1;
  /// Bodies in the broadphase by layer, and the height fields among them in order of insertion:
  /// a ray whose mask holds nothing but height fields (the ground under a unit, asked by every
  /// moving unit every step) tests them directly instead of walking the tree through a crowd.
  std::uint32_t layerBodies_[32] = {};
  std::vector<Body*> fields_;
  bool OnlyFields(LayerMask mask) const;
  std::uint32_t ignore_[32] = {};  ///< bit j of ignore_[i]: layers i and j do not touch
  std::vector<Contact> contacts_;  ///< sorted
  std::vector<Contact> scratch_;
  /// Narrowphase answers of the last step, by pair, with the geometry versions they hold for.
  struct Tested {
    std::uint64_t orderA, orderB;
    std::uint32_t versionA, versionB;
    bool touching;
    bool operator<(const Tested& o) const {
      return orderA != o.orderA ? orderA < o.orderA : orderB < o.orderB;
    }
  };
  std::vector<Tested> tested_, testedScratch_;
};

}  // namespace rts
