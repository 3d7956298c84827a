/*
 * Keeps collider components and their bodies in the collision world in step. Enabling a collider
 * registers it with its scene's PhysicsSystem, which calls Shape() to build the body; disabling it
 * removes that body. In between, setters store the new value first and then push it, because a
 * reshape reads the fields back through Shape(). Rigidbodies own no body here: they hold a key and
 * report when they come or go.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics.h"
#include "platform/terrain.h"

namespace rts {

// --- Collider -----------------------------------------------------------------------------------

void Collider::VisitFields(FieldVisitor& v) {
  v("isTrigger", isTrigger_);
  v("center", center_);
}

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  // Without a body the flag is just stored, and Register copies it into the body on the next
  // enable.
  if (system_.value && body_.value) system_.value->world().SetTrigger(body_.value, trigger);
}

void Collider::SetCenter(Vec3 center) {
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // Both tests matter: Unregister zeroes body_ but leaves system_ set, so a disabled collider
  // still has a system.
  if (system_.value && body_.value) system_.value->Reshape(*this);
}

Bounds Collider::bounds() const {
  if (system_.value && body_.value) return system_.value->world().GetBounds(body_.value);
  return {transform().position(), Vec3(0)};
}

Rigidbody* Collider::attachedRigidbody() const {
  // The walk starts at the collider's own object and passes over disabled or destroyed bodies.
  // With a disabled Rigidbody on the child and an enabled one on its parent, the parent's is
  // returned.
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
        if (!rb->destroyed() && rb->enabled()) return rb;
  return nullptr;
}

void Collider::OnEnable() {
  if (Scene* s = scene()) PhysicsSystem::Of(*s).Register(*this);
}

void Collider::OnLayerChanged() {
  if (system_.value && body_.value)
    system_.value->world().SetLayer(body_.value, gameObject().layer());
}

void Collider::OnDisable() {
  if (system_.value) system_.value->Unregister(*this);
}

// --- Shapes --------------------------------------------------------------------------------------

void SphereCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v("radius", radius_, AtLeast(0));
}
void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}
ShapeDesc SphereCollider::Shape() const {
  ShapeDesc s;
  s.kind = ShapeKind::Sphere;
  s.center = center();
  s.radius = radius_;
  return s;
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v("size", size_, AtLeast(0));
}
void BoxCollider::SetSize(Vec3 size) {
  size_ = size;
  ShapeChanged();
}
ShapeDesc BoxCollider::Shape() const {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.center = center();
  s.size = size_;
  return s;
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v("radius", radius_, AtLeast(0));
  v("height", height_, AtLeast(0));
  v("direction", direction_, Between(0, 2));
}
void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  direction_ = axis;
  ShapeChanged();
}
ShapeDesc CapsuleCollider::Shape() const {
  ShapeDesc s;
  s.kind = ShapeKind::Capsule;
  s.center = center();
  s.radius = radius_;
  s.height = height_;
  s.direction = direction_;
  return s;
}

ShapeDesc TerrainCollider::Shape() const {
  ShapeDesc s;
  s.kind = ShapeKind::HeightField;
  // With no Terrain on the object, the height field keeps ShapeDesc's default samples.
  if (Terrain* t = GetComponent<Terrain>()) {
    const HeightField& f = t->heightField();
    s.samplesX = f.samplesX;
    s.samplesZ = f.samplesZ;
    s.cellSize = f.cellSize;
    s.heights = f.heights;
  }
  return s;
}

// --- Rigidbody -----------------------------------------------------------------------------------

void Rigidbody::OnEnable() {
  if (Scene* s = scene()) {
    PhysicsSystem& p = PhysicsSystem::Of(*s);
    // 0 means no key yet. A key is given once and survives disabling; RigidbodyKeyOf may already
    // have assigned it if a collider registered first.
    if (key_.value == 0) key_.value = p.nextRigidbodyKey_++;
    p.RigidbodyChanged(gameObject());
  }
}

void Rigidbody::OnDisable() {
  // GetSystem, unlike Of, doesn't create a PhysicsSystem just to report a removal.
  if (Scene* s = scene())
    if (auto* p = s->GetSystem<PhysicsSystem>()) p->RigidbodyChanged(gameObject());
}

}  // namespace rts
