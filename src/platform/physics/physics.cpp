// The scene binding of the collision world.
//
// Every enabled collider on an active object owns one body. The object's layer, the trigger
// flag and the shape are pushed to the world when they change (GameObject::SetLayer tells the
// colliders); the pose is copied from the transform by SyncTransforms, at the moments physics.h
// lists.
//
// Delivery is re-entrant: a trigger handler may disable, destroy or create colliders. Each event
// holds Refs to both colliders, so one whose collider went away is dropped; an enter whose pair
// ended before it was delivered (a handler removed one side) is dropped together with that end,
// so every delivered enter is matched by exactly one exit.
#include "platform/physics/physics.h"
#include "platform/frame_timing.h"

#include <algorithm>

namespace rts {

PhysicsSystem::PhysicsSystem(Scene& scene) : scene_(scene) {}

// Cuts loose the colliders still listed, so that a setter or OnDisable called on one later finds
// system_ null and does not reach into a destroyed system.
PhysicsSystem::~PhysicsSystem() {
  for (Collider* c : colliders_) {
    c->body_.value = 0;
    c->system_.value = nullptr;
  }
}

void PhysicsSystem::OnSceneUnload() {
  for (Collider* c : colliders_) {
    c->body_.value = 0;
    c->system_.value = nullptr;
  }
  colliders_.clear();
  newHearers_.clear();
  rigidbodyChanges_.clear();
  world_.Clear();
}

PhysicsSystem& PhysicsSystem::Of(Scene& scene) {
  // The system is made on first use, for instance when the scene's first collider is enabled.
  if (auto* p = scene.GetSystem<PhysicsSystem>()) return *p;
  return scene.AddSystem(std::make_unique<PhysicsSystem>(scene));
}

// --- Colliders
// ------------------------------------------------------------------------------------

std::uint64_t PhysicsSystem::RigidbodyKeyOf(const Collider& c) {
  Rigidbody* rb = c.attachedRigidbody();
  if (!rb) return 0;
  // The key is drawn here if Rigidbody::OnEnable has not done so yet, so it does not matter which
  // of the two components is enabled first. 0 stands for no attached body.
  if (rb->key_.value == 0) rb->key_.value = nextRigidbodyKey_++;
  return rb->key_.value;
}

// Asks the same two places that SendTo delivers to: the collider's own object and the object of
// its attached Rigidbody. The two methods must stay in line, or the world's heard flag no longer
// matches who would get the call.
bool PhysicsSystem::HeardOf(const Collider& c) {
  auto hears = [](const GameObject& o) {
    for (auto& comp : o.components())
      if (!comp->destroyed() && comp->HearsContactsNow()) return true;
    return false;
  };
  if (hears(c.gameObject())) return true;
  const Rigidbody* rb = c.attachedRigidbody();
  return rb && &rb->gameObject() != &c.gameObject() && hears(rb->gameObject());
}

void PhysicsSystem::Register(Collider& c) {
  // A collider that already has a body is left alone, so it cannot enter the list twice.
  if (c.body_.value) return;
  if (c.order_.value == 0) c.order_.value = nextOrder_++;
  const Transform& t = c.transform();
  BodyDesc d;
  d.shape = c.Shape();
  d.position = t.position();
  d.rotation = t.rotation();
  d.scale = t.lossyScale();
  d.layer = c.gameObject().layer();
  d.trigger = c.isTrigger_;
  d.heard = HeardOf(c);
  d.rigidbody = RigidbodyKeyOf(c);
  d.order = c.order_.value;
  // The world hands this pointer back through User, where it is cast to Collider*, so the body has
  // to be removed before the collider is gone.
  d.user = &c;
  // Taken together with the pose above, so the next SyncOne copies the pose again only if the
  // transform has changed since.
  c.poseStamp_.value = t.worldStamp();
  c.body_.value = world_.Add(d);
  c.rigidbodyKey_.value = d.rigidbody;
  c.parentSeen_.value = c.gameObject().parent();
  c.system_.value = this;
  c.listIndex_.value = static_cast<std::uint32_t>(colliders_.size());
  colliders_.push_back(&c);
}

// Removes the body, then delivers the exits of the contacts this ended, so handlers run inside
// this call. By then the collider is off the list and body_ is 0, which makes a nested Unregister
// from a handler return at once.
void PhysicsSystem::Unregister(Collider& c) {
  if (!c.body_.value) return;
  std::vector<ContactEvent> ended;
  world_.Remove(c.body_.value, &ended);
  c.body_.value = 0;
  // The last collider moves into the freed slot, so the list has no fixed order. Removing slot 1
  // of 4 moves the collider from slot 3 to slot 1 and sets its listIndex_ to 1; removing the last
  // slot writes it onto itself before the pop.
  std::uint32_t i = c.listIndex_.value;
  colliders_[i] = colliders_.back();
  colliders_[i]->listIndex_.value = i;
  colliders_.pop_back();
  if (scene_.unloading() || ended.empty()) return;
  // Both sides hear the end now, while this collider still exists.
  std::vector<Ref<Collider>> others;
  for (const ContactEvent& e : ended) {
    // The id of c went stale with Remove, so the id of the pair that is still valid belongs to the
    // other side.
    auto* other = static_cast<Collider*>(world_.User(world_.Valid(e.a) ? e.a : e.b));
    if (!other) continue;
    std::uint64_t oa = c.order_.value, ob = other->order_.value;
    // Pairs are keyed with the lower order first: orders 9 and 4 give (4, 9). FixedStep stores its
    // keys as (a, b) of the event, so a match needs events that name the lower order as a.
    auto key = oa < ob ? std::make_pair(oa, ob) : std::make_pair(ob, oa);
    auto it = std::lower_bound(pendingEnters_.begin(), pendingEnters_.end(), key);
    if (it != pendingEnters_.end() && *it == key) {
      pendingEnters_.erase(it);  // its enter was never delivered: nobody hears either
      continue;
    }
    others.emplace_back(other);
  }
  // A handler may destroy c or a partner still waiting in the list. A lost partner is skipped,
  // while a lost c ends the loop, since there is nothing left to report about.
  Ref<Collider> self(c);
  for (const Ref<Collider>& r : others) {
    Collider* other = r.get();
    if (!self) return;
    if (!other) continue;
    if (c.order_.value < other->order_.value)
      Deliver(c, *other, false);
    else
      Deliver(*other, c, false);
  }
}

void PhysicsSystem::Reshape(Collider& c) {
  if (c.body_.value) world_.SetShape(c.body_.value, c.Shape());
}

void PhysicsSystem::OnComponentAdded(Component& c) {
  if (c.HearsContacts()) newHearers_.emplace_back(&c.gameObject());
}

// The object may be queued more than once, which only repeats the work: HeardOf computes the flag
// afresh, so it can turn on or off.
void PhysicsSystem::OnHearingChanged(Component& c) { newHearers_.emplace_back(&c.gameObject()); }

void PhysicsSystem::Reattach(Collider& c) {
  c.parentSeen_.value = c.gameObject().parent();
  std::uint64_t key = RigidbodyKeyOf(c);
  if (key != c.rigidbodyKey_.value) {
    c.rigidbodyKey_.value = key;
    world_.SetRigidbody(c.body_.value, key);
    world_.SetHeard(c.body_.value, HeardOf(c));
  }
}

void PhysicsSystem::SyncOne(Collider& c) {
  const GameObject& o = c.gameObject();
  if (c.parentSeen_.value != o.parent()) Reattach(c);
  // Most colliders stand still most steps (buildings, resources, idle units): read only those
  // whose transform or an ancestor's changed since their pose was last copied.
  const Transform& t = o.transform();
  const std::uint64_t stamp = t.worldStamp();
  if (stamp == c.poseStamp_.value) return;
  c.poseStamp_.value = stamp;
  world_.SetPose(c.body_.value, t.position(), t.rotation(), t.lossyScale());
}

void PhysicsSystem::SyncTransforms() {
  FrameTiming::Zone zone(FrameTiming::kPhysics);
  // A rigid body is found up the collider's parents: one that came or went concerns only the
  // colliders on its object and below it (units spawn all match long; every collider asking
  // again for each was a walk up every tree).
  for (const Ref<GameObject>& r : rigidbodyChanges_)
    if (GameObject* o = r.get())
      for (Collider* c : o->GetComponentsInChildren<Collider>(true))
        if (c->body_.value && c->system_.value == this) Reattach(*c);
  rigidbodyChanges_.clear();
  // Colliders registered with their hearer (a whole tree instantiated at once) already know;
  // these are the ones whose objects gained one later.
  for (const Ref<GameObject>& r : newHearers_)
    if (GameObject* o = r.get(); o && !o->destroyed())
      for (Collider* c : o->GetComponentsInChildren<Collider>(true))
        if (c->body_.value && c->system_.value == this)
          world_.SetHeard(c->body_.value, HeardOf(*c));
  newHearers_.clear();
  for (std::size_t i = 0; i < colliders_.size(); ++i) SyncOne(*colliders_[i]);
  synced_ = true;
  syncedFrame_ = Time::frameCount;
}

// Lets the queries of one frame share a single sync. A transform moved after it stays unseen by
// later queries of that frame until SyncTransforms runs again, through FixedStep or a direct call.
void PhysicsSystem::SyncIfStale() {
  if (!synced_ || syncedFrame_ != Time::frameCount) SyncTransforms();
}

// --- Queries
// --------------------------------------------------------------------------------------

QueryTriggerInteraction PhysicsSystem::Resolve(QueryTriggerInteraction t) const {
  // An explicit choice by the caller wins. The global setting is read at each query, so a change
  // to it takes effect with the next one.
  if (t != QueryTriggerInteraction::UseGlobal) return t;
  return Physics::queriesHitTriggers ? QueryTriggerInteraction::Collide
                                     : QueryTriggerInteraction::Ignore;
}

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance,
                            LayerMask mask, QueryTriggerInteraction triggers) {
  FrameTiming::Zone zone(FrameTiming::kPhysics);
  SyncIfStale();
  PhysicsHit h;
  // On a miss the caller's hit is left untouched; it may be null when only the yes or no matters.
  if (!world_.Raycast(origin, direction, maxDistance, mask, Resolve(triggers), &h)) return false;
  if (hit) {
    hit->collider = Ref<Collider>(static_cast<Collider*>(world_.User(h.body)));
    hit->point = h.point;
    hit->normal = h.normal;
    hit->distance = h.distance;
  }
  return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                  LayerMask mask,
                                                  QueryTriggerInteraction triggers) {
  FrameTiming::Zone zone(FrameTiming::kPhysics);
  SyncIfStale();
  // The scratch vector keeps its capacity between calls; the caller gets a separate vector.
  std::vector<PhysicsHit>& hits = rayScratch_;
  hits.clear();
  world_.RaycastAll(origin, direction, maxDistance, mask, Resolve(triggers), hits);
  std::vector<RaycastHit> out;
  out.reserve(hits.size());
  for (const PhysicsHit& h : hits) {
    RaycastHit r;
    r.collider = Ref<Collider>(static_cast<Collider*>(world_.User(h.body)));
    r.point = h.point;
    r.normal = h.normal;
    r.distance = h.distance;
    out.push_back(r);
  }
  return out;
}

int PhysicsSystem::OverlapSphereNonAlloc(Vec3 center, float radius, std::vector<Collider*>& results,
                                         LayerMask mask, QueryTriggerInteraction triggers) {
  FrameTiming::Zone zone(FrameTiming::kPhysics);
  SyncIfStale();
  // Earlier contents of results are dropped, though its capacity can be reused. The pointers put
  // in are plain ones, not Refs, so they are good only while the colliders exist.
  results.clear();
  overlapScratch_.clear();
  world_.OverlapSphere(center, radius, mask, Resolve(triggers), overlapScratch_);
  for (BodyId id : overlapScratch_) results.push_back(static_cast<Collider*>(world_.User(id)));
  return static_cast<int>(results.size());
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                                    QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  OverlapSphereNonAlloc(center, radius, out, mask, triggers);
  return out;
}

// --- Contacts
// -------------------------------------------------------------------------------------

void PhysicsSystem::FixedStep(float) {
  if (scene_.unloading()) return;
  FrameTiming::Zone zone(FrameTiming::kPhysics);
  // Called directly and not through SyncIfStale, because contacts must see transforms set since an
  // earlier sync in the same frame.
  SyncTransforms();
  events_.clear();
  world_.UpdateContacts(events_);
  if (events_.empty()) return;
  queue_.clear();
  pendingEnters_.clear();
  for (const ContactEvent& e : events_) {
    auto* a = static_cast<Collider*>(world_.User(e.a));
    auto* b = static_cast<Collider*>(world_.User(e.b));
    if (!a || !b) continue;
    // The order keys are copied beside the Refs, so the pair can still be looked up after one of
    // its colliders is gone.
    queue_.push_back(
        {Ref<Collider>(a), Ref<Collider>(b), a->order_.value, b->order_.value, e.enter});
    if (e.enter) pendingEnters_.emplace_back(a->order_.value, b->order_.value);
  }
  // Sorted for the binary searches here and in Unregister; erasing single entries keeps the order.
  std::sort(pendingEnters_.begin(), pendingEnters_.end());
  // Handlers may start another step's worth of changes; work on a copy of the queue.
  std::vector<Pending> work;
  work.swap(queue_);
  // Suppose enters (3, 7) and (3, 9) are queued and the handler of the first disables collider 9.
  // Unregister then erases (3, 9) without sending an exit, and the loop finds no key for that
  // enter and skips it.
  for (const Pending& p : work) {
    if (p.enter) {
      auto key = std::make_pair(p.orderA, p.orderB);
      auto it = std::lower_bound(pendingEnters_.begin(), pendingEnters_.end(), key);
      if (it == pendingEnters_.end() || *it != key) continue;
      // Erased before delivery: if the handler unregisters one of the two, Unregister must find no
      // entry, so that it sends the exit for this enter.
      pendingEnters_.erase(it);
    }
    Collider* a = p.a.get();
    Collider* b = p.b.get();
    if (!a || !b) continue;
    Deliver(*a, *b, p.enter);
  }
  pendingEnters_.clear();
}

void PhysicsSystem::Deliver(Collider& a, Collider& b, bool enter) {
  // The first SendTo may destroy either collider, so both are looked up again before the other
  // side is told.
  Ref<Collider> ra(a), rb(b);
  SendTo(a, b, enter);
  Collider* pa = ra.get();
  Collider* pb = rb.get();
  if (pa && pb) SendTo(*pb, *pa, enter);
}

// Calls the components on self's own object, then those on its Rigidbody's object if that is a
// different one. Both targets are settled before the first handler runs, so reparenting in a
// handler does not redirect the rest.
void PhysicsSystem::SendTo(Collider& self, Collider& other, bool enter) {
  Ref<Collider> otherRef(other);
  GameObject* targets[2] = {&self.gameObject(), nullptr};
  if (Rigidbody* rb = self.attachedRigidbody())
    if (&rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
  Ref<GameObject> refs[2] = {Ref<GameObject>(targets[0]), Ref<GameObject>(targets[1])};
  for (int t = 0; t < 2; ++t) {
    GameObject* o = refs[t].get();
    if (!o || o->destroyed()) continue;
    // Index loop: a handler may add components to its own object.
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (c->destroyed()) continue;
      // Looked up again for each component, as the previous handler may have destroyed the other
      // collider. With nothing left to pass, the whole delivery stops.
      Collider* oc = otherRef.get();
      if (!oc) return;
      if (enter)
        c->OnTriggerEnter(*oc);
      else
        c->OnTriggerExit(*oc);
      // Losing this object ends only its own loop; the second target still gets its turn.
      if (!refs[t] || o->destroyed()) break;
    }
  }
}

void PhysicsSystem::HashState(std::uint64_t& hash) const { world_.HashState(hash); }

// --- Static front --------------------------------------------------------------------------------

namespace {
// Null only when no scene is active: queries then report no hit and the other calls do nothing.
PhysicsSystem* Active() {
  Scene* s = Scene::Active();
  return s ? &PhysicsSystem::Of(*s) : nullptr;
}
}  // namespace

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  PhysicsSystem* p = Active();
  return p && p->Raycast(origin, direction, nullptr, maxDistance, mask, triggers);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
  PhysicsSystem* p = Active();
  return p && p->Raycast(origin, direction, &hit, maxDistance, mask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            LayerMask mask, QueryTriggerInteraction triggers) {
  PhysicsSystem* p = Active();
  if (!p) return {};
  return p->RaycastAll(origin, direction, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
  PhysicsSystem* p = Active();
  if (!p) return {};
  return p->OverlapSphere(center, radius, mask, triggers);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  // Reaches only the scene that is active at the time of the call.
  if (PhysicsSystem* p = Active()) p->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  PhysicsSystem* p = Active();
  return p && p->GetIgnoreLayerCollision(layer1, layer2);
}

// For code that moves transforms and wants queries in the same frame to see the new poses.
void Physics::SyncTransforms() {
  if (PhysicsSystem* p = Active()) p->SyncTransforms();
}

}  // namespace rts
