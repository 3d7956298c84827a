#pragma once
// The scene owns every object and component of a match and runs them.
//
// Lifecycle contract
// ------------------
// Creation. `CreateObject`, `Instantiate` and `AddComponent` build the objects and components
//   first (copies of a template have all their references remapped before any hook runs). Then,
//   for each new object in tree order that is active in the hierarchy, and each of its components
//   in order: `Awake`, then `OnEnable` if the component is enabled. So an `Awake` may look up its
//   siblings and children (they exist) but must not assume they have awoken. Components of an
//   inactive object awake when the object first becomes active. Templates never run hooks.
// Enable/disable. `SetEnabled` and `SetActive` call `OnEnable`/`OnDisable` when a component's
//   enabled-and-active state changes; the pair always alternates.
// A frame, `Tick(dt)`, on the active scene only (a scene never activates itself; see Active):
//   1. Time: deltaTime = min(dt, maximumDeltaTime) * timeScale; time advances by it.
//   2. Start: every awoken, enabled, active component that has not started gets `Start`, in
//      creation order; components created by a `Start` are started in the same step.
//   3. Fixed steps: scaled time is accumulated; for each whole fixedDeltaTime due, `FixedUpdate`
//      on every enabled active started component, then each system's FixedStep (physics, which
//      delivers `OnTriggerEnter`/`OnTriggerExit` to the components of both objects).
//   4. `Update` on every enabled active started component, in creation order. A component created
//      during this step has its first `Update` next frame.
//   5. Each system's Update (navigation agents move here).
//   6. `LateUpdate`, like `Update`.
//   7. Invocations whose time has come, by due time then by order of scheduling. A call on an
//      object inactive in the hierarchy is skipped (a repeating one keeps its rhythm).
//   8. Destructions: every `Destroy` due by now, in request order, with those requested by
//      `OnDestroy` hooks on the way. A destroyed object's components get `OnDisable` (if enabled)
//      then `OnDestroy`, then its children the same way; then every Ref to them tests false.
//   9. A pending `LoadScene` is carried out (see scene_manager.h).
// `DestroyImmediate` does step 8 at once for one object or component; the iteration in progress
// skips it from then on. A second destroy of the same target is ignored.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/object.h"
#include "platform/time.h"

namespace rts {

/// An engine service stepped by the scene (physics, navigation).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void Update(float /*dt*/) {}
  /// A component joined the scene (attached to an object in it, or with a tree that did).
  virtual void OnComponentAdded(Component&) {}
  /// A component stopped hearing contacts (Component::StopHearingContacts).
  virtual void OnHearingChanged(Component&) {}
  /// A component is about to be destroyed or its object deactivated: drop what refers to it.
  virtual void OnComponentRemoved(Component&) {}
  /// The scene is ending: release everything at once, before its components hear OnDisable,
  /// so thousands of objects are not taken out one by one.
  virtual void OnSceneUnload() {}
  /// Adds this system's run-time state to the state hash.
  virtual void HashState(std::uint64_t& /*hash*/) const {}
};

class Scene {
 public:
  explicit Scene(std::string name = "Scene");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  /// True while the scene is being torn down: engine systems then stop calling game hooks.
  bool unloading() const { return unloading_; }

  /// The scene the free helpers (Instantiate, Destroy, FindObjectOfType) act on and the only one
  /// that may be stepped. A new scene is not active: the scene manager (or a test) makes it so.
  static Scene* Active() { return active_; }
  void MakeActive() { active_ = this; }

  // --- Creating ----------------------------------------------------------------------------
  GameObject& CreateObject(std::string name = "GameObject", GameObject* parent = nullptr);
  /// Deep copy of a template (or any object) at a world position and rotation.
  GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                          GameObject* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
  /// Copies several trees as one: references between them are remapped to the copies too.
  std::vector<GameObject*> InstantiateAll(std::span<GameObject* const> originals);

  // --- Destroying --------------------------------------------------------------------------
  void Destroy(GameObject& object, float delay = 0);
  void Destroy(Component& component, float delay = 0);
  void DestroyImmediate(GameObject& object);
  void DestroyImmediate(Component& component);
  /// The object and its subtree move to the next scene on LoadScene.
  void DontDestroyOnLoad(GameObject& object);

  // --- Finding -----------------------------------------------------------------------------
  // Both look only at the per-type lists whose type is a T (see TypeBucket), not at every
  // component, and give what a walk over all components in creation order would.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    Component* first = nullptr;
    for (std::uint32_t b : BucketsOf(typeid(T), &IsA<T>))
      for (Component* c : types_[b].list)
        if (Listed(c, includeInactive)) {
          if (!first || c->sceneSlot_ < first->sceneSlot_) first = c;
          break;
        }
    return first ? dynamic_cast<T*>(first) : nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    const std::vector<std::uint32_t>& buckets = BucketsOf(typeid(T), &IsA<T>);
    if (buckets.size() == 1) {
      // One concrete type: its list is in creation order already.
      for (Component* c : types_[buckets[0]].list)
        if (Listed(c, includeInactive)) out.push_back(dynamic_cast<T*>(c));
      return out;
    }
    std::vector<Component*> found;
    for (std::uint32_t b : buckets)
      for (Component* c : types_[b].list)
        if (Listed(c, includeInactive)) found.push_back(c);
    std::sort(found.begin(), found.end(),
              [](const Component* a, const Component* b) { return a->sceneSlot_ < b->sceneSlot_; });
    out.reserve(found.size());
    for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
    return out;
  }
  /// First active object with that name, in creation order; with '/', a path from a root.
  GameObject* Find(std::string_view nameOrPath) const;
  /// Root objects in creation order.
  std::vector<GameObject*> roots() const;
  /// Every live object, in creation order.
  std::vector<GameObject*> objects() const;
  std::size_t objectCount() const { return liveObjects_; }

  // --- Running -----------------------------------------------------------------------------
  void Tick(float dt);
  /// Runs frames of `dt` until `seconds` of unscaled time have passed.
  void Run(float seconds, float dt);

  // --- Systems -----------------------------------------------------------------------------
  /// May be called from any hook, also while the systems are being stepped.
  template <class T>
  T& AddSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systems_.push_back(std::move(system));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // --- Invocations (Component::Invoke forwards here) ----------------------------------------
  void ScheduleInvoke(Component& target, std::string_view name, float delay, float rate);
  void CancelInvoke(const Component& target, std::string_view name);  ///< empty name: all
  bool IsInvoking(const Component& target, std::string_view name) const;

  /// A hash of the whole simulation state: every live object's transform, active flag and every
  /// component's fields and state, in creation order, plus the systems and the random stream.
  std::uint64_t StateHash() const;

  /// Objects marked to survive a scene change, detached from this scene (SceneManager uses it).
  std::vector<std::unique_ptr<GameObject>> TakeSurvivors();
  /// Adopts objects from another scene as roots, keeping their ids' order of creation.
  void Adopt(std::vector<std::unique_ptr<GameObject>> roots);

 private:
  friend class GameObject;
  friend class Component;

  struct Invocation {
    Ref<Component> target;
    std::string name;
    void (*call)(Component&);
    double due;
    float rate;  ///< <= 0: once
    std::uint64_t seq;
  };
  struct PendingDestroy {
    RefBase target;
    double due;
  };

  void Register(GameObject& object);
  void Register(Component& component);
  /// Awake/OnEnable pass over a freshly built or activated subtree.
  void Activate(GameObject& object);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  void StartPending();
  void RunInvocations();
  void RunDestructions();
  void DestroyNow(GameObject& object);
  void DestroyNow(Component& component);
  void Teardown(GameObject& object);
  void Compact();
  void Adopt(GameObject& object);
  std::unique_ptr<GameObject> TakeRoot(GameObject& object);
  void Bury(std::unique_ptr<GameObject> object);

  static inline Scene* active_ = nullptr;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<GameObject*> objects_;     ///< creation order, null where destroyed
  std::vector<Component*> components_;   ///< creation order, null where destroyed
  /// The components with an Update, a LateUpdate and a FixedUpdate of their own, each in
  /// creation order, null where destroyed: most components have none of the three.
  std::vector<Component*> hooked_[3];
  void Unlist(Component& c);  ///< takes it out of components_, hooked_ and its type's list

  /// The components of one concrete type, in creation order, null where destroyed: the finds
  /// would otherwise test every component of the scene (a crowd has hundreds of thousands) to
  /// return a few. Lists are made when a type first joins and never removed, so their indices
  /// hold; the order of the lists themselves decides nothing (finds merge by creation order).
  struct TypeBucket {
    std::type_index type;
    std::vector<Component*> list;
  };
  std::vector<TypeBucket> types_;
  std::map<std::type_index, std::uint32_t> bucketOf_;  ///< looked up, never iterated
  /// For each type asked for: the lists of its subtypes, and how many of types_ have been
  /// looked at (a list with no live component is looked at again later: it cannot be tested).
  struct Query {
    std::vector<std::uint32_t> buckets;
    std::vector<std::uint32_t> untested;
    std::uint32_t seen = 0;
  };
  mutable std::map<std::type_index, Query> queries_;
  template <class T>
  static bool IsA(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
  }
  static bool Listed(const Component* c, bool includeInactive) {
    return c && !c->destroyed_ && (includeInactive || c->gameObject().activeInHierarchy());
  }
  /// The lists whose type is the asked one or derives from it.
  const std::vector<std::uint32_t>& BucketsOf(std::type_index asked,
                                              bool (*isA)(const Component&)) const;
  std::size_t liveObjects_ = 0;
  bool needsCompact_ = false;
  bool startPending_ = false;
  std::uint64_t nextInstanceId_ = 1;
  std::uint64_t nextInvokeSeq_ = 0;
  double fixedAccumulator_ = 0;
  std::vector<Invocation> invocations_;
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  /// Objects and components destroyed while hooks may still be on the stack; freed at frame end.
  bool unloading_ = false;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
};

// Free helpers on the active scene, for game code that reads like the designers think.
GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        GameObject* parent = nullptr);
void Destroy(GameObject& object, float delay = 0);
void Destroy(Component& component, float delay = 0);

}  // namespace rts
