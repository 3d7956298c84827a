// Animator model.
//
// Content: a controller is one asset,
//   {"kind": "asset", "type": "AnimatorController",
//    "parameters": [{"name": "IsMoving"}, ...],
//    "states": [{"name": "Idle", "clip": "worker_idle",
//                "transitions": [{"to": "Move", "conditions": [{"parameter": "IsMoving"}]}]}, ...],
//    "anyStateTransitions": [{"to": "Dead", "conditions": [{"parameter": "IsDead"}]}]}
// and an Animator component names it ("controller": "worker") and optionally an override set.
// The loader checks every state and parameter name a controller uses, and that an override set
// replaces clips its graph plays.
//
// The client may show currentState()/currentClip() and normalizedTime(), and poses the parts
// that say how they move in each state (AnimatedPart, at the end of this file).
//
// Caveats: one layer; transitions are instant; an exit time is reached once normalised time has
// passed it (a looping state does not re-arm it each loop).
#include "platform/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/time.h"

namespace rts {
namespace {

/// Entries chained by behaviours calling Play from OnStateEnter before we call it a loop.
constexpr int kMaxChainedEntries = 16;

}  // namespace

// The negated test also catches NaN, which fails every comparison and would slip past length <= 0.
void AnimationClip::CheckContent(std::vector<ContentProblem>& out) const {
  if (!(length > 0)) out.push_back({"/length", fmt::format("expected seconds above 0, got {}", length)});
}

// --- AnimatorController ------------------------------------------------------------------------

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
  for (const AnimatorState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

// Returns the first match in list order. That is unambiguous only while no two states share a
// hash, which CheckContent enforces, because the animator remembers its state by hash alone.
const AnimatorState* AnimatorController::FindState(std::uint32_t hash) const {
  for (const AnimatorState& s : states)
    if (s.hash() == hash) return &s;
  return nullptr;
}

const AnimatorState* AnimatorController::DefaultState() const {
  // A name that matches no state yields null instead of falling back to the first state, so the
  // animator then enters nothing.
  if (!defaultState.empty()) return FindState(std::string_view(defaultState));
  return states.empty() ? nullptr : &states.front();
}

void AnimatorController::CheckContent(std::vector<ContentProblem>& out) const {
  // Collects the non-empty parameter names; the conditions of every transition are checked against
  // this set further down, so it has to be filled first.
  std::set<std::string> params;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string at = fmt::format("/parameters/{}/name", i);
    if (parameters[i].name.empty())
      out.push_back({at, "expected a parameter name, got \"\""});
    else if (!params.insert(parameters[i].name).second)
      out.push_back({at, fmt::format("the parameter name \"{}\" is already used", parameters[i].name)});
  }
  if (states.empty()) out.push_back({"/states", "expected at least one state, got none"});
  for (std::size_t i = 0; i < states.size(); ++i) {
    const AnimatorState& s = states[i];
    const std::string at = fmt::format("/states/{}", i);
    if (s.name.empty()) out.push_back({at + "/name", "expected a state name, got \"\""});
    // Compares each state only with those before it, so a clash is reported once, on the later
    // state. Equal names and different names with equal hashes both count, since FindState by hash
    // could reach only the earlier one.
    for (std::size_t j = 0; j < i; ++j)
      if (states[j].hash() == s.hash()) {
        out.push_back({at + "/name", states[j].name == s.name
                                         ? fmt::format("the state name \"{}\" is already used", s.name)
                                         : fmt::format("the state name \"{}\" has the same hash as \"{}\"; "
                                                       "rename one", s.name, states[j].name)});
        break;
      }
    // Zero is allowed and freezes the state's time; NaN is rejected because it fails the
    // comparison.
    if (!(s.speed >= 0))
      out.push_back({at + "/speed", fmt::format("expected a speed of 0 or more, got {}", s.speed)});
  }
  auto checkTransitions = [&](const std::vector<AnimatorTransition>& list, const std::string& at,
                              bool anyState) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const AnimatorTransition& t = list[i];
      const std::string tat = fmt::format("{}/{}", at, i);
      if (!FindState(std::string_view(t.to)))
        out.push_back({tat + "/to",
                       fmt::format("expected the name of a state of this controller, got \"{}\"", t.to)});
      // At run time an unknown parameter reads as false, so a misspelt name would quietly block a
      // condition that wants true. It is reported here instead.
      for (std::size_t c = 0; c < t.conditions.size(); ++c)
        if (!params.contains(t.conditions[c].parameter))
          out.push_back({fmt::format("{}/conditions/{}/parameter", tat, c),
                         fmt::format("expected the name of a parameter of this controller, got \"{}\"",
                                     t.conditions[c].parameter)});
      if (anyState && t.conditions.empty() && t.exitTime < 0)
        out.push_back({tat, "expected conditions or an exit time (an unconditional transition from "
                            "any state would fire every frame)"});
    }
  };
  // A state's own transition may have neither conditions nor an exit time: it then holds at the
  // first look after the state is entered.
  for (std::size_t i = 0; i < states.size(); ++i)
    checkTransitions(states[i].transitions, fmt::format("/states/{}/transitions", i), false);
  checkTransitions(anyStateTransitions, "/anyStateTransitions", true);
  if (!defaultState.empty() && !FindState(std::string_view(defaultState)))
    out.push_back({"/defaultState",
                   fmt::format("expected the name of a state of this controller, got \"{}\"", defaultState)});
}

// --- AnimatorOverrideController ----------------------------------------------------------------

AnimationClip* AnimatorOverrideController::Resolve(AnimationClip* original) const {
  if (!original) return nullptr;
  // The first entry with a replacement wins, and entries without one are passed over. The result
  // is not looked up again: with A to B and B to C in the list, A plays as B.
  for (const Override& o : overrides)
    if (o.original.get() == original && o.replacement) return o.replacement.get();
  return original;
}

void AnimatorOverrideController::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < overrides.size(); ++i) {
    const Override& o = overrides[i];
    const std::string at = fmt::format("/overrides/{}", i);
    if (!o.original) out.push_back({at + "/original", "expected the name of an AnimationClip asset, got nothing"});
    if (!o.replacement)
      out.push_back({at + "/replacement", "expected the name of an AnimationClip asset, got nothing"});
    // A set that names no controller can be used with any graph, so there is nothing to check its
    // originals against.
    if (o.original && controller) {
      const auto& states = controller->states;
      const bool used = std::any_of(states.begin(), states.end(), [&](const AnimatorState& s) {
        return s.clip.get() == o.original.get();
      });
      if (!used)
        out.push_back({at + "/original",
                       fmt::format("expected a clip that a state of controller '{}' plays, got \"{}\"",
                                   controller.name(), o.original.name())});
    }
  }
}

// --- Animator ----------------------------------------------------------------------------------

Animator::Animator(const Animator& other)
    : Component(other), controller(other.controller), overrideController(other.overrideController) {}

// A set without a controller of its own fits every graph, so only two different named graphs are a
// mismatch.
void Animator::CheckContent(std::vector<ContentProblem>& out) const {
  if (overrideController && overrideController->controller && controller &&
      overrideController->controller.get() != controller.get())
    out.push_back({"/overrideController",
                   fmt::format("expected an override set for controller '{}', got '{}' (made for '{}')",
                               controller.name(), overrideController.name(),
                               overrideController->controller.name())});
}

void Animator::Awake() {
  // An animator given only an override set runs the graph that set was made for.
  if (!controller && overrideController && overrideController->controller)
    controller = overrideController->controller;
  InitParameters(true);
  // Parameters are ready before this entry, so behaviours told of it can read them. A state that
  // is already current and exists in the graph is kept with its time.
  if (controller && !currentState())
    if (const AnimatorState* s = controller->DefaultState()) Enter(*s, 0);
}

// Rebuilds the list as declared parameters in controller order, then undeclared ones. With
// keepValues, if the graph declares IsMoving and IsDead as false and the animator holds IsDead and
// IsCarrying as true, the result is IsMoving false, IsDead true, IsCarrying true. Without it only
// the defaults remain.
void Animator::InitParameters(bool keepValues) {
  std::vector<AnimatorParameter> next;
  if (controller)
    for (const AnimatorParameter& p : controller->parameters) {
      AnimatorParameter q = p;
      if (keepValues)
        for (const AnimatorParameter& old : parameters_)
          if (old.name == p.name) q.value = old.value;
      next.push_back(q);
    }
  if (keepValues)
    for (const AnimatorParameter& old : parameters_) {
      const bool declared = std::any_of(next.begin(), next.end(),
                                        [&](const AnimatorParameter& p) { return p.name == old.name; });
      if (!declared) next.push_back(old);
    }
  // Replaced only now, because both loops above still read the old values.
  parameters_ = std::move(next);
  settled_ = false;
}

void Animator::SetBool(std::string_view name, bool value) {
  for (AnimatorParameter& p : parameters_)
    if (p.name == name) {
      // Only a real change wakes the transition search, so a component may write the same flag
      // every frame without losing the saving that settled_ gives.
      if (p.value != value) settled_ = false;
      p.value = value;
      return;
    }
  parameters_.push_back({std::string(name), value});
  settled_ = false;
}

bool Animator::GetBool(std::string_view name) const {
  for (const AnimatorParameter& p : parameters_)
    if (p.name == name) return p.value;
  return false;
}

void Animator::SetController(AnimatorController* newController) {
  controller = AssetRef<AnimatorController>(newController);
  // A set that names no graph survives the switch; its entries apply to whichever clips the new
  // graph shares with them.
  if (overrideController && overrideController->controller &&
      overrideController->controller.get() != newController)
    overrideController = {};
  InitParameters(true);
  // With the hash cleared, Enter finds no previous state, so behaviours get no OnStateExit for the
  // state of the old graph. A null controller leaves the animator here, with no state and its
  // parameters kept.
  stateHash_ = 0;
  stateTime_ = 0;
  if (newController)
    if (const AnimatorState* s = newController->DefaultState()) Enter(*s, 0);
}

void Animator::SetOverrideController(AnimatorOverrideController* set) {
  // Switching first lets SetController drop a set made for the old graph before the new one is
  // installed.
  if (set && set->controller && set->controller.get() != controller.get())
    SetController(set->controller.get());
  // The state time is kept in seconds, so normalised time can jump: 1 s into a 2 s clip is 0.5,
  // but 1.0 once a 1 s clip replaces it. settled_ needs no reset, since only exit times depend on
  // clip length and it stays false while one is in reach.
  overrideController = AssetRef<AnimatorOverrideController>(set);
}

const AnimatorState* Animator::currentState() const {
  // Hash 0 is reserved for having no state. A hash the present graph does not contain also gives
  // null.
  if (!controller || stateHash_ == 0) return nullptr;
  return controller->FindState(stateHash_);
}

AnimationClip* Animator::currentClip() const {
  const AnimatorState* s = currentState();
  if (!s) return nullptr;
  return overrideController ? overrideController->Resolve(s->clip.get()) : s->clip.get();
}

float Animator::ClipLength(const AnimatorState& state) const {
  AnimationClip* clip = overrideController ? overrideController->Resolve(state.clip.get()) : state.clip.get();
  // A missing clip, or one without a positive length, counts as 1 s, so callers can divide by the
  // result.
  return clip && clip->length > 0 ? clip->length : 1.f;
}

float Animator::normalizedTime() const {
  const AnimatorState* s = currentState();
  return s ? stateTime_ / ClipLength(*s) : 0.f;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
  const AnimatorState* s = controller ? controller->FindState(stateName) : nullptr;
  if (!s) {
    Log::Errorf("[Animator]: '{}' cannot play state \"{}\": its controller '{}' has no such state",
                gameObject().name(), stateName, controller.name());
    return;
  }
  Enter(*s, normalizedTime);
}

void Animator::Play(std::uint32_t stateHash, float normalizedTime) {
  const AnimatorState* s = controller ? controller->FindState(stateHash) : nullptr;
  if (!s) {
    Log::Errorf("[Animator]: '{}' cannot play state hash {}: its controller '{}' has no such state",
                gameObject().name(), stateHash, controller.name());
    return;
  }
  Enter(*s, normalizedTime);
}

// Every state change made by Play, a transition or a controller switch comes through here. The
// outermost call loops over the entries that behaviours ask for; calls made from within a
// notification only queue, so no behaviour is told of a new state halfway through an older change.
void Animator::Enter(const AnimatorState& state, float normalizedTime) {
  if (entering_ > 0) {
    // Stores the hash and not a pointer, because the state is looked up again later in whatever
    // controller is set by then.
    pendingPlays_.emplace_back(state.hash(), normalizedTime);
    return;
  }
  ++entering_;
  const AnimatorState* next = &state;
  float nextTime = normalizedTime;
  int chained = 0;
  auto tell = [&](const AnimatorState& s, bool enter) {
    // A copy: a behaviour may register or remove behaviours while being told.
    const std::vector<Registration> list = behaviours_;
    for (const Registration& r : list) {
      // Once the animator is destroyed, the rest of the list is skipped.
      if (r.state != s.hash() || destroyed()) continue;
      Component* c = r.behaviour.get();
      // Destroyed and inactive behaviours miss the notification; it is not repeated when they are
      // enabled later.
      if (!c || !c->isActiveAndEnabled()) continue;
      // The result needs no null test, as AddStateBehaviour registers only components that pass
      // this same cast.
      auto* b = dynamic_cast<StateMachineBehaviour*>(c);
      if (enter)
        b->OnStateEnter(*this, s);
      else
        b->OnStateExit(*this, s);
    }
  };
  while (next) {
    // Exit is told before the fields change, so OnStateExit still reads the old state and its
    // time, while OnStateEnter reads the new ones. Re-entering the current state tells both.
    if (const AnimatorState* prev = currentState()) tell(*prev, false);
    settled_ = false;
    stateHash_ = next->hash();
    // Turns normalised time into seconds: 0.5 of a 2 s clip starts at 1 s. Negative starts become
    // 0.
    stateTime_ = std::max(0.f, nextTime) * ClipLength(*next);
    tell(*next, true);
    next = nullptr;
    // A Play requested in OnStateExit waits here too: the state already chosen is entered and told
    // before the request is followed.
    if (!pendingPlays_.empty() && !destroyed()) {
      // The last Play requested while telling wins, as a later Play replaces an earlier one.
      const auto [hash, time] = pendingPlays_.back();
      pendingPlays_.clear();
      // The first entry is not counted, so 16 more may follow it; the 17th request is logged and
      // dropped, and the animator stays in the state last entered.
      if (++chained > kMaxChainedEntries) {
        Log::Errorf("[Animator]: '{}' state behaviours keep playing new states; stopped in \"{}\"",
                    gameObject().name(), currentState() ? currentState()->name : std::string());
        break;
      }
      next = controller ? controller->FindState(hash) : nullptr;
      nextTime = time;
    }
  }
  // Requests can be left over when the animator was destroyed during a notification; none may leak
  // into a later entry.
  pendingPlays_.clear();
  --entering_;
}

bool Animator::Holds(const AnimatorTransition& t, bool anyState) const {
  // Without this, an any-state transition to Dead on IsDead would restart Dead at every look while
  // the flag stays true. A state's own transition to itself is not held back.
  if (anyState && !t.canTransitionToSelf && AnimatorHash(t.to) == stateHash_) return false;
  for (const AnimatorCondition& c : t.conditions)
    if (GetBool(c.parameter) != c.value) return false;
  // With an exit time of 0.8 and a 2 s clip this holds from 1.6 s on. State time is not wrapped at
  // the end of a clip, so it goes on holding in later loops.
  if (t.exitTime >= 0 && normalizedTime() < t.exitTime) return false;
  return true;
}

const AnimatorTransition* Animator::FirstHolding() const {
  // The controller is used without a test: LateUpdate calls this only with a current state, which
  // implies a controller.
  for (const AnimatorTransition& t : controller->anyStateTransitions)
    if (Holds(t, true)) return &t;
  if (const AnimatorState* s = currentState())
    for (const AnimatorTransition& t : s->transitions)
      if (Holds(t, false)) return &t;
  return nullptr;
}

void Animator::LateUpdate() {
  const AnimatorState* s = currentState();
  if (!s) return;
  // Time advances before the settled_ test, because poses and normalizedTime() need it even when
  // no transition can fire.
  stateTime_ += Time::deltaTime * s->speed;
  if (settled_) return;
  if (const AnimatorTransition* t = FirstHolding()) {
    if (const AnimatorState* target = controller->FindState(std::string_view(t->to))) Enter(*target, 0);
    // settled_ is left false, so the new state's transitions are looked at next frame; this also
    // limits the graph to one transition a frame.
    return;
  }
  // A transition with an exit time can start to hold merely because time passes, so its presence
  // rules out settling.
  auto timed = [](const std::vector<AnimatorTransition>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const AnimatorTransition& t) { return t.exitTime >= 0; });
  };
  settled_ = !timed(controller->anyStateTransitions) && !timed(s->transitions);
}

void Animator::AddStateBehaviour(std::string_view stateName, Component& behaviour) {
  if (!dynamic_cast<StateMachineBehaviour*>(&behaviour)) {
    Log::Errorf("[Animator]: {} is not a state behaviour and cannot be told of state \"{}\"",
                behaviour.TypeName(), stateName);
    return;
  }
  // Without a controller any name is accepted. Registrations are keyed by name hash and survive
  // SetController, so they also apply to a same-named state of a later graph.
  if (controller && !controller->FindState(stateName)) {
    Log::Errorf("[Animator]: '{}' has no state \"{}\" in controller '{}' for the {} to hear",
                gameObject().name(), stateName, controller.name(), behaviour.TypeName());
    return;
  }
  const std::uint32_t hash = AnimatorHash(stateName);
  // Registering the same pair twice has no effect, so a behaviour is told once per entry or exit.
  for (const Registration& r : behaviours_)
    if (r.state == hash && r.behaviour.get() == &behaviour) return;
  // Entries of destroyed behaviours are dropped here and on removal, which keeps the list from
  // growing as components come and go.
  std::erase_if(behaviours_, [](const Registration& r) { return !r.behaviour; });
  behaviours_.push_back({hash, Ref<Component>(&behaviour)});
}

// May be called from within a notification, since Enter walks a copy of the list; a behaviour
// removed that way can still be told in the round under way.
void Animator::RemoveStateBehaviour(std::string_view stateName, const Component& behaviour) {
  const std::uint32_t hash = AnimatorHash(stateName);
  std::erase_if(behaviours_, [&](const Registration& r) {
    return !r.behaviour || (r.state == hash && r.behaviour.get() == &behaviour);
  });
}

}  // namespace rts

// --- AnimatedPart ------------------------------------------------------------------------------
//
// A part's pose is a pure function of its animator's current state and state time, so it needs
// no run-time state of its own and a copied template poses alike. The client folds the poses of
// a shape's animated ancestors into its matrix, innermost first.

namespace rts {

void AnimatedPart::CheckContent(std::vector<ContentProblem>& out) const {
  const Animator* animator = FindAnimator();
  // Only the animator's own controller field is consulted. Without an animator or that field,
  // state names are checked just for being non-empty.
  const AnimatorController* graph = animator ? animator->controller.get() : nullptr;
  for (std::size_t i = 0; i < motions.size(); ++i) {
    const PartMotion& m = motions[i];
    const std::string at = fmt::format("/motions/{}", i);
    if (m.state.empty())
      out.push_back({at + "/state", "expected the name of an animator state"});
    else if (graph && !graph->FindState(std::string_view(m.state)))
      out.push_back({at + "/state", fmt::format("expected a state of controller '{}', got '{}'",
                                                animator->controller.name(), m.state)});
    // Uses the same threshold as PoseOf, which skips the swing for such an axis because it cannot
    // be normalised.
    if (m.degrees != 0 && glm::length(m.axis) < 1e-6f)
      out.push_back({at + "/axis", "expected a non-zero axis for a swing"});
  }
}

const Animator* AnimatedPart::FindAnimator() const {
  // Starts at the part's own object and climbs, so an animator nested inside a model takes over
  // the parts beneath it.
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    if (const Animator* a = o->GetComponent<Animator>()) return a;
  return nullptr;
}

PartPose AnimatedPart::Pose(const Animator* animator) const {
  // The default pose is the identity matrix at full opacity.
  if (!animator) return {};
  return PoseOf(motions, animator->currentStateHash(), animator->stateTime());
}

// Combines every motion whose state name hashes to stateHash; with no match the part stays at
// rest. The result depends only on the arguments, so equal inputs always give the same pose.
PartPose PoseOf(const std::vector<PartMotion>& motions, std::uint32_t stateHash, float seconds) {
  PartPose pose;
  for (const PartMotion& m : motions) {
    if (AnimatorHash(m.state) != stateHash) continue;
    float wave;
    if (m.cycles > 0) {
      // At 2 cycles a second, 0.125 s in, phase 0 gives sin of a quarter turn, 1, while phase 0.5
      // gives three quarters, -1: the opposite leg.
      wave = std::sin(2 * glm::pi<float>() * (m.cycles * seconds + m.phase));
      if (m.oneSided) wave = std::max(wave, 0.f);
    } else {
      // A 2 s ramp is at 0.25 after 0.5 s, so a 90 degree fall has turned 22.5 degrees. A duration
      // of 0 or less counts as finished at once.
      wave = m.duration > 0 ? std::clamp(seconds / m.duration, 0.f, 1.f) : 1.f;
    }
    // Each step multiplies on the right, so a point is scaled first, then swung, then shifted. The
    // shift is therefore not turned or stretched by its own motion.
    Mat4 step = glm::translate(Mat4{1}, m.move * wave);
    if (m.degrees != 0 && glm::length(m.axis) > 1e-6f)
      step = glm::rotate(step, glm::radians(m.degrees * wave), glm::normalize(m.axis));
    step = glm::scale(step, Vec3{1} + m.grow * wave);
    // Later motions act inside the space of earlier ones, so the order of the list matters.
    pose.local = pose.local * step;
    // Fades multiply: two motions with fade 0.5 at wave 0.5 leave 0.75 × 0.75 = 0.5625. The
    // negative half of a sine counts as 0, so opacity never rises above 1.
    pose.opacity *= 1 - std::clamp(m.fade, 0.f, 1.f) * std::clamp(wave, 0.f, 1.f);
  }
  return pose;
}

}  // namespace rts
