#pragma once
// Scene objects and their components. See scene.h for who calls which hook when.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/asset.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace rts {

class Scene;
class GameObject;
class Component;

/// A generation-checked weak handle to a GameObject or a component. Tests false once the target
/// is destroyed; never dangles. Resolve it inside one call and do not keep the raw pointer.
template <class T>
class Ref : public RefBase {
 public:
  constexpr Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: implicit on purpose
  Ref(T* target);         // NOLINT: implicit on purpose
  Ref(T& target) : Ref(&target) {}  // NOLINT
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) {  // NOLINT: upcasts are free
    index_ = other.index();
    generation_ = other.generation();
  }

  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return Alive(); }
  bool operator==(const Ref& o) const { return RefBase::operator==(o); }
  bool operator==(const T* p) const { return get() == p; }

  /// A Ref<U> to the same target when it is a U, else an empty Ref.
  template <class U>
  Ref<U> As() const;

  static const RefType& Type();
};

/// Position, rotation and scale relative to the parent; world getters and setters.
class Transform {
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
  }
  void SetLocalRotation(Quat q) {
    localRotation_ = q;
    Touch();
  }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
  }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
  }
  Mat4 localToWorld() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  void LookAt(Vec3 worldPoint, Vec3 up = kUp);
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(Vec3 eulerDegrees);

  GameObject& gameObject() const { return *owner_; }
  GameObject* parent() const;

  /// Changes whenever this transform, an ancestor's or the chain of parents changes, and only
  /// then: an equal stamp means the world pose is the one seen before (physics re-reads only the
  /// colliders that moved).
  std::uint64_t worldStamp() const;

 private:
  friend class GameObject;
  explicit Transform(GameObject* owner) : owner_(owner) { Touch(); }
  /// A local value or the parent changed: a stamp no transform has had.
  void Touch() { changed_ = ++changeClock_; }

  static inline std::uint64_t changeClock_ = 0;
  GameObject* owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  std::uint64_t changed_ = 0;
  // localToWorld is asked for many times a frame (every child's world position builds its
  // parent's); it is kept with the world stamp it was made at. The same formula on the same
  // values, so a kept matrix is the one a fresh computation gives.
  mutable std::uint64_t matrixAt_ = 0;
  mutable Mat4 matrix_{1};
};

/// Base of every component. Override the hooks you need; the scene calls them in the order its
/// header documents. Components are copied by their copy constructor when a template is
/// instantiated, so keep members copyable or write Clone yourself.
class Component {
 public:
  Component() = default;
  virtual ~Component();
  /// Copies designer data and state; identity (object, handle, lifecycle flags) starts fresh.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;

  virtual const char* TypeName() const = 0;
  virtual std::unique_ptr<Component> Clone() const = 0;
  /// Designer-set fields (content, copies, dumps).
  virtual void VisitFields(FieldVisitor&) {}
  /// Run-time state that the state hash and dumps cover. Refs here are remapped on copies too.
  virtual void VisitState(FieldVisitor&) {}
  /// Cross-field checks of designer data, run by the content loader once the tree's object
  /// references are resolved.
  virtual void CheckContent(std::vector<ContentProblem>&) const {}

  // --- Hooks -------------------------------------------------------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Component& /*otherCollider*/) {}
  virtual void OnTriggerExit(Component& /*otherCollider*/) {}
  /// Whether this type overrides a trigger hook: the physics world only looks for contacts that
  /// someone hears, in a crowd a small part of the colliders that overlap. RTS_COMPONENT says.
  virtual bool HearsContacts() const { return false; }
  /// Whether it hears them now: a component of such a type may say that it needs no more
  /// (StopHearingContacts), and the world then stops looking for the pairs only it would hear.
  /// Contacts found for another's sake still reach it, as they reach every component.
  bool HearsContactsNow() const { return HearsContacts() && !contactsMuted_; }
  /// For good: the trigger hooks of this component have nothing left to do.
  void StopHearingContacts();
  /// Which of Update, LateUpdate and FixedUpdate this type overrides (Hooks bits): the scene
  /// calls each hook only on the components that have it. Declared by RTS_COMPONENT.
  enum Hooks : std::uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };
  virtual std::uint8_t FrameHooks() const { return kUpdate | kLateUpdate | kFixedUpdate; }
  /// The object's layer changed (colliders tell the physics world).
  virtual void OnLayerChanged() {}

  /// Named operations for Invoke and InvokeRepeating (see RTS_INVOKABLES).
  struct Invokable {
    std::string_view name;
    void (*call)(Component&);
  };
  virtual std::span<const Invokable> Invokables() const { return {}; }

  // --- Identity ----------------------------------------------------------------------------
  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Scene* scene() const;
  std::uint32_t handle() const { return handle_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  /// Its Start has run (it has had its first frame).
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // --- Invocations -------------------------------------------------------------------------
  /// Calls the named operation after `delay` seconds of scaled time.
  void Invoke(std::string_view name, float delay);
  /// Calls it after `delay`, then every `rate` seconds until cancelled.
  void InvokeRepeating(std::string_view name, float delay, float rate);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  std::uint32_t handle_ = 0;
  std::uint32_t sceneSlot_ = UINT32_MAX;  ///< index in the scene's creation-order list
  std::uint32_t hookSlot_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};  ///< in each hook's list
  std::uint32_t typeBucket_ = UINT32_MAX;  ///< which of the scene's per-type lists holds it
  std::uint32_t typeSlot_ = UINT32_MAX;    ///< and where in it
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  ///< OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  // FrameTiming's group of this component, worked out once per timing run (epoch).
  friend class FrameTiming;
  mutable std::uint8_t timingEpoch_ = 0;
  mutable std::uint8_t timingGroup_ = 0;
  bool contactsMuted_ = false;
};

/// Declares a concrete component: its type name, its copy, whether it hears contacts and which
/// frame hooks it has. Every concrete component type needs it, a subclass of another too.
#define RTS_COMPONENT(T)                                                          \
 public:                                                                          \
  static constexpr const char* kTypeName = #T;                                    \
  const char* TypeName() const override { return kTypeName; }                     \
  std::unique_ptr<::rts::Component> Clone() const override {                      \
    return std::make_unique<T>(*this);                                            \
  }                                                                               \
  /* A hook T does not override names Component's own; inside T its protected   \
     hooks are reachable too. */                                                  \
  bool HearsContacts() const override {                                           \
    using Hook = void (::rts::Component::*)(::rts::Component&);                   \
    return !std::is_same_v<decltype(&T::OnTriggerEnter), Hook> ||                 \
           !std::is_same_v<decltype(&T::OnTriggerExit), Hook>;                    \
  }                                                                               \
  std::uint8_t FrameHooks() const override {                                      \
    using Hook = void (::rts::Component::*)();                                    \
    return (std::is_same_v<decltype(&T::Update), Hook> ? 0 : kUpdate) |           \
           (std::is_same_v<decltype(&T::LateUpdate), Hook> ? 0 : kLateUpdate) |   \
           (std::is_same_v<decltype(&T::FixedUpdate), Hook> ? 0 : kFixedUpdate);  \
  }

/// Lists invokable operations: RTS_INVOKABLES(FactionEntity, "SelectionFlash", &FactionEntity::SelectionFlash)
/// Up to four name/method pairs; a derived class's list replaces its base's, so repeat the base's.
#define RTS_INVOKABLE_ENTRY(T, N, M) \
  ::rts::Component::Invokable { N, [](::rts::Component& c) { (static_cast<T&>(c).*M)(); } }
#define RTS_INVOKABLES(T, ...)                                                    \
  std::span<const ::rts::Component::Invokable> Invokables() const override {      \
    static const ::rts::Component::Invokable table[] = {__VA_ARGS__};             \
    return table;                                                                 \
  }

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int layer() const { return layer_; }
  void SetLayer(int layer);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  /// Creation number within its scene (0 for templates): stable across equal runs.
  std::uint64_t instanceId() const { return instanceId_; }
  std::uint32_t handle() const { return handle_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  /// Destruction has been carried out or is under way.
  bool destroyed() const { return destroyed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* GetChild(std::size_t i) const { return children_[i].get(); }
  /// Moves this object under `parent` (null: to the scene root). Keeps the world pose by default.
  void SetParent(GameObject* parent, bool keepWorldPose = true);
  /// A descendant by slash-separated path of names ("Model/Turret"); first match wins.
  GameObject* Find(std::string_view path) const;
  GameObject& root();
  const GameObject& root() const { return const_cast<GameObject*>(this)->root(); }
  /// Takes ownership of a tree that is not in any scene yet (loaders and copiers).
  void AdoptChild(std::unique_ptr<GameObject> child);
  bool IsChildOf(const GameObject& ancestor) const;

  Scene* scene() const { return scene_; }
  bool isTemplate() const { return scene_ == nullptr; }

  // --- Components ---------------------------------------------------------------------------
  template <class T, class... A>
  T& AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  /// Adds an already built component (content loading, copies).
  Component& Attach(std::unique_ptr<Component> component);
  std::span<const std::unique_ptr<Component>> components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// Depth first, this object first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  friend class ContentLoader;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }
  void UpdateActiveInHierarchy(bool parentActive);
  /// Sets the flags of a subtree that is not yet live, without hooks.
  void UpdateActiveInHierarchyFlags(bool parentActive);

  std::string name_;
  std::string tag_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool surviveLoad_ = false;
  std::uint64_t instanceId_ = 0;
  std::uint32_t handle_ = 0;
  std::uint32_t sceneSlot_ = UINT32_MAX;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

/// A deep copy of a tree that belongs to no scene (template building). References inside the
/// tree point to the copies.
std::unique_ptr<GameObject> CopyTree(const GameObject& original);
/// Copies several trees as one: references between any of them point to the copies.
std::vector<std::unique_ptr<GameObject>> CopyTrees(std::span<const GameObject* const> originals);

// --- Inline definitions --------------------------------------------------------------------

inline Transform& Component::transform() const { return object_->transform(); }
inline Scene* Component::scene() const { return object_ ? object_->scene() : nullptr; }
template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return object_->GetComponentInParent<T>();
}

template <class T>
Ref<T>::Ref(T* target) {
  if (!target) return;
  index_ = target->handle();
  generation_ = HandleTable::Generation(index_);
}

template <class T>
T* Ref<T>::get() const {
  if (!Alive()) return nullptr;
  void* p = HandleTable::Slot(index_).target;
  if constexpr (std::is_same_v<T, GameObject>) {
    return static_cast<GameObject*>(p);
  } else {
    // Refs are only ever made from a T (or via As<T>), so the stored Component is a T.
    return static_cast<T*>(static_cast<Component*>(p));
  }
}

template <class T>
template <class U>
Ref<U> Ref<T>::As() const {
  if constexpr (std::is_same_v<U, GameObject>) {
    return Ref<GameObject>(Object());
  } else {
    return Ref<U>(dynamic_cast<U*>(AnyComponent()));
  }
}

template <class T>
const RefType& Ref<T>::Type() {
  if constexpr (std::is_same_v<T, GameObject>) {
    static const RefType type{"GameObject", true, nullptr, nullptr};
    return type;
  } else {
    static const RefType type{
        T::kTypeName, false,
        [](GameObject& o) -> Component* { return o.GetComponent<T>(); },
        [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }};
    return type;
  }
}

}  // namespace rts
