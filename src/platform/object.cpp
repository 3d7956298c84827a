/*
 * Works out world poses along the parent chain and keeps a tree of objects and their components in
 * step with the scene they live in. Each change of a local value or parent gives the transform a
 * new stamp, by which a kept matrix is known to be current. Enabling, activating, attaching and
 * re-parenting all lead to the scene's ActivateComponent and DeactivateComponent, which are
 * skipped for trees outside a scene. Parents own their children and the scene owns the roots, so
 * re-parenting hands over a unique_ptr.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/scene.h"

namespace rts {

const std::string& TemplateName(const GameObject* object) { return object->name(); }

// --- Transform ----------------------------------------------------------------------------------

GameObject* Transform::parent() const { return owner_->parent(); }

std::uint64_t Transform::worldStamp() const {
  // Stamps only rise, so the newest change anywhere up the chain tells every change apart.
  std::uint64_t s = changed_;
  for (const GameObject* p = owner_->parent(); p; p = p->parent())
    s = std::max(s, p->transform().changed_);
  return s;
}

Mat4 Transform::localToWorld() const {
  const std::uint64_t stamp = worldStamp();
  // Stamps start at 1 and matrixAt_ at 0, so the first call always computes.
  if (matrixAt_ == stamp) return matrix_;
  Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1), localScale_);
  if (GameObject* p = owner_->parent()) local = p->transform().localToWorld() * local;
  matrix_ = local;
  matrixAt_ = stamp;
  return matrix_;
}

Vec3 Transform::position() const {
  if (GameObject* p = owner_->parent()) return p->transform().TransformPoint(localPosition_);
  return localPosition_;
}

Quat Transform::rotation() const {
  if (GameObject* p = owner_->parent()) return p->transform().rotation() * localRotation_;
  return localRotation_;
}

// Multiplies axis by axis and ignores rotations between the levels: parent (2, 1, 1) and child (1,
// 3, 1) give (2, 3, 1). Under a turned child of an unevenly scaled parent this is only an
// approximation.
Vec3 Transform::lossyScale() const {
  if (GameObject* p = owner_->parent()) return p->transform().lossyScale() * localScale_;
  return localScale_;
}

void Transform::SetPosition(Vec3 p) {
  if (GameObject* parent = owner_->parent())
    localPosition_ = parent->transform().InverseTransformPoint(p);
  else
    localPosition_ = p;
  Touch();
}

void Transform::SetRotation(Quat q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  if (GameObject* parent = owner_->parent())
    localRotation_ = glm::inverse(parent->transform().rotation()) * q;
  else
    localRotation_ = q;
  Touch();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(localToWorld() * Vec4(local, 1));
}

// Needs a matrix that can be inverted, so no axis in the chain may have scale 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1));
}

void Transform::LookAt(Vec3 worldPoint, Vec3 up) {
  SetRotation(LookRotation(worldPoint - position(), up));
}

void Transform::Rotate(Vec3 eulerDegrees) {
  // Multiplied on the right, so the turn is about the object's own axes, not the parent's.
  localRotation_ = localRotation_ * EulerDegrees(eulerDegrees);
  Touch();
}

// --- Component ----------------------------------------------------------------------------------

Component::~Component() { HandleTable::Release(handle_); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !destroyed_;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Scene* s = scene();
  // On an inactive object only the flag changes; the scene hears of the component when the object
  // becomes active.
  if (!s || destroyed_ || !object_->activeInHierarchy()) return;
  if (enabled)
    s->ActivateComponent(*this);
  else
    s->DeactivateComponent(*this);
}

void Component::StopHearingContacts() {
  if (contactsMuted_) return;
  contactsMuted_ = true;
  if (Scene* s = scene())
    for (std::size_t i = 0; i < s->systems_.size(); ++i) s->systems_[i]->OnHearingChanged(*this);
}

void Component::Invoke(std::string_view name, float delay) {
  if (Scene* s = scene()) s->ScheduleInvoke(*this, name, delay, 0);
}
void Component::InvokeRepeating(std::string_view name, float delay, float rate) {
  // ScheduleInvoke gets rate 0 from Invoke for a single call, so a repeating one cannot use it.
  if (rate <= 0) {
    Log::Errorf("InvokeRepeating of '{}' on {} needs a rate above 0", name, TypeName());
    return;
  }
  if (Scene* s = scene()) s->ScheduleInvoke(*this, name, delay, rate);
}
void Component::CancelInvoke(std::string_view name) {
  if (Scene* s = scene()) s->CancelInvoke(*this, name);
}
void Component::CancelInvoke() {
  if (Scene* s = scene()) s->CancelInvoke(*this, {});
}
bool Component::IsInvoking(std::string_view name) const {
  Scene* s = scene();
  return s && s->IsInvoking(*this, name);
}
bool Component::IsInvoking() const {
  Scene* s = scene();
  return s && s->IsInvoking(*this, {});
}

// --- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {
  handle_ = HandleTable::Allocate(this, true);
}

GameObject::~GameObject() {
  // Children and components go first so that their handles die with ours.
  children_.clear();
  components_.clear();
  HandleTable::Release(handle_);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Owner and handle are set before the scene sees the component, since registering and activation
  // may already ask for them. On an inactive object it is registered but not activated.
  c.object_ = this;
  c.handle_ = HandleTable::Allocate(&c, false);
  components_.push_back(std::move(component));
  if (scene_) {
    scene_->Register(c);
    if (activeInHierarchy_) scene_->ActivateComponent(c);
  }
  return c;
}

void GameObject::SetLayer(int layer) {
  // Layers wrap into 0..31: 33 becomes 1. The comparison uses the wrapped value, so setting 33 on
  // layer 1 calls no hooks.
  if (layer_ == (layer & 31)) return;
  layer_ = layer & 31;
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (!components_[i]->destroyed_) components_[i]->OnLayerChanged();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  // A root counts as having an active parent.
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // Children depend on this object only through this flag, so if it is unchanged the whole subtree
  // is too.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (scene_ && !destroyed_) {
    for (auto& c : components_) {
      if (c->destroyed_) continue;
      if (now)
        scene_->ActivateComponent(*c);
      else
        scene_->DeactivateComponent(*c);
    }
  }
  for (auto& child : children_) child->UpdateActiveInHierarchy(now);
}

void GameObject::UpdateActiveInHierarchyFlags(bool parentActive) {
  // No early return here: the flags of a fresh subtree may not fit its new parent, so every one is
  // worked out again.
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& child : children_) child->UpdateActiveInHierarchyFlags(activeInHierarchy_);
}

void GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  child->transform_.Touch();
  children_.push_back(std::move(child));
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
  // Trees outside a scene (templates) belong to whoever built them; they are assembled with
  // AdoptChild, never re-parented.
  if (!scene_ || destroyed_) return;
  // Moving an object under itself or its own descendant would make a ring that owns itself.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
  if (parent && parent->scene_ != scene_) return;
  // Read while the old parent still applies.
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  // Holds the object between the two owners; erasing the list entry without it would destroy this
  // object in the middle of the call.
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == this) {
        self = std::move(*it);
        siblings.erase(it);
        break;
      }
  } else {
    self = scene_->TakeRoot(*this);
  }
  parent_ = parent;
  // With own stamp 5, leaving a parent at 9 for one at 7 would lower the world stamp, perhaps to
  // one seen before. A fresh stamp is above them all.
  transform_.Touch();
  if (parent)
    parent->children_.push_back(std::move(self));
  else
    scene_->roots_.push_back(std::move(self));
  // The local scale is kept, so the world scale may still change with the new parent.
  if (keepWorldPose) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
  }
  // Comes last, so hooks that run here find the new parent and the final pose.
  UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

GameObject* GameObject::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (auto& child : children_) {
    if (child->destroyed_ || child->name_ != head) continue;
    if (slash == std::string_view::npos) return child.get();
    // When the rest of the path is not found here, the search goes on with the next child of the
    // same name.
    if (GameObject* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

GameObject& GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

// Starts at the parent, so an object is not its own child; SetParent tests that case separately.
bool GameObject::IsChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

}  // namespace rts
