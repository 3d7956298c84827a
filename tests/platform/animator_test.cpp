#include "platform/animator.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

#include "platform/content/content.h"
#include "platform/log.h"
#include "platform/scene.h"

#include <cmath>
#include <glm/trigonometric.hpp>

namespace rts {
namespace {

/// Makes its state play once per trigger, as a unit's took-damage state does, and keeps a log.
class OneShot : public Component, public StateMachineBehaviour {
  RTS_COMPONENT(OneShot)
 public:
  std::vector<std::string> heard;
  void OnStateEnter(Animator& animator, const AnimatorState& state) override {
    heard.push_back("enter " + state.name);
    animator.SetBool("TookDamage", false);
  }
  void OnStateExit(Animator&, const AnimatorState& state) override { heard.push_back("exit " + state.name); }
};

/// Plays another state as soon as its state is entered.
class Redirect : public Component, public StateMachineBehaviour {
  RTS_COMPONENT(Redirect)
 public:
  std::string to;
  void OnStateEnter(Animator& a, const AnimatorState&) override { a.Play(to); }
};

AnimatorTransition When(std::string to, std::vector<AnimatorCondition> conditions, float exitTime = -1) {
  AnimatorTransition t;
  t.to = std::move(to);
  t.conditions = std::move(conditions);
  t.exitTime = exitTime;
  return t;
}

class AnimatorTest : public testing::SceneFixture {
 protected:
  AnimatorTest() {
    idle.length = 1;
    move.length = 0.5f;
    hit.length = 0.4f;
    carry.length = 0.8f;
    graph.parameters = {{"IsIdle", true}, {"IsMoving", false}, {"TookDamage", false}, {"IsDead", false}};
    AnimatorState sIdle{"Idle", &idle, 1, {When("Move", {{"IsMoving", true}})}};
    AnimatorState sMove{"Move", &move, 1, {When("Idle", {{"IsIdle", true}, {"IsMoving", false}})}};
    AnimatorState sHit{"TakeDamage", &hit, 1, {When("Idle", {}, 1)}};
    AnimatorState sDead{"Dead", nullptr, 1, {}};
    graph.states = {sIdle, sMove, sHit, sDead};
    graph.anyStateTransitions = {When("Dead", {{"IsDead", true}}), When("TakeDamage", {{"TookDamage", true}})};
    carrying.overrides = {{&move, &carry}};
  }

  Animator& MakeAnimated(std::string name = "Worker") {
    GameObject& o = scene->CreateObject(std::move(name));
    o.AddComponent<OneShot>();
    Animator& a = o.AddComponent<Animator>();
    a.SetController(&graph);
    return a;
  }

  AnimationClip idle, move, hit, carry;
  AnimatorController graph;
  AnimatorOverrideController carrying;
};

TEST_F(AnimatorTest, ParametersDriveTransitionsOnePerFrame) {
  Animator& a = MakeAnimated();
  EXPECT_EQ(a.currentStateHash(), AnimatorHash("Idle"));
  EXPECT_TRUE(a.GetBool("IsIdle"));  // the controller's default

  a.SetBool("IsIdle", false);
  a.SetBool("IsMoving", true);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Move");
  EXPECT_FLOAT_EQ(a.stateTime(), 0);  // entered this frame, from its start

  scene->Tick(0.1f);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.1f / 0.5f);

  // Back to idle needs both conditions.
  a.SetBool("IsIdle", true);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Move");
  a.SetBool("IsMoving", false);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Idle");

  // Any-state transitions come first and only one is taken in a frame.
  a.SetBool("IsDead", true);
  a.SetBool("TookDamage", true);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Dead");
  EXPECT_EQ(a.currentStateHash(), Animator::StringToHash("Dead"));
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AnimatorTest, AnAnimatorAtRestStillAnswersEveryChange) {
  // Frames in which no transition holds let the animator rest until something changes: each
  // change below must still be seen on the next frame.
  Animator& a = MakeAnimated();
  scene->Run(0.5f, 0.1f);
  EXPECT_EQ(a.currentState()->name, "Idle");

  a.SetBool("IsIdle", true);  // the same value: nothing to do
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Idle");
  a.SetBool("IsMoving", true);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Move");

  // A state entered by Play leaves by its exit time, with no parameter changing.
  a.SetBool("IsMoving", false);
  scene->Tick(0.1f);
  ASSERT_EQ(a.currentState()->name, "Idle");
  scene->Run(0.3f, 0.1f);
  a.Play("TakeDamage");
  scene->Tick(0.2f);
  EXPECT_EQ(a.currentState()->name, "TakeDamage");
  scene->Tick(0.25f);
  EXPECT_EQ(a.currentState()->name, "Idle");

  // Another graph is looked at afresh.
  AnimationClip stand;
  AnimatorController other;
  other.parameters = {{"IsMoving", false}};
  other.states = {AnimatorState{"Stand", &stand, 1, {When("Walk", {{"IsMoving", true}})}},
                  AnimatorState{"Walk", &stand, 1, {}}};
  a.SetBool("IsMoving", true);
  a.SetController(&other);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "Walk");
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AnimatorTest, EntryBehaviourMakesAStatePlayOncePerTrigger) {
  Animator& a = MakeAnimated();
  auto& shot = *a.GetComponent<OneShot>();
  a.AddStateBehaviour("TakeDamage", shot);

  a.SetBool("TookDamage", true);
  scene->Tick(0.1f);
  EXPECT_EQ(a.currentState()->name, "TakeDamage");
  EXPECT_FALSE(a.GetBool("TookDamage"));  // cleared by the behaviour on entry
  EXPECT_EQ(shot.heard, (std::vector<std::string>{"enter TakeDamage"}));

  // The clip (0.4 s) runs out and the exit-time transition goes back to Idle, once.
  scene->Run(0.3f, 0.1f);
  EXPECT_EQ(a.currentState()->name, "TakeDamage");
  scene->Run(0.2f, 0.1f);
  EXPECT_EQ(a.currentState()->name, "Idle");
  scene->Run(1, 0.1f);
  EXPECT_EQ(shot.heard, (std::vector<std::string>{"enter TakeDamage", "exit TakeDamage"}));

  // A held any-state parameter does not restart the state it leads to every frame.
  a.RemoveStateBehaviour("TakeDamage", shot);
  a.SetBool("TookDamage", true);
  scene->Run(0.3f, 0.1f);
  EXPECT_EQ(a.currentState()->name, "TakeDamage");
  EXPECT_NEAR(a.stateTime(), 0.2f, 1e-5f);
  EXPECT_EQ(shot.heard.size(), 2u);  // removed: no longer told
}

TEST_F(AnimatorTest, PlayRestartsAStateFromItsStart) {
  Animator& a = MakeAnimated();
  auto& shot = *a.GetComponent<OneShot>();
  a.SetBool("IsIdle", false);
  a.AddStateBehaviour("Move", shot);
  a.Play("Move");
  scene->Run(0.3f, 0.1f);
  EXPECT_NEAR(a.stateTime(), 0.3f, 1e-5f);

  a.Play("Move");
  EXPECT_EQ(a.stateTime(), 0);
  EXPECT_EQ(shot.heard, (std::vector<std::string>{"enter Move", "exit Move", "enter Move"}));

  a.Play(a.currentStateHash(), 0.5f);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.5f);

  a.Play("Run");
  a.Play(AnimatorHash("Walk"));
  EXPECT_EQ(a.currentState()->name, "Move");
  EXPECT_EQ(log.Errors(),
            (std::vector<std::string>{
                "[Animator]: 'Worker' cannot play state \"Run\": its controller '' has no such state",
                fmt::format("[Animator]: 'Worker' cannot play state hash {}: its controller '' has no "
                            "such state",
                            AnimatorHash("Walk"))}));
}

TEST_F(AnimatorTest, PlayFromAnEntryBehaviourChainsInsteadOfNesting) {
  Animator& a = MakeAnimated();
  auto& r = a.gameObject().AddComponent<Redirect>();
  r.to = "Move";
  a.AddStateBehaviour("Idle", r);
  a.Play("Idle");
  EXPECT_EQ(a.currentState()->name, "Move");

  a.AddStateBehaviour("Move", r);
  r.to = "Move";
  a.Play("Move");
  EXPECT_EQ(a.currentState()->name, "Move");
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "[Animator]: 'Worker' state behaviours keep playing new states; stopped in \"Move\""}));
}

TEST_F(AnimatorTest, OverrideSetReplacesClipsAndIsReadBack) {
  Animator& a = MakeAnimated();
  a.SetBool("IsIdle", false);
  a.Play("Move");
  EXPECT_EQ(a.currentClip(), &move);
  EXPECT_EQ(a.activeOverrideController(), nullptr);

  a.SetOverrideController(&carrying);
  EXPECT_EQ(a.activeOverrideController(), &carrying);
  EXPECT_EQ(a.currentState()->name, "Move");  // installing keeps the state...
  a.Play(a.currentStateHash());               // ...and the caller restarts it for the new clip
  EXPECT_EQ(a.currentClip(), &carry);
  scene->Run(0.3f, 0.1f);
  EXPECT_NEAR(a.normalizedTime(), 0.3f / 0.8f, 1e-5f);

  a.Play("Idle");
  EXPECT_EQ(a.currentClip(), &idle);  // not overridden

  // A set made for another graph switches to that graph; clearing goes back to plain clips.
  AnimatorController other;
  other.states = {{"Hover", &idle, 1, {}}};
  AnimatorOverrideController flying;
  flying.controller = &other;
  a.SetBool("IsDead", true);
  a.SetOverrideController(&flying);
  EXPECT_EQ(a.controller.get(), &other);
  EXPECT_EQ(a.currentState()->name, "Hover");
  EXPECT_TRUE(a.GetBool("IsDead"));  // parameters carry over the switch
  a.SetOverrideController(nullptr);
  EXPECT_EQ(a.activeOverrideController(), nullptr);
}

TEST_F(AnimatorTest, StateTimeFollowsScaledTimeAndCopiesStartFresh) {
  Animator& a = MakeAnimated();
  a.AddStateBehaviour("Idle", *a.GetComponent<OneShot>());
  a.SetBool("IsMoving", true);
  scene->Tick(0.1f);
  Time::timeScale = 0;
  scene->Run(1, 0.1f);
  EXPECT_EQ(a.stateTime(), 0);
  Time::timeScale = 1;

  // An undeclared parameter is kept; a copy starts in the default state without registrations.
  a.SetBool("IsWaving", true);
  EXPECT_TRUE(a.GetBool("IsWaving"));
  EXPECT_FALSE(a.GetBool("NeverSet"));
  GameObject& copy = scene->Instantiate(a.gameObject());
  Animator& b = *copy.GetComponent<Animator>();
  EXPECT_EQ(b.currentState()->name, "Idle");
  EXPECT_FALSE(b.GetBool("IsMoving"));
  const auto heard = copy.GetComponent<OneShot>()->heard;
  b.Play("Idle");
  EXPECT_EQ(copy.GetComponent<OneShot>()->heard, heard);  // the original's registration stayed behind

  // Parameters and state are match state.
  const std::uint64_t before = scene->StateHash();
  b.SetBool("IsDead", true);
  EXPECT_NE(scene->StateHash(), before);
}

TEST_F(AnimatorTest, BehaviourRegistrationIsChecked) {
  Animator& a = MakeAnimated();
  a.AddStateBehaviour("TakeDamage", a);
  a.AddStateBehaviour("Fly", *a.GetComponent<OneShot>());
  EXPECT_EQ(log.Errors(),
            (std::vector<std::string>{
                "[Animator]: Animator is not a state behaviour and cannot be told of state \"TakeDamage\"",
                "[Animator]: 'Worker' has no state \"Fly\" in controller '' for the OneShot to hear"}));
}

TEST(AnimatorContent, ControllersAreCheckedWhenLoaded) {
  TypeRegistry types;
  RegisterPlatformTypes(types);
  Content content;
  const bool ok = content.LoadTexts(
      {{"clips.json", R"({"kind": "assets", "items": {
          "idle": {"type": "AnimationClip", "length": 1},
          "walk": {"type": "AnimationClip", "length": 0.5},
          "swim": {"type": "AnimationClip", "length": 0}}})"},
       {"worker.json", R"({"kind": "asset", "type": "AnimatorController",
          "parameters": [{"name": "IsMoving"}],
          "states": [{"name": "Idle", "clip": "idle",
                      "transitions": [{"to": "Move", "conditions": [{"parameter": "IsMoving"}]},
                                      {"to": "Run", "conditions": [{"parameter": "IsRunning"}]}]},
                     {"name": "Move", "clip": "walk"}],
          "anyStateTransitions": [{"to": "Idle"}],
          "defaultState": "Sleep"})"},
       {"carry.json", R"({"kind": "asset", "type": "AnimatorOverrideController",
          "controller": "worker", "overrides": [{"original": "swim", "replacement": "walk"}]})"},
       {"soldier.json", R"({"kind": "template", "components": [
          {"type": "Animator", "controller": "worker", "overrideController": "carry"}]})"}},
      types);
  EXPECT_FALSE(ok);
  EXPECT_EQ(content.errors(),
            (std::vector<std::string>{
                "clips.json: /items/swim/length: expected a number greater than 0, got 0",
                "worker.json: /states/0/transitions/1/to: expected the name of a state of this "
                "controller, got \"Run\"",
                "worker.json: /states/0/transitions/1/conditions/0/parameter: expected the name of a "
                "parameter of this controller, got \"IsRunning\"",
                "worker.json: /anyStateTransitions/0: expected conditions or an exit time (an "
                "unconditional transition from any state would fire every frame)",
                "worker.json: /defaultState: expected the name of a state of this controller, got "
                "\"Sleep\"",
                "carry.json: /overrides/0/original: expected a clip that a state of controller 'worker' "
                "plays, got \"swim\""}));

  // What loaded is usable: a copy of the template runs the graph.
  Scene scene;
  scene.MakeActive();
  GameObject& soldier = scene.Instantiate(*content.FindTemplate("soldier"));
  Animator& a = *soldier.GetComponent<Animator>();
  EXPECT_EQ(a.activeOverrideController(), content.Find<AnimatorOverrideController>("carry"));
  EXPECT_EQ(a.currentState(), nullptr);  // the default state names nothing
  a.Play("Move");
  a.SetBool("IsMoving", true);
  EXPECT_EQ(a.currentClip(), content.Find<AnimationClip>("walk"));
}

// Where a pose sends the point one metre below the joint (a foot under a hip): the swing's angle
// and direction read back from the matrix.
Vec3 Foot(const PartPose& pose) { return Vec3{pose.local * Vec4{0, -1, 0, 1}}; }

TEST(AnimatedPart, MotionsPlayOnlyInTheirStateAsASwingARampAndAFade) {
  const PartMotion swing{.state = "Move", .axis = {1, 0, 0}, .degrees = 30, .cycles = 1};
  const PartMotion strike{.state = "Attack", .axis = {1, 0, 0}, .degrees = -90, .cycles = 1,
                          .oneSided = true};
  const PartMotion fall{.state = "Dead", .axis = {1, 0, 0}, .degrees = 90, .cycles = 0,
                        .duration = 0.5f, .fade = 1};
  const std::vector<PartMotion> motions{swing, strike, fall};
  const float s30 = std::sin(glm::radians(30.f)), c30 = std::cos(glm::radians(30.f));
  struct Case {
    const char* state;
    float seconds;
    Vec3 foot;
    float opacity;
  } cases[] = {
      {"Idle", 0.25f, {0, -1, 0}, 1},           // no motion for this state: at rest
      {"Move", 0.25f, {0, -c30, -s30}, 1},      // a quarter period: the full swing back
      {"Move", 0.75f, {0, -c30, s30}, 1},       // three quarters: the full swing forward
      {"Attack", 0.25f, {0, 0, 1}, 1},          // the strike lifts the arm forward
      {"Attack", 0.75f, {0, -1, 0}, 1},         // one-sided: it never swings back past rest
      {"Dead", 0.25f, {0, -0.7071f, -0.7071f}, 0.5f},  // half way down the ramp, half faded
      {"Dead", 3.0f, {0, 0, -1}, 0},            // the ramp holds at its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state << " at " << c.seconds << " s");
    const PartPose pose = PoseOf(motions, AnimatorHash(c.state), c.seconds);
    EXPECT_NEAR(glm::distance(Foot(pose), c.foot), 0, 1e-4);
    EXPECT_NEAR(pose.opacity, c.opacity, 1e-4);
  }
}

TEST_F(AnimatorTest, PartPosesFromTheNearestAnimatorAbove) {
  Animator& a = MakeAnimated();
  GameObject& leg = scene->CreateObject("Leg");
  leg.SetParent(&a.gameObject(), false);
  GameObject& shin = scene->CreateObject("Shin");
  shin.SetParent(&leg, false);
  auto& part = shin.AddComponent<AnimatedPart>();
  part.motions = {{.state = "Move", .axis = {1, 0, 0}, .degrees = 40, .cycles = 1}};
  EXPECT_EQ(part.FindAnimator(), &a);
  a.SetBool("IsMoving", true);
  Step();          // enters Move at the end of this frame
  Step(1, 0.25f);  // a quarter period into the walk
  ASSERT_EQ(a.currentStateHash(), AnimatorHash("Move"));
  const Vec3 foot = Foot(part.Pose(part.FindAnimator()));
  EXPECT_NEAR(foot.z, -std::sin(glm::radians(40.f)), 0.05f);
  EXPECT_EQ(Foot(part.Pose(nullptr)), (Vec3{0, -1, 0}));  // no animator: at rest
}

TEST(AnimatorContent, PartMotionsAreCheckedAgainstTheirAnimatorsStates) {
  TypeRegistry types;
  RegisterPlatformTypes(types);
  Content content;
  const bool ok = content.LoadTexts(
      {{"walker.json", R"({"kind": "asset", "type": "AnimatorController",
          "states": [{"name": "Idle"}, {"name": "Move"}]})"},
       {"unit.json", R"({"kind": "template", "components": [
          {"type": "Animator", "controller": "walker"}],
          "children": [{"name": "Leg", "components": [{"type": "AnimatedPart", "motions": [
            {"state": "Move", "degrees": 30},
            {"state": "Swim", "degrees": 30},
            {"state": "Idle", "axis": [0, 0, 0], "degrees": 10},
            {"state": "", "fade": 2}]}]}]})"}},
      types);
  EXPECT_FALSE(ok);
  EXPECT_EQ(content.errors(),
            (std::vector<std::string>{
                "unit.json: /children/0/components/0/motions/3/fade: expected a number from 0 to 1, "
                "got 2",
                "unit.json: /children/0/components/0/motions/1/state: expected a state of "
                "controller 'walker', got 'Swim'",
                "unit.json: /children/0/components/0/motions/2/axis: expected a non-zero axis for a "
                "swing",
                "unit.json: /children/0/components/0/motions/3/state: expected the name of an "
                "animator state"}));
}

}  // namespace
}  // namespace rts
