#pragma once
// Physics queries and trigger contacts for a scene.
//
// PhysicsSystem is the scene's physics service (added to the scene on first use). `Physics` is
// the static front that game code calls; it acts on the active scene.
//
// When the world reads transforms: collider poses are copied from their objects' transforms at
// every fixed step, at the first query of each frame, and at the first query after the engine
// systems' frame step (so LateUpdate and invocations see agents where navigation moved them).
// An object moved by code and queried again in the same step of the frame is seen at its old
// place until one of those, or a call to Physics::SyncTransforms().
//
// Trigger contacts: after each fixed step every contact that started gets OnTriggerEnter, every
// contact that ended OnTriggerExit, once each, on the components of both objects (and of the
// attached rigid body's object when that is another one), disabled components included, with the
// other collider as the argument; exits come before enters, each in creation order of the
// collider pair. A collider that is disabled, deactivated or destroyed ends its contacts at once:
// both sides hear OnTriggerExit during its OnDisable (an object being destroyed hears nothing
// more). Contacts between layers whose pair is ignored (IgnoreLayerCollision) are not reported;
// ray casts and overlaps ignore that matrix and use their own layer masks.
#include <limits>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "platform/scene.h"

namespace rts {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  ///< unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  Ref<Collider> collider;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;

  /// The hit collider's object, or null once it is gone.
  GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

class PhysicsSystem : public SceneSystem {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  explicit PhysicsSystem(Scene& scene);
  ~PhysicsSystem() override;

  /// The scene's physics system, added on first use.
  static PhysicsSystem& Of(Scene& scene);

  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance = kInfinity,
               LayerMask mask = LayerMask::DefaultRaycastLayers(),
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> RaycastAll(
      Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
      LayerMask mask = LayerMask::DefaultRaycastLayers(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Colliders meeting the sphere, in creation order. The pointers are valid during the call
  /// that asked; keep Refs beyond it.
  std::vector<Collider*> OverlapSphere(
      Vec3 center, float radius, LayerMask mask = LayerMask::All(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// As OverlapSphere, into a caller's buffer (cleared first); returns the count.
  int OverlapSphereNonAlloc(Vec3 center, float radius, std::vector<Collider*>& results,
                            LayerMask mask = LayerMask::All(),
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true) {
    world_.IgnoreLayerCollision(layer1, layer2, ignore);
  }
  bool GetIgnoreLayerCollision(int layer1, int layer2) const {
    return world_.GetIgnoreLayerCollision(layer1, layer2);
  }

  /// Copies every collider's pose from its transform now.
  void SyncTransforms();
  /// Transforms moved: the next query re-reads them.
  void MarkTransformsChanged() { synced_ = false; }

  /// Scene end: every collider leaves at once and the world is emptied in one go.
  void OnSceneUnload() override;
  void OnComponentAdded(Component& c) override;
  void OnHearingChanged(Component& c) override;

  PhysicsWorld& world() { return world_; }
  const PhysicsWorld& world() const { return world_; }

  void FixedStep(float dt) override;
  void Update(float) override { MarkTransformsChanged(); }
  void HashState(std::uint64_t& hash) const override;

 private:
  friend class Collider;
  friend class Rigidbody;

  struct Pending {
    Ref<Collider> a, b;
    std::uint64_t orderA, orderB;
    bool enter;
  };

  void Register(Collider& c);
  void Unregister(Collider& c);
  void Reshape(Collider& c);
  /// A rigid body on `o` came or went: the colliders on it and below it are attached anew.
  void RigidbodyChanged(GameObject& o) { rigidbodyChanges_.emplace_back(&o); }
  std::uint64_t RigidbodyKeyOf(const Collider& c);
  /// Whether a component on the collider's object or on its rigid body's object hears contacts.
  static bool HeardOf(const Collider& c);
  void SyncOne(Collider& c);
  /// Works out the collider's rigid body again, and whether it is heard.
  void Reattach(Collider& c);
  void SyncIfStale();
  QueryTriggerInteraction Resolve(QueryTriggerInteraction t) const;
  void Deliver(Collider& a, Collider& b, bool enter);
  void SendTo(Collider& self, Collider& other, bool enter);

  Scene& scene_;
  PhysicsWorld world_;
  std::vector<Collider*> colliders_;
  std::uint64_t nextOrder_ = 1;
  std::uint64_t nextRigidbodyKey_ = 1;
  bool synced_ = false;
  long syncedFrame_ = -1;
  /// Objects whose rigid body came or went since the last sync (RigidbodyChanged).
  std::vector<Ref<GameObject>> rigidbodyChanges_;
  /// Objects that gained (or lost) a component hearing contacts since the last sync: their
  /// colliders and their children's may be heard now (or no longer).
  std::vector<Ref<GameObject>> newHearers_;
  std::vector<ContactEvent> events_;
  std::vector<Pending> queue_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pendingEnters_;  ///< sorted
  std::vector<BodyId> overlapScratch_;
  std::vector<PhysicsHit> rayScratch_;  ///< RaycastAll's world hits, kept to spare an allocation
};

/// The physics of the active scene, as game code calls it. Without an active scene every query
/// finds nothing.
class Physics {
 public:
  static constexpr float kInfinity = PhysicsSystem::kInfinity;
  /// Whether queries with QueryTriggerInteraction::UseGlobal report trigger colliders.
  static inline bool queriesHitTriggers = true;

  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// One hit per collider, nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = kInfinity,
      LayerMask mask = LayerMask::DefaultRaycastLayers(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(
      Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
      LayerMask mask = LayerMask::DefaultRaycastLayers(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapSphere(
      Vec3 center, float radius, LayerMask mask = LayerMask::All(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  static void SyncTransforms();
};

}  // namespace rts
