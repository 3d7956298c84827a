#pragma once
// Animation as data: clips, a controller (a small state graph driven by boolean parameters),
// override sets that swap clips, the Animator component that runs the graph per object, and
// AnimatedPart: how a named part of a model moves in each state. The match never reads a pose;
// only the client does, to draw.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"

namespace rts {

/// Stable 32-bit hash of a state or parameter name (FNV-1a over its bytes).
constexpr std::uint32_t AnimatorHash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

class AnimationClip : public Asset {
  RTS_ASSET(AnimationClip)
 public:
  // --- Designer data ---
  float length = 1;  ///< seconds [> 0]; normalised state time is state time / length

  void VisitFields(FieldVisitor& v) override { v("length", length, Above(0)); }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

/// One test of a transition: the named boolean parameter has this value.
struct AnimatorCondition {
  std::string parameter;
  bool value = true;
  void Fields(FieldVisitor& v) {
    v("parameter", parameter);
    v("value", value);
  }
};

/// A way out of a state, taken when every condition holds (and, with an exit time, once the
/// state has played that far). Transitions are instant: there is no cross-fade.
struct AnimatorTransition {
  std::string to;                             ///< name of the state entered
  std::vector<AnimatorCondition> conditions;  ///< all must hold; none: only the exit time decides
  float exitTime = -1;  ///< normalised state time it waits for; < 0: no wait
  /// For "any state" transitions only: may it re-enter the state already playing? Off by default
  /// so that a parameter held true does not restart its state every frame.
  bool canTransitionToSelf = false;
  void Fields(FieldVisitor& v) {
    v("to", to);
    v("conditions", conditions);
    v("exitTime", exitTime);
    v("canTransitionToSelf", canTransitionToSelf);
  }
};

struct AnimatorState {
  std::string name;
  AssetRef<AnimationClip> clip;  ///< none: the state lasts 1 s per normalised unit
  float speed = 1;               ///< multiplies the time the state advances by [>= 0]
  std::vector<AnimatorTransition> transitions;
  void Fields(FieldVisitor& v) {
    v("name", name);
    v("clip", clip);
    v("speed", speed, AtLeast(0));
    v("transitions", transitions);
  }
  std::uint32_t hash() const { return AnimatorHash(name); }
};

struct AnimatorParameter {
  std::string name;
  bool value = false;  ///< the default in a controller, the current value in an animator
  void Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
  }
};

/// A state graph: states, their transitions, the transitions that may fire from any state, and
/// the parameters with their defaults.
class AnimatorController : public Asset {
  RTS_ASSET(AnimatorController)
 public:
  // --- Designer data ---
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  /// Tried before the current state's own transitions, in order.
  std::vector<AnimatorTransition> anyStateTransitions;
  std::string defaultState;  ///< empty: the first state

  void VisitFields(FieldVisitor& v) override {
    v("parameters", parameters);
    v("states", states);
    v("anyStateTransitions", anyStateTransitions);
    v("defaultState", defaultState);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// First state with that name or hash, or null.
  const AnimatorState* FindState(std::string_view name) const;
  const AnimatorState* FindState(std::uint32_t hash) const;
  const AnimatorState* DefaultState() const;
};

/// An override set: the same graph with some clips replaced (a worker's carrying walk, an
/// escaping unit's run).
class AnimatorOverrideController : public Asset {
  RTS_ASSET(AnimatorOverrideController)
 public:
  struct Override {
    AssetRef<AnimationClip> original;
    AssetRef<AnimationClip> replacement;
    void Fields(FieldVisitor& v) {
      v("original", original);
      v("replacement", replacement);
    }
  };

  // --- Designer data ---
  /// The graph it overrides; none: whatever graph the animator already runs.
  AssetRef<AnimatorController> controller;
  std::vector<Override> overrides;

  void VisitFields(FieldVisitor& v) override {
    v("controller", controller);
    v("overrides", overrides);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// The clip that plays in place of `original` (itself when not overridden).
  AnimationClip* Resolve(AnimationClip* original) const;
};

class Animator;

/// Told when an animator enters or leaves a state it was registered for. Implement it on a
/// component and register that component with Animator::AddStateBehaviour.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorState& state) = 0;
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorState& /*state*/) {}
};

/// Runs a controller's graph for one object.
///
/// A frame (in LateUpdate, so that it sees the parameters every component set in this frame's
/// Update whatever their order): the current state's time advances by deltaTime × its speed;
/// then the first transition that holds is taken — any-state transitions first, then the current
/// state's, each list in order — at most one per frame. Entering a state (by a transition or
/// Play) restarts its time at 0 and tells the behaviours registered for it, in registration order.
class Animator : public Component {
  RTS_COMPONENT(Animator)
 public:
  Animator() = default;
  /// Copies designer data and the parameters; behaviour registrations stay with the original.
  Animator(const Animator& other);

  // --- Designer data ---
  /// Set from content; in play change it with SetController, which restarts the graph.
  AssetRef<AnimatorController> controller;
  /// none: the graph's own clips. In play change it with SetOverrideController.
  AssetRef<AnimatorOverrideController> overrideController;

  static constexpr std::uint32_t StringToHash(std::string_view name) { return AnimatorHash(name); }

  // --- Parameters ---
  /// Sets a boolean parameter. A name the controller does not declare is kept all the same, so a
  /// unit can write its whole set of flags into a graph that reads only some of them.
  void SetBool(std::string_view name, bool value);
  /// The value, or false for a parameter never declared or set.
  bool GetBool(std::string_view name) const;
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }

  // --- Controller and override set ---
  /// Switches to another graph: parameters it declares take its defaults unless already set,
  /// and its default state is entered. The override set is dropped when it was made for a
  /// different graph.
  void SetController(AnimatorController* newController);
  /// Installs an override set (none: back to the graph's own clips). A set naming another graph
  /// switches to that graph first. The current state keeps playing; restart it with
  /// Play(currentStateHash()) to show the new clip from its start.
  void SetOverrideController(AnimatorOverrideController* set);
  AnimatorOverrideController* activeOverrideController() const { return overrideController.get(); }

  // --- States ---
  /// Enters the state from its start (normalised time `normalizedTime`, default 0), also when it
  /// is already the current state. An unknown name or hash is logged and changes nothing.
  void Play(std::string_view stateName, float normalizedTime = 0);
  void Play(std::uint32_t stateHash, float normalizedTime = 0);
  /// The state playing, or null without a controller.
  const AnimatorState* currentState() const;
  /// Hash of the current state's name (AnimatorHash); 0 without a state.
  std::uint32_t currentStateHash() const { return stateHash_; }
  /// Seconds the current state has played (times its speed).
  float stateTime() const { return stateTime_; }
  /// State time over the clip's length: 0 at entry, 1 after one pass, above 1 as it goes on.
  float normalizedTime() const;
  /// The clip the current state shows, after the override set; null when it has none.
  AnimationClip* currentClip() const;

  // --- Behaviours ---
  /// `behaviour` (a component that implements StateMachineBehaviour) hears entries and exits
  /// of the named state. Held as a Ref: a destroyed behaviour is skipped. A component that is not
  /// a StateMachineBehaviour is refused with an error.
  void AddStateBehaviour(std::string_view stateName, Component& behaviour);
  void RemoveStateBehaviour(std::string_view stateName, const Component& behaviour);

  void Awake() override;
  void LateUpdate() override;

  void VisitFields(FieldVisitor& v) override {
    v("controller", controller);
    v("overrideController", overrideController);
  }
  void VisitState(FieldVisitor& v) override {
    settled_ = false;  // a visitor may write the parameters
    v("parameters", parameters_);
    v("stateHash", stateHash_);
    v("stateTime", stateTime_);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  void InitParameters(bool keepValues);
  void Enter(const AnimatorState& state, float normalizedTime);
  const AnimatorTransition* FirstHolding() const;
  bool Holds(const AnimatorTransition& t, bool anyState) const;
  float ClipLength(const AnimatorState& state) const;

  // --- Run-time state ---
  std::vector<AnimatorParameter> parameters_;  ///< declared ones in controller order, then others
  std::uint32_t stateHash_ = 0;
  float stateTime_ = 0;
  struct Registration {
    std::uint32_t state;
    Ref<Component> behaviour;
  };
  std::vector<Registration> behaviours_;
  /// Play called from inside a behaviour's notification: carried out after it, not nested.
  int entering_ = 0;
  std::vector<std::pair<std::uint32_t, float>> pendingPlays_;
  /// No transition held when last looked at, and none that could be looked at depends on time:
  /// until a parameter changes or another state is entered, none will. Most animators spend
  /// most frames so (a walking unit stays walking), and each look compares parameter names.
  bool settled_ = false;
};

/// One movement of a part while its animator is in `state`: a swing about `axis`, a shift and a
/// swell, each `amplitude × wave`. With `cycles` > 0 the wave is a sine of that many periods a
/// second (walking legs, breathing); with `cycles` 0 it is a ramp from 0 to 1 over `duration`
/// seconds of state time that then holds (falling over, fading out).
struct PartMotion {
  std::string state;       ///< animator state name it plays in
  Vec3 axis{1, 0, 0};      ///< swing axis in the part's own space
  float degrees = 0;       ///< swing amplitude
  Vec3 move{0, 0, 0};      ///< metres, shift amplitude in the part's own space
  Vec3 grow{0, 0, 0};      ///< scale becomes 1 + grow × wave on each axis
  float cycles = 1;        ///< periods a second [>= 0]; 0: a one-way ramp
  float phase = 0;         ///< fraction of a period the sine starts at (0.5: the opposite leg)
  float duration = 1;      ///< seconds of a ramp [> 0]
  float fade = 0;          ///< the part and all below it lose this much opacity × wave [0, 1]
  /// Only the positive half of the sine: a strike or a hop that comes back, never the opposite.
  bool oneSided = false;
  void Fields(FieldVisitor& v) {
    v("state", state);
    v("axis", axis);
    v("degrees", degrees);
    v("move", move);
    v("grow", grow);
    v("cycles", cycles, AtLeast(0));
    v("phase", phase);
    v("duration", duration, Above(0));
    v("fade", fade, Between(0, 1));
    v("oneSided", oneSided);
  }
};

/// The pose of a part at one moment: a matrix applied in the part's own space (about its origin,
/// the joint) before its children and shapes, and how opaque the part is.
struct PartPose {
  Mat4 local{1};
  float opacity = 1;
};

/// A named part of a model that moves with its animator's state: a leg that swings while the
/// unit walks, an arm that strikes while it attacks, the whole body that falls when it dies. The
/// part's object origin is its joint. Presentation only: it changes no transform and nothing in
/// the match reads it; the client applies the pose when it draws.
class AnimatedPart : public Component {
  RTS_COMPONENT(AnimatedPart)
 public:
  // --- Designer data ---
  std::vector<PartMotion> motions;  ///< every motion of the current state applies, in order

  void VisitFields(FieldVisitor& v) override { v("motions", motions); }
  void CheckContent(std::vector<ContentProblem>& out) const override;

  /// The animator that drives this part: the nearest one on this object or above it; null when
  /// there is none.
  const Animator* FindAnimator() const;
  /// The pose for `animator`'s current state and state time (null: at rest).
  PartPose Pose(const Animator* animator) const;
};

/// The pose of `motions` in state `stateHash`, `seconds` into it.
PartPose PoseOf(const std::vector<PartMotion>& motions, std::uint32_t stateHash, float seconds);

}  // namespace rts
