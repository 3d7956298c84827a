#include "platform/animator.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

#include "platform/content/content.h"
#include "platform/log.h"
#include "platform/scene.h"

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

}  // namespace
}  // namespace rts
