/*
 * Runs a scene from registration to teardown. Objects own their components and children, while the
 * scene keeps flat lists of raw pointers to them by creation, frame hook and concrete type. Tick
 * drives the frame: pending Starts, fixed steps, Update, systems, LateUpdate, due invocations,
 * queued destructions, then compaction. Removal during a frame only leaves null entries and moves
 * the memory to a graveyard, so index loops and hooks still running stay valid until Compact.
 * Copies are cloned as whole trees, have their internal references moved, and are registered
 * before any Awake runs. StateHash folds the objects, systems and random stream into one number
 * for comparing runs.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/frame_timing.h"
#include "platform/log.h"
#include "platform/random.h"

namespace rts {
namespace {

// Fixed steps fall due when the accumulator is within this of a whole step, so that 50 frames of
// 0.02 s give exactly 50 steps despite rounding.
constexpr double kStepEpsilon = 1e-7;

/// Walks a component's tables and moves every Ref that points into the copied trees to the copy.
class RefRemapper final : public FieldVisitor {
 public:
  explicit RefRemapper(const std::unordered_map<std::uint32_t, std::uint32_t>& map) : map_(map) {}
  void Leaf(std::string_view, bool&) override {}
  void Leaf(std::string_view, int&) override {}
  void Leaf(std::string_view, std::uint32_t&) override {}
  void Leaf(std::string_view, std::int64_t&) override {}
  void Leaf(std::string_view, float&) override {}
  void Leaf(std::string_view, double&) override {}
  void Leaf(std::string_view, std::string&) override {}
  void Leaf(std::string_view, Vec2&) override {}
  void Leaf(std::string_view, Vec3&) override {}
  void Leaf(std::string_view, Vec4&) override {}
  void Leaf(std::string_view, Quat&) override {}
  void Leaf(std::string_view, Color&) override {}
  void Enum(std::string_view, int&, std::span<const std::string_view>) override {}
  // A reference to something outside the copied trees is not in the map and keeps pointing at its
  // original target. Both objects and components are in the map, so either kind of reference can
  // move.
  void Reference(std::string_view, RefBase& ref, const RefType&) override {
    if (!ref.Alive()) return;
    // The map is keyed by handle slot; only live handles are in it, so the generation matches.
    auto it = map_.find(ref.index());
    if (it != map_.end()) ref.SetRaw(it->second, HandleTable::Generation(it->second));
  }
  void AssetReference(std::string_view, AssetRefBase&, const AssetType&) override {}
  bool BeginRecord(std::string_view) override { return true; }
  void EndRecord() override {}
  std::size_t BeginArray(std::string_view, std::size_t n) override { return n; }
  void Element(std::size_t) override {}
  void EndArray() override {}

 private:
  const std::unordered_map<std::uint32_t, std::uint32_t>& map_;
};

/// FNV-1a over everything a component's tables expose. Sizes go in as 64 bits so a
/// 32-bit build (the browser's) hashes the same bytes as a desktop one.
class Hasher final : public FieldVisitor {
 public:
  // Keeps a reference to the caller's running value, so other code can fold into the same number
  // between calls.
  explicit Hasher(std::uint64_t& h) : h_(h) {}
  void Bytes(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 0x100000001b3ull;
    }
  }
  template <class T>
  void Pod(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Leaf(std::string_view, bool& v) override { Pod(static_cast<unsigned char>(v)); }
  void Leaf(std::string_view, int& v) override { Pod(v); }
  void Leaf(std::string_view, std::uint32_t& v) override { Pod(v); }
  void Leaf(std::string_view, std::int64_t& v) override { Pod(v); }
  // Floats go in by bit pattern, so 0.0 and -0.0 hash differently although they compare equal.
  void Leaf(std::string_view, float& v) override { Pod(v); }
  void Leaf(std::string_view, double& v) override { Pod(v); }
  void Leaf(std::string_view, std::string& v) override {
    // The length goes in before the characters; without it the neighbouring strings "ab", "c" and
    // "a", "bc" would feed the same bytes.
    Pod(std::uint64_t{v.size()});
    Bytes(v.data(), v.size());
  }
  void Leaf(std::string_view, Vec2& v) override { Pod(v); }
  void Leaf(std::string_view, Vec3& v) override { Pod(v); }
  void Leaf(std::string_view, Vec4& v) override { Pod(v); }
  void Leaf(std::string_view, Quat& v) override { Pod(v); }
  void Leaf(std::string_view, Color& v) override { Pod(v); }
  void Enum(std::string_view, int& v, std::span<const std::string_view>) override { Pod(v); }
  void Reference(std::string_view, RefBase& ref, const RefType&) override {
    // Handle slots differ between runs in one process; creation numbers do not.
    GameObject* o = ref.Object();
    // A reference that resolves to no object is hashed as 0.
    std::uint64_t id = o ? o->instanceId() : 0;
    Pod(id);
    if (Component* c = ref.AnyComponent()) {
      // A component is named by its position in its object's list: the third one adds 2. This
      // tells apart two references to different components of one object.
      std::uint32_t i = 0;
      for (auto& each : o->components()) {
        if (each.get() == c) break;
        ++i;
      }
      Pod(i);
    }
  }
  void AssetReference(std::string_view, AssetRefBase& ref, const AssetType&) override {
    Pod(std::uint64_t{ref.name().size()});
    Bytes(ref.name().data(), ref.name().size());
  }
  bool BeginRecord(std::string_view) override { return true; }
  void EndRecord() override {}
  std::size_t BeginArray(std::string_view, std::size_t n) override {
    // The element count goes in first, so moving an element from one array to the next changes the
    // hash.
    Pod(std::uint64_t{n});
    return n;
  }
  void Element(std::size_t) override {}
  void EndArray() override {}

 private:
  std::uint64_t& h_;
};

/// Deep copy of a tree without registering it anywhere; records old→new handles.
std::unique_ptr<GameObject> CloneTree(const GameObject& src,
                                      std::unordered_map<std::uint32_t, std::uint32_t>& map,
                                      std::vector<Component*>& copies) {
  // The copy starts detached from any scene, and no hook runs here. Destroyed components and
  // children are left out, so they get no map entry either.
  auto dst = std::make_unique<GameObject>(src.name());
  dst->SetLayer(src.layer());
  dst->SetTag(src.tag());
  if (!src.activeSelf()) dst->SetActive(false);
  dst->transform().SetLocalPosition(src.transform().localPosition());
  dst->transform().SetLocalRotation(src.transform().localRotation());
  dst->transform().SetLocalScale(src.transform().localScale());
  map[src.handle()] = dst->handle();
  for (auto& c : src.components()) {
    if (c->destroyed()) continue;
    Component& copy = dst->Attach(c->Clone());
    map[c->handle()] = copy.handle();
    // Collected across all trees, because references can only be moved once every possible target
    // has its copy.
    copies.push_back(&copy);
  }
  for (auto& child : src.children()) {
    if (child->destroyed()) continue;
    dst->AdoptChild(CloneTree(*child, map, copies));
  }
  return dst;
}

}  // namespace

/// Deep copies of several trees as one: references between any of them move to the copies.
std::vector<std::unique_ptr<GameObject>> CopyTrees(std::span<const GameObject* const> originals) {
  // Looked up only, never iterated, so its order cannot leak into play.
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  std::vector<Component*> copies;
  std::vector<std::unique_ptr<GameObject>> trees;
  // All trees are cloned before any reference is moved: a component in the first tree may point
  // into the last one, whose handles do not exist until then.
  for (const GameObject* o : originals) trees.push_back(CloneTree(*o, map, copies));
  RefRemapper remap(map);
  for (Component* c : copies) {
    c->VisitFields(remap);
    c->VisitState(remap);
  }
  return trees;
}

std::unique_ptr<GameObject> CopyTree(const GameObject& original) {
  const GameObject* one[] = {&original};
  // One original gives exactly one tree, so front() exists and can be moved out of the temporary
  // list.
  return std::move(CopyTrees(one).front());
}

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Runs in two passes, so every OnDisable has been called before the first OnDestroy. Nothing is
// freed until both passes are done, and the hooks can still reach other objects' memory.
Scene::~Scene() {
  unloading_ = true;
  for (auto& s : systems_) s->OnSceneUnload();
  // Every live component hears OnDisable then OnDestroy, in creation order.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && !c->destroyed_ && c->enabledCalled_) {
      // Cleared before the call, so a hook that disables the component again does not get a second
      // OnDisable.
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && !c->destroyed_) {
      c->destroyed_ = true;
      // A component that never had its Awake, for example on an object that was never active, gets
      // no OnDestroy.
      if (c->awoken_) c->OnDestroy();
    }
  }
  for (GameObject* o : objects_)
    if (o) o->destroyed_ = true;
  roots_.clear();
  graveyard_.clear();
  componentGraveyard_.clear();
  if (active_ == this) active_ = nullptr;
}

// --- Registration ------------------------------------------------------------------------------

void Scene::Register(GameObject& object) {
  // The slot is the object's index in objects_, which lets removal null the entry without a
  // search. Numbers only grow, so they give creation order within this scene; an object adopted
  // from another scene gets a new one here.
  object.scene_ = this;
  object.instanceId_ = nextInstanceId_++;
  object.sceneSlot_ = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(&object);
  ++liveObjects_;
}

// Enters the component in the scene-wide list, in one list per frame hook it uses, and in the list
// of its concrete type, and stores its index in each. Unlist and Compact depend on those stored
// indexes.
void Scene::Register(Component& component) {
  component.sceneSlot_ = static_cast<std::uint32_t>(components_.size());
  components_.push_back(&component);
  // Bit k selects hooked_[k]: 0 is Update, 1 LateUpdate, 2 FixedUpdate. A value of 5 (binary 101)
  // puts the component in the Update and FixedUpdate lists only.
  const std::uint8_t hooks = component.FrameHooks();
  for (int k = 0; k < 3; ++k)
    if (hooks & (1u << k)) {
      component.hookSlot_[k] = static_cast<std::uint32_t>(hooked_[k].size());
      hooked_[k].push_back(&component);
    }
  const std::type_index type = typeid(component);
  // The first component of a type claims the next bucket number; later ones find it already there.
  // Buckets are not removed when they empty, so these numbers stay valid.
  auto [at, added] = bucketOf_.try_emplace(type, static_cast<std::uint32_t>(types_.size()));
  if (added) types_.push_back({type, {}});
  std::vector<Component*>& list = types_[at->second].list;
  component.typeBucket_ = at->second;
  component.typeSlot_ = static_cast<std::uint32_t>(list.size());
  list.push_back(&component);
  // Systems are told last, when the component is already in all its lists.
  for (std::size_t si = 0; si < systems_.size(); ++si) systems_[si]->OnComponentAdded(component);
}

// Nulls the entries instead of erasing them, because Tick may be looping over these very lists and
// erasing would shift later components. Each slot is checked to hold this component first, which
// also covers hooks it does not use and a second call.
void Scene::Unlist(Component& c) {
  if (c.sceneSlot_ < components_.size() && components_[c.sceneSlot_] == &c)
    components_[c.sceneSlot_] = nullptr;
  for (int k = 0; k < 3; ++k)
    if (c.hookSlot_[k] < hooked_[k].size() && hooked_[k][c.hookSlot_[k]] == &c)
      hooked_[k][c.hookSlot_[k]] = nullptr;
  if (c.typeBucket_ < types_.size()) {
    std::vector<Component*>& list = types_[c.typeBucket_].list;
    if (c.typeSlot_ < list.size() && list[c.typeSlot_] == &c) list[c.typeSlot_] = nullptr;
  }
}

// Finds which type buckets satisfy isA and remembers the answer per asked type, so each bucket is
// settled once. Later calls only look at buckets that are new or had no live member to test.
const std::vector<std::uint32_t>& Scene::BucketsOf(std::type_index asked,
                                                   bool (*isA)(const Component&)) const {
  Query& q = queries_[asked];
  // Returns whether the bucket could be decided, not whether it matched. A list with only null
  // entries gives false and stays in untested for a later call.
  auto test = [&](std::uint32_t b) {
    // Any live member stands for its list: all of them have the same concrete type.
    for (const Component* c : types_[b].list)
      if (c) {
        if (isA(*c)) q.buckets.push_back(b);
        return true;
      }
    return false;
  };
  if (!q.untested.empty()) std::erase_if(q.untested, test);
  // With seen at 2 and 3 types known, only bucket 2 is tested. One that was untested earlier is
  // appended when it is settled, so the result need not be in bucket order.
  for (; q.seen < types_.size(); ++q.seen)
    if (!test(q.seen)) q.untested.push_back(q.seen);
  return q.buckets;
}

// Registers an object before its components and a parent before its children. That order fixes the
// creation numbers and the order in which hooks run, so changing it changes play.
void Scene::Adopt(GameObject& object) {
  Register(object);
  for (auto& c : object.components_)
    if (!c->destroyed_) Register(*c);
  for (auto& child : object.children_) Adopt(*child);
}

// Awake runs once, the first time the object is active, even if the component is disabled.
// OnEnable also needs the enabled flag, and Start is left to StartPending.
void Scene::ActivateComponent(Component& c) {
  if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    // Awake may have destroyed the component or switched its object off, so both are checked again
    // before OnEnable.
    if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
  }
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
    if (!c.started_) startPending_ = true;
  }
}

// Pairs with ActivateComponent: enabledCalled_ guarantees that OnDisable only follows an OnEnable
// that has not been answered yet.
void Scene::DeactivateComponent(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.OnDisable();
}

void Scene::Activate(GameObject& object) {
  if (object.destroyed_ || !object.activeInHierarchy_) return;
  // Index loop: an Awake may add components to its own object.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    ActivateComponent(c);
    // A hook may destroy the object it runs on; the rest of its components and its children must
    // then not wake.
    if (object.destroyed_) return;
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) Activate(*object.children_[i]);
}

// --- Creating ----------------------------------------------------------------------------------

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  // Only registers and places the object. It has no components yet, so there is nothing to
  // activate.
  auto object = std::make_unique<GameObject>(std::move(name));
  GameObject& ref = *object;
  Register(ref);
  if (parent) {
    parent->AdoptChild(std::move(object));
    ref.UpdateActiveInHierarchy(parent->activeInHierarchy_);
  } else {
    roots_.push_back(std::move(object));
  }
  return ref;
}

std::vector<GameObject*> Scene::InstantiateAll(std::span<GameObject* const> originals) {
  std::vector<const GameObject*> sources(originals.begin(), originals.end());
  auto trees = CopyTrees(sources);
  std::vector<GameObject*> out;
  for (auto& tree : trees) {
    GameObject& ref = *tree;
    out.push_back(&ref);
    Adopt(ref);
    roots_.push_back(std::move(tree));
    ref.activeInHierarchy_ = false;
    ref.UpdateActiveInHierarchyFlags(true);
  }
  // Waking starts only when every tree is registered and placed, so an Awake in the first tree can
  // find objects of the last. A tree destroyed by an earlier Awake is still held by the graveyard,
  // and Activate skips it.
  for (GameObject* o : out) Activate(*o);
  return out;
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                               GameObject* parent) {
  auto tree = CopyTree(original);
  GameObject& ref = *tree;
  Adopt(ref);
  if (parent) {
    parent->AdoptChild(std::move(tree));
  } else {
    roots_.push_back(std::move(tree));
  }
  // The pose is set after parenting, since attaching to a parent changes what a position means,
  // and before Activate, so that Awake sees the final place.
  ref.transform().SetPosition(position);
  ref.transform().SetRotation(rotation);
  ref.UpdateActiveInHierarchyFlags(parent ? parent->activeInHierarchy_ : true);
  Activate(ref);
  return ref;
}

GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent) {
  GameObject& copy = Instantiate(original, original.transform().localPosition(),
                                 original.transform().localRotation(), parent);
  if (parent) {
    copy.transform().SetLocalPosition(original.transform().localPosition());
    copy.transform().SetLocalRotation(original.transform().localRotation());
  }
  return copy;
}

// --- Destroying --------------------------------------------------------------------------------

void Scene::Destroy(GameObject& object, float delay) {
  // Queues a handle with its generation rather than a pointer, so an entry whose target is gone by
  // then can be recognised and skipped. At time 10 a delay of 2 falls due at 12; a negative delay
  // counts as 0.
  if (object.destroyed_) return;
  RefBase r;
  r.SetRaw(object.handle(), HandleTable::Generation(object.handle()));
  destroyQueue_.push_back({r, Time::time + std::max(0.f, delay)});
}

void Scene::Destroy(Component& component, float delay) {
  if (component.destroyed_) return;
  RefBase r;
  r.SetRaw(component.handle(), HandleTable::Generation(component.handle()));
  destroyQueue_.push_back({r, Time::time + std::max(0.f, delay)});
}

void Scene::DestroyImmediate(GameObject& object) { DestroyNow(object); }
void Scene::DestroyImmediate(Component& component) { DestroyNow(component); }

// The mark goes on the root because TakeSurvivors looks only at roots; the whole tree around the
// object therefore survives.
void Scene::DontDestroyOnLoad(GameObject& object) { object.root().surviveLoad_ = true; }

void Scene::Teardown(GameObject& object) {
  // OnDisable over the whole subtree first, then OnDestroy, so that no OnDestroy sees a sibling
  // that is still enabled but about to go.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    // The whole subtree is marked before any hook runs, so a hook that destroys one of these
    // objects again returns at once.
    o->destroyed_ = true;
    // Children are pushed in reverse so that they are popped in their own order: root, first child
    // with its descendants, then second child.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      stack.push_back(it->get());
  }
  for (GameObject* o : subtree)
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_) continue;
      DeactivateComponent(c);
    }
  for (GameObject* o : subtree)
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_) continue;
      c.destroyed_ = true;
      if (c.awoken_) c.OnDestroy();
      for (std::size_t si = 0; si < systems_.size(); ++si)
        systems_[si]->OnComponentRemoved(c);
    }
  for (GameObject* o : subtree) {
    for (auto& c : o->components_) {
      Unlist(*c);
      // Handles are given back only after every OnDisable, OnDestroy and system notice for the
      // subtree has run.
      HandleTable::Release(c->handle_);
      c->handle_ = 0;
    }
    if (o->sceneSlot_ < objects_.size() && objects_[o->sceneSlot_] == o) {
      objects_[o->sceneSlot_] = nullptr;
      --liveObjects_;
    }
    HandleTable::Release(o->handle_);
    o->handle_ = 0;
  }
  needsCompact_ = true;
}

void Scene::DestroyNow(GameObject& object) {
  if (object.destroyed_) return;
  Teardown(object);
  // Unlink now (finds and lookups must not see it), free at frame end.
  if (GameObject* p = object.parent_) {
    auto& siblings = p->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == &object) {
        // Ownership moves to the graveyard because the call may come from a hook of this very
        // object, whose memory must outlast it.
        graveyard_.push_back(std::move(*it));
        siblings.erase(it);
        break;
      }
  } else {
    if (auto self = TakeRoot(object)) graveyard_.push_back(std::move(self));
  }
}

// Same order as Teardown for a single component: disable, mark, OnDestroy, tell the systems,
// unlist, release the handle. The object itself stays.
void Scene::DestroyNow(Component& c) {
  if (c.destroyed_) return;
  DeactivateComponent(c);
  c.destroyed_ = true;
  if (c.awoken_) c.OnDestroy();
  for (std::size_t si = 0; si < systems_.size(); ++si) systems_[si]->OnComponentRemoved(c);
  Unlist(c);
  HandleTable::Release(c.handle_);
  c.handle_ = 0;
  auto& list = c.object_->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &c) {
      componentGraveyard_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  needsCompact_ = true;
}

// Hands over ownership of a root, or returns null when the object is not in the root list.
std::unique_ptr<GameObject> Scene::TakeRoot(GameObject& object) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it)
    if (it->get() == &object) {
      auto self = std::move(*it);
      roots_.erase(it);
      return self;
    }
  return nullptr;
}

void Scene::RunDestructions() {
  std::vector<PendingDestroy> later;
  // Index loop with a copy of each entry: OnDestroy hooks may queue more, due at once.
  for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
    const PendingDestroy p = destroyQueue_[i];
    // The target may have gone already, through an earlier entry, a destroyed parent or
    // DestroyImmediate.
    if (!p.target.Alive()) continue;
    if (p.due > Time::time + kStepEpsilon) {
      later.push_back(p);
      continue;
    }
    const HandleSlot& slot = HandleTable::Slot(p.target.index());
    if (slot.isObject)
      DestroyNow(*static_cast<GameObject*>(slot.target));
    else
      DestroyNow(*static_cast<Component*>(slot.target));
  }
  // The loop has reached every entry, including those added by hooks while it ran, so replacing
  // the queue loses none.
  destroyQueue_ = std::move(later);
}

// Frees what was destroyed and closes the gaps in every list, keeping the order: [A, null, B]
// becomes [A, B] with B's slot going from 2 to 1. It must not run while a list is being looped
// over, which is why Tick calls it last.
void Scene::Compact() {
  graveyard_.clear();
  componentGraveyard_.clear();
  if (!needsCompact_) return;
  needsCompact_ = false;
  std::size_t w = 0;
  for (GameObject* o : objects_)
    if (o) {
      o->sceneSlot_ = static_cast<std::uint32_t>(w);
      objects_[w++] = o;
    }
  objects_.resize(w);
  w = 0;
  for (Component* c : components_)
    if (c) {
      c->sceneSlot_ = static_cast<std::uint32_t>(w);
      components_[w++] = c;
    }
  components_.resize(w);
  for (int k = 0; k < 3; ++k) {
    w = 0;
    for (Component* c : hooked_[k])
      if (c) {
        c->hookSlot_[k] = static_cast<std::uint32_t>(w);
        hooked_[k][w++] = c;
      }
    hooked_[k].resize(w);
  }
  for (TypeBucket& bucket : types_) {
    w = 0;
    for (Component* c : bucket.list)
      if (c) {
        c->typeSlot_ = static_cast<std::uint32_t>(w);
        bucket.list[w++] = c;
      }
    bucket.list.resize(w);
  }
}

// --- Finding -----------------------------------------------------------------------------------

GameObject* Scene::Find(std::string_view nameOrPath) const {
  // With a slash, "Base/Turret" looks for active roots named "Base" and asks each for "Turret"
  // until one has it, so a path must start at a root. A plain name matches an active object at any
  // depth, the earliest registered first.
  const auto slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const auto head = nameOrPath.substr(0, slash);
    for (auto& r : roots_)
      if (!r->destroyed_ && r->activeInHierarchy_ && r->name() == head)
        if (GameObject* found = r->Find(nameOrPath.substr(slash + 1))) return found;
    return nullptr;
  }
  for (GameObject* o : objects_)
    if (o && !o->destroyed_ && o->activeInHierarchy_ && o->name() == nameOrPath) return o;
  return nullptr;
}

std::vector<GameObject*> Scene::roots() const {
  // Roots in creation order: the roots_ vector is in insertion order, which re-parenting can
  // change, so order by creation number.
  std::vector<GameObject*> out;
  for (auto& r : roots_)
    if (!r->destroyed_) out.push_back(r.get());
  std::sort(out.begin(), out.end(),
            [](GameObject* a, GameObject* b) { return a->instanceId() < b->instanceId(); });
  return out;
}

std::vector<GameObject*> Scene::objects() const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_)
    if (o && !o->destroyed_) out.push_back(o);
  return out;
}

// --- Running -----------------------------------------------------------------------------------

void Scene::StartPending() {
  if (!startPending_) return;
  // Cleared before the loop: if a Start enables a component earlier in the list, this pass has
  // gone by it, and the flag set again brings it its Start next frame.
  startPending_ = false;
  // The bound is re-read: components created by a Start are started in this pass too.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c || c->started_ || !c->enabledCalled_) continue;
    c->started_ = true;
    FrameTiming::Zone zone(*c);
    c->Start();
  }
}

void Scene::Tick(float dt) {
  if (active_ != this) {
    // The free helpers would act on another scene: a frame here would be silently wrong.
    Log::Errorf("Scene '{}' was stepped without being the active scene; the frame is skipped.",
                name_);
    return;
  }
  // A long frame is cut to maximumDeltaTime for game time, which limits how many fixed steps it
  // can cause. Unscaled time still gets the full dt.
  const float clamped = std::min(dt, Time::maximumDeltaTime);
  Time::unscaledDeltaTime = dt;
  Time::deltaTime = clamped * Time::timeScale;
  Time::time += Time::deltaTime;
  Time::unscaledTime += dt;
  ++Time::frameCount;
  // Kept because Time::deltaTime is overwritten during fixed steps and must be put back after
  // each.
  const float frameDelta = Time::deltaTime;

  // Comes before all updates, since the loops below skip components that have not started.
  StartPending();

  fixedAccumulator_ += static_cast<double>(clamped) * Time::timeScale;
  // With steps of 0.02, a frame of 0.05 runs two and carries 0.01 over. The test for a positive
  // step length keeps the loop from running for ever.
  while (Time::fixedDeltaTime > 0 && fixedAccumulator_ + kStepEpsilon >= Time::fixedDeltaTime) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    const std::vector<Component*>& fixed = hooked_[2];
    // The count is taken up front, so components added during this pass wait for the next one.
    // Those removed meanwhile read as null.
    const std::size_t n = fixed.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = fixed[i];
      if (c && c->started_ && c->enabledCalled_) {
        FrameTiming::Zone zone(*c);
        c->FixedUpdate();
      }
    }
    // Index loops here and below: a hook run by a system may add another system.
    for (std::size_t si = 0; si < systems_.size(); ++si)
      systems_[si]->FixedStep(Time::fixedDeltaTime);
    Time::inFixedTimeStep = false;
    Time::deltaTime = frameDelta;
  }
  // A step taken slightly early through the epsilon leaves a tiny negative rest, which is dropped.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  std::size_t n = hooked_[0].size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = hooked_[0][i];
    if (c && c->started_ && c->enabledCalled_) {
      FrameTiming::Zone zone(*c);
      c->Update();
    }
  }
  // Systems run between the two passes, so LateUpdate sees their results from this frame.
  for (std::size_t si = 0; si < systems_.size(); ++si) systems_[si]->Update(frameDelta);
  n = hooked_[1].size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = hooked_[1][i];
    if (c && c->started_ && c->enabledCalled_) {
      FrameTiming::Zone zone(*c);
      c->LateUpdate();
    }
  }

  // Invocations come before destructions, so a Destroy without delay made in an invoked call still
  // takes effect this frame.
  RunInvocations();
  RunDestructions();
  Compact();
}

void Scene::Run(float seconds, float dt) {
  // The epsilon stops rounding from adding a frame: 1 second at 0.02 gives 50 ticks, not 51. dt
  // must be above 0 or the loop does not end.
  for (double t = 0; t + kStepEpsilon < seconds; t += dt) Tick(dt);
}

// --- Invocations -------------------------------------------------------------------------------

void Scene::ScheduleInvoke(Component& target, std::string_view name, float delay, float rate) {
  // Only names in the component's Invokables table can be called; an unknown one is logged and
  // nothing is scheduled.
  void (*call)(Component&) = nullptr;
  for (const auto& entry : target.Invokables())
    if (entry.name == name) {
      call = entry.call;
      break;
    }
  if (!call) {
    Log::Errorf("Trying to Invoke method: {}.{} couldn't be called.", target.TypeName(), name);
    return;
  }
  // A rate above 0 repeats the call, otherwise it runs once. The sequence number orders calls due
  // at the same time and marks those added during a pass.
  invocations_.push_back({Ref<Component>(&target), std::string(name), call,
                          Time::time + std::max(0.f, delay), rate, nextInvokeSeq_++});
}

// An empty name cancels everything scheduled for the component.
void Scene::CancelInvoke(const Component& target, std::string_view name) {
  std::erase_if(invocations_, [&](const Invocation& inv) {
    return inv.target.index() == target.handle() && (name.empty() || inv.name == name);
  });
}

bool Scene::IsInvoking(const Component& target, std::string_view name) const {
  for (const auto& inv : invocations_)
    if (inv.target.index() == target.handle() && inv.target.Alive() &&
        (name.empty() || inv.name == name))
      return true;
  return false;
}

void Scene::RunInvocations() {
  // Invocations scheduled from inside a call wait for the next frame, so that a call that
  // re-invokes itself with no delay cannot spin here.
  const std::uint64_t seqLimit = nextInvokeSeq_;
  // Each round searches again for the earliest due call, with the lower sequence number winning
  // ties, because the call just made may have added or cancelled entries.
  for (;;) {
    std::size_t best = invocations_.size();
    for (std::size_t i = 0; i < invocations_.size(); ++i) {
      const Invocation& inv = invocations_[i];
      if (inv.seq >= seqLimit || inv.due > Time::time + kStepEpsilon) continue;
      if (best == invocations_.size() || inv.due < invocations_[best].due ||
          (inv.due == invocations_[best].due && inv.seq < invocations_[best].seq))
        best = i;
    }
    if (best == invocations_.size()) break;
    // Copied, because the entry may be erased below and the call itself can reallocate the list.
    Invocation inv = invocations_[best];
    if (inv.rate > 0) {
      // Counts on from the due time, not from now, so repeats do not drift and missed ones are
      // caught up. Due at 1.0 with a rate of 0.1 and the time now 1.25, it runs for 1.0, 1.1 and
      // 1.2, then waits for 1.3.
      invocations_[best].due += inv.rate;
    } else {
      invocations_.erase(invocations_.begin() + static_cast<std::ptrdiff_t>(best));
    }
    Component* c = inv.target.get();
    if (!c) {
      // One dead target triggers a sweep of all dead entries, which also removes a repeating one
      // that would otherwise come round again.
      std::erase_if(invocations_, [](const Invocation& i) { return !i.target.Alive(); });
      continue;
    }
    // On an inactive object the call is skipped, not postponed: a single call is already erased
    // and a repeating one has moved on. A disabled component on an active object is still called.
    if (!c->gameObject().activeInHierarchy()) continue;
    FrameTiming::Zone zone(*c);
    inv.call(*c);
  }
}

// --- State -------------------------------------------------------------------------------------

std::uint64_t Scene::StateHash() const {
  // Visits objects in list order, so two runs match only if they also created things in the same
  // order. Each object adds its identity, flags and local pose, then its live components.
  std::uint64_t h = 0xcbf29ce484222325ull;
  Hasher hash(h);
  for (GameObject* o : objects_) {
    if (!o || o->destroyed_) continue;
    hash.Pod(o->instanceId());
    std::string name = o->name();
    hash.Leaf({}, name);
    hash.Pod(static_cast<unsigned char>(o->activeSelf()));
    hash.Pod(o->layer());
    Vec3 p = o->transform().localPosition();
    Quat q = o->transform().localRotation();
    Vec3 s = o->transform().localScale();
    hash.Pod(p);
    hash.Pod(q);
    hash.Pod(s);
    for (auto& c : o->components()) {
      if (c->destroyed()) continue;
      std::string type = c->TypeName();
      hash.Leaf({}, type);
      hash.Pod(static_cast<unsigned char>(c->enabled()));
      c->VisitFields(hash);
      c->VisitState(hash);
    }
  }
  // Systems fold straight into h, the same variable the Hasher refers to, so the random state
  // after them continues from their result.
  for (auto& s : systems_) s->HashState(h);
  // Two scenes that look alike but would draw different random numbers next must not compare
  // equal.
  hash.Pod(Random::StateDigest());
  return h;
}

// Takes the marked root trees out for another scene to adopt. No OnDisable or OnDestroy runs and
// the handles are kept, but every object and component leaves this scene's lists, so its
// destructor will not touch them.
std::vector<std::unique_ptr<GameObject>> Scene::TakeSurvivors() {
  std::vector<std::unique_ptr<GameObject>> out;
  for (auto it = roots_.begin(); it != roots_.end();) {
    if ((*it)->surviveLoad_ && !(*it)->destroyed_) {
      GameObject& o = **it;
      std::vector<GameObject*> stack{&o};
      while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        if (x->sceneSlot_ < objects_.size() && objects_[x->sceneSlot_] == x) {
          objects_[x->sceneSlot_] = nullptr;
          --liveObjects_;
        }
        for (auto& c : x->components_) Unlist(*c);
        for (auto& child : x->children_) stack.push_back(child.get());
      }
      out.push_back(std::move(*it));
      it = roots_.erase(it);
      needsCompact_ = true;
    } else {
      ++it;
    }
  }
  // Invocations of survivors go with them.
  return out;
}

// Takes ownership of the trees and registers them under new creation numbers. Awake and OnEnable
// are not run here.
void Scene::Adopt(std::vector<std::unique_ptr<GameObject>> roots) {
  startPending_ = true;  // survivors that never ran a frame still need their Start
  for (auto& r : roots) {
    Adopt(*r);
    roots_.push_back(std::move(r));
  }
}

// --- Free helpers ------------------------------------------------------------------------------

GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        GameObject* parent) {
  // Needs an active scene, since the pointer is used without a check.
  return Scene::Active()->Instantiate(original, position, rotation, parent);
}
void Destroy(GameObject& object, float delay) {
  // Goes to the object's own scene, which need not be the active one; an object in no scene is
  // left alone.
  if (Scene* s = object.scene()) s->Destroy(object, delay);
}
void Destroy(Component& component, float delay) {
  if (Scene* s = component.scene()) s->Destroy(component, delay);
}

}  // namespace rts
