#pragma once
// Collider components and the rigid body marker. A collider is in the physics world while it is
// enabled and its object is active; its pose follows its object's transform (see physics.h for
// when the world reads it).
#include <cstdint>

#include "platform/object.h"
#include "platform/physics/physics_world.h"

namespace rts {

class PhysicsSystem;
class Rigidbody;

/// A member that starts fresh in every copy of its component (template instantiation).
template <class T>
struct Fresh {
  T value{};
  Fresh() = default;
  Fresh(const Fresh&) {}
  Fresh& operator=(const Fresh&) { return *this; }
};

/// An index into an engine table that starts at -1 (none) in every copy.
struct FreshIndex {
  int value = -1;
  FreshIndex() = default;
  FreshIndex(const FreshIndex&) {}
  FreshIndex& operator=(const FreshIndex&) { return *this; }
};

/// Base of every collider. Colliders report trigger contacts (OnTriggerEnter/OnTriggerExit on
/// the components of both objects) when at least one of the two is a trigger and at least one is
/// attached to a Rigidbody; two static colliders never report anything.
class Collider : public Component {
 public:
  /// Lets Ref<Collider> fields name any collider in content.
  static constexpr const char* kTypeName = "Collider";

  // --- Designer data -------------------------------------------------------------------------
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  /// Offset of the shape from the object's origin, in the object's local space.
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 center);

  void VisitFields(FieldVisitor& v) override;

  // --- Queries -------------------------------------------------------------------------------
  /// World-space bounds; empty at the object's position while the collider is not in the world.
  Bounds bounds() const;
  /// The enabled Rigidbody on this object or the nearest ancestor that has one, or null.
  Rigidbody* attachedRigidbody() const;
  /// The world body, 0 while the collider is not in the world.
  BodyId body() const { return body_.value; }

  void OnEnable() override;
  void OnDisable() override;
  void OnLayerChanged() override;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;
  /// The shape in local space, before the object's scale.
  virtual ShapeDesc Shape() const = 0;
  /// Derived classes call this after a shape field changed.
  void ShapeChanged();

 private:
  friend class PhysicsSystem;
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};

  // --- Run-time state (not copied) -------------------------------------------------------------
  Fresh<BodyId> body_;
  Fresh<std::uint64_t> order_;         ///< creation-order key, kept across disable and enable
  Fresh<std::uint32_t> listIndex_;     ///< slot in the system's collider list
  Fresh<std::uint64_t> rigidbodyKey_;  ///< as last told to the world
  Fresh<const GameObject*> parentSeen_;
  Fresh<std::uint64_t> poseStamp_;     ///< the transform's world stamp the pose was read at
  Fresh<PhysicsSystem*> system_;
};

class SphereCollider : public Collider {
  RTS_COMPONENT(SphereCollider)
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  void VisitFields(FieldVisitor& v) override;

 protected:
  ShapeDesc Shape() const override;

 private:
  float radius_ = 0.5f;  ///< metres [>= 0], scaled by the largest axis of the object's scale
};

class BoxCollider : public Collider {
  RTS_COMPONENT(BoxCollider)
 public:
  Vec3 size() const { return size_; }
  void SetSize(Vec3 size);
  void VisitFields(FieldVisitor& v) override;

 protected:
  ShapeDesc Shape() const override;

 private:
  Vec3 size_{1, 1, 1};  ///< metres, full size along local x, y, z [>= 0]
};

class CapsuleCollider : public Collider {
  RTS_COMPONENT(CapsuleCollider)
 public:
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetRadius(float r);
  void SetHeight(float h);
  void SetDirection(int axis);
  void VisitFields(FieldVisitor& v) override;

 protected:
  ShapeDesc Shape() const override;

 private:
  float radius_ = 0.5f;  ///< metres [>= 0]
  float height_ = 2;     ///< metres end to end, caps included [>= 2 × radius, else a sphere]
  int direction_ = 1;    ///< axis: 0 x, 1 y, 2 z
};

/// The height field of the Terrain on the same object.
class TerrainCollider : public Collider {
  RTS_COMPONENT(TerrainCollider)
 public:
  /// Re-reads the terrain's heights (after Terrain::SetHeights).
  void Refresh() { ShapeChanged(); }

 protected:
  ShapeDesc Shape() const override;
};

/// Marks a body that moves: its colliders (on this object and on children without a Rigidbody of
/// their own) report trigger contacts with static colliders too. There are no dynamics: the body
/// moves only as its transform is set, whatever isKinematic and useGravity say.
class Rigidbody : public Component {
  RTS_COMPONENT(Rigidbody)
 public:
  bool isKinematic = false;  ///< kept for designer data; every body behaves as kinematic
  bool useGravity = true;    ///< kept for designer data; nothing falls

  void VisitFields(FieldVisitor& v) override {
    v("isKinematic", isKinematic);
    v("useGravity", useGravity);
  }

  /// Kinematic moves: they set the transform, so the colliders follow at the next physics read.
  void MovePosition(Vec3 position) { transform().SetPosition(position); }
  void MoveRotation(Quat rotation) { transform().SetRotation(rotation); }
  Vec3 position() const { return transform().position(); }
  Quat rotation() const { return transform().rotation(); }

  void OnEnable() override;
  void OnDisable() override;

  /// Identity handed to the world (unique per body in its scene), 0 before first enable.
  std::uint64_t key() const { return key_.value; }

 private:
  friend class PhysicsSystem;
  Fresh<std::uint64_t> key_;
};

}  // namespace rts
