/*
 * Checks the scene's life cycle: hook order, fixed steps, timed invocations, destruction, copying,
 * lookup, state hashing and moving objects between scenes. Small components record what the scene
 * calls on them, either as counts or as lines in a trace that tests compare whole, so a missing,
 * extra or misplaced hook fails. Tests build objects first, then advance frames with Step or Tick
 * and look at the result. Time's fields are static, so a test sets the ones it needs before
 * stepping.
 */
#include "platform/scene.h"

#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;

// Points at the running test's trace, or is null when nobody listens. It is a global because the
// scene creates components itself, for instance when copying a template, and there is no place to
// hand them a sink.
std::vector<std::string>* g_trace = nullptr;

/// Writes every hook it hears into the trace as "name:Hook".
class Tracer : public Component {
  RTS_COMPONENT(Tracer)
 public:
  std::string id = "t";
  // VisitFields lists designer data and VisitState run-time data. Copying goes through both, as
  // the Instantiate test shows: target and peer are remapped and updates keeps its value.
  Ref<GameObject> target;           // designer field, remapped on copies
  Ref<Tracer> peer;                 // designer field
  int updates = 0;                  // state
  void VisitFields(FieldVisitor& v) override {
    v("id", id);
    v("target", target);
    v("peer", peer);
  }
  void VisitState(FieldVisitor& v) override { v("updates", updates); }
  // The id is read at the moment of the call, so one tracer can appear under two names if its id
  // is set between hooks.
  void Say(const char* hook) {
    if (g_trace) g_trace->push_back(id + ":" + hook);
  }
  void Awake() override { Say("Awake"); }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void FixedUpdate() override { Say("FixedUpdate"); }
  void Update() override {
    ++updates;
    Say("Update");
  }
  void LateUpdate() override { Say("LateUpdate"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
  void Ping() { Say("Ping"); }
  // Invoke finds methods by the names listed here; a method left out of the list cannot be invoked
  // by name.
  RTS_INVOKABLES(Tracer, RTS_INVOKABLE_ENTRY(Tracer, "Ping", &Tracer::Ping))
};

// Counts calls without tracing them, for tests that care how often a hook ran and not in which
// order.
class Counter : public Component {
  RTS_COMPONENT(Counter)
 public:
  int fixed = 0, updates = 0, pings = 0;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  void Ping() { ++pings; }
  RTS_INVOKABLES(Counter, RTS_INVOKABLE_ENTRY(Counter, "Ping", &Counter::Ping))
};

class Spawner : public Component {
  RTS_COMPONENT(Spawner)
 public:
  // Guards against creating another object on every later frame.
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    auto& t = scene()->CreateObject("late").AddComponent<Tracer>();
    t.id = "late";
  }
};

class Killer : public Component {
  RTS_COMPONENT(Killer)
 public:
  // A Ref rather than a plain pointer: after the first kill get() returns null, so later updates
  // do nothing.
  Ref<Tracer> victim;
  void Update() override {
    if (auto* v = victim.get()) scene()->DestroyImmediate(*v);
  }
};

class SceneTest : public testing::SceneFixture {
 protected:
  SceneTest() { g_trace = &trace; }
  // The trace belongs to this class and is destroyed before the fixture's own members. Resetting
  // the scene here lets hooks fired by its teardown write to a living vector; only then is the
  // global cleared.
  ~SceneTest() override {
    scene.reset();
    g_trace = nullptr;
  }
  // On an active object Awake and OnEnable have already run under the default id when this
  // returns. On an inactive one they come later and carry the given id.
  Tracer& AddTracer(GameObject& o, std::string id) {
    auto& t = o.AddComponent<Tracer>();
    t.id = std::move(id);
    return t;
  }
  std::vector<std::string> trace;
};

TEST_F(SceneTest, FrameRunsHooksInTheDocumentedOrder) {
  // Awake and OnEnable happen at creation; the frame then starts, fixes, updates, invokes,
  // and destroys, in that order.
  auto& o = scene->CreateObject("A");
  // The id is set after AddComponent's Awake, so creation hooks carry the default id.
  auto& a = AddTracer(o, "a");
  EXPECT_THAT(trace, ElementsAre("t:Awake", "t:OnEnable"));
  trace.clear();
  // Neither call acts at once, even with a delay of 0: both wait for their place in the coming
  // frame, and the invocation still runs because destruction comes last.
  a.Invoke("Ping", 0);
  scene->Destroy(o);
  scene->Tick(0.02f);
  EXPECT_THAT(trace, ElementsAre("a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate", "a:Ping",
                                 "a:OnDisable", "a:OnDestroy"));
}

TEST_F(SceneTest, ComponentsRunInCreationOrderAndNewOnesWaitForTheNextFrame) {
  auto& o1 = scene->CreateObject("1");
  auto& o2 = scene->CreateObject("2");
  AddTracer(o2, "b");
  AddTracer(o1, "a");
  Time::fixedDeltaTime = 0;  // no fixed steps: this test is about Update
  Step();
  trace.clear();

  // The spawner is the newest component, so its Update runs after those of "b" and "a", and the
  // new tracer's creation hooks land between the updates and the late updates.
  o1.AddComponent<Spawner>();
  Step();
  // "b" was added first; the spawned tracer awoke during Update but waits for the next frame.
  EXPECT_THAT(trace, ElementsAre("b:Update", "a:Update", "t:Awake", "t:OnEnable", "b:LateUpdate",
                                 "a:LateUpdate"));
  trace.clear();
  // Start hooks run as a pass of their own before any Update, which puts "late:Start" ahead of the
  // older "b:Update". The id is "late" by now, since the spawner set it after creation.
  Step();
  EXPECT_THAT(trace, ElementsAre("late:Start", "b:Update", "a:Update", "late:Update", "b:LateUpdate",
                                 "a:LateUpdate", "late:LateUpdate"));
}

/// Frame hooks reached through a base, kept protected, or only one of the three: the scene
/// calls just the hooks each type has, whatever the way it has them.
class LateOnly : public Component {
  RTS_COMPONENT(LateOnly)
 protected:
  void LateUpdate() override {
    if (g_trace) g_trace->push_back("late-only:LateUpdate");
  }
};
class InheritsTracer : public Tracer {
  RTS_COMPONENT(InheritsTracer)
};

TEST_F(SceneTest, EachFrameHookRunsOnTheComponentsThatHaveItInCreationOrder) {
  Time::fixedDeltaTime = 1.0f / 30.0f;  // one fixed step a frame
  auto& o = scene->CreateObject("o");
  // Created first, it leads the LateUpdate pass and is absent from the other two, which shows that
  // each pass keeps creation order on its own.
  o.AddComponent<LateOnly>();
  o.AddComponent<InheritsTracer>().id = "heir";
  auto& doomed = AddTracer(o, "doomed");
  AddTracer(o, "last");
  Step();
  trace.clear();
  // The destroyed tracer sits between two living ones, so closing the gap must not skip or reorder
  // "last".
  scene->Destroy(doomed);
  Step();
  trace.clear();
  Step();  // after the destroyed one is compacted away
  EXPECT_THAT(trace, ElementsAre("heir:FixedUpdate", "last:FixedUpdate", "heir:Update",
                                 "last:Update", "late-only:LateUpdate", "heir:LateUpdate",
                                 "last:LateUpdate"));
}

TEST_F(SceneTest, InactiveObjectsAwakeOnFirstActivationAndEnableDisableAlternate) {
  auto& parent = scene->CreateObject("P");
  parent.SetActive(false);
  // A child of an inactive parent is inactive in the hierarchy although its own flag was never
  // cleared, so its hooks are held back.
  auto& child = scene->CreateObject("C", &parent);
  AddTracer(child, "c");
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.SetActive(true);
  EXPECT_THAT(trace, ElementsAre("c:Awake", "c:OnEnable"));
  trace.clear();
  auto& t = *child.GetComponent<Tracer>();
  // OnEnable needs both an enabled component and an active object. The first call here gives the
  // single OnDisable, the next three change nothing the component can feel, and the final
  // activation gives the single OnEnable.
  t.SetEnabled(false);
  t.SetEnabled(false);
  parent.SetActive(false);  // already disabled: no second OnDisable
  t.SetEnabled(true);       // object inactive: nothing yet
  parent.SetActive(true);
  EXPECT_THAT(trace, ElementsAre("c:OnDisable", "c:OnEnable"));
}

// One row of the frame-time table: frames frames of dt seconds each at timeScale, and the total
// number of fixed steps expected over them.
struct StepCase {
  float dt;
  int frames;
  float timeScale;
  int fixedSteps;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in its output.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.frames << " frames of " << c.dt << " s at time scale " << c.timeScale;
}

class FixedStepTest : public testing::SceneFixture,
                      public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepTest, RunsTheFixedStepsThatFallDue) {
  const auto p = GetParam();
  auto& c = scene->CreateObject("c").AddComponent<Counter>();
  Time::timeScale = p.timeScale;
  Step(p.frames, p.dt);
  EXPECT_EQ(c.fixed, p.fixedSteps);
  EXPECT_EQ(c.updates, p.frames);
  // The clock advances by the cut frame time multiplied by the scale. The tolerance allows for
  // rounding in a sum of many floats.
  EXPECT_NEAR(Time::time, std::min(p.dt, Time::maximumDeltaTime) * p.frames * p.timeScale, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, FixedStepTest,
                         ::testing::Values(StepCase{1.f / 30, 30, 1, 50},  // the match's frame
                                           StepCase{0.02f, 50, 1, 50},     // one step a frame
                                           StepCase{1.f / 60, 60, 1, 50},  // some frames none
                                           StepCase{0.1f, 10, 1, 50},      // five a frame
                                           StepCase{1.f / 30, 30, 0.5f, 25},
                                           StepCase{1.f / 30, 30, 0, 0},   // frozen
                                           StepCase{1.f, 3, 1, 50}),       // long frames are cut
                         [](const auto& info) {
                           // "Frame33ms_TimeScale100pct": frame time and time scale tell them apart.
                           return "Frame" + std::to_string(std::lround(info.param.dt * 1000)) +
                                  "ms_TimeScale" +
                                  std::to_string(std::lround(info.param.timeScale * 100)) + "pct";
                         });

TEST_F(SceneTest, TimeScaleZeroFreezesInvocationsAndDelayedDestruction) {
  auto& o = scene->CreateObject("o");
  auto& c = o.AddComponent<Counter>();
  c.InvokeRepeating("Ping", 0.1f, 0.1f);
  scene->Destroy(o, 0.5f);
  Time::timeScale = 0;
  // Sixty frames would be 2 s at normal speed, well past both the first ping at 0.1 s and the
  // destruction at 0.5 s, so a timer that ignored the scale would show here.
  Step(60);
  EXPECT_EQ(c.pings, 0);
  EXPECT_EQ(c.updates, 60);  // updates still run, with deltaTime 0
  EXPECT_FLOAT_EQ(Time::deltaTime, 0);
  Time::timeScale = 1;
  Step(9);  // 0.3 s
  // Pings fall due at 0.1, 0.2 and 0.3 s, counted from when time began to move again.
  EXPECT_EQ(c.pings, 3);
  Step(6);  // past 0.5 s
  EXPECT_EQ(scene->Find("o"), nullptr);
}

TEST_F(SceneTest, InvokeRepeatingKeepsItsRhythmAndCancelStopsIt) {
  auto& a = scene->CreateObject("a").AddComponent<Counter>();
  auto& b = scene->CreateObject("b").AddComponent<Counter>();
  a.InvokeRepeating("Ping", 0, 0.2f);
  b.Invoke("Ping", 0.5f);
  EXPECT_TRUE(a.IsInvoking("Ping"));
  Step(30);  // one second: calls at 0, 0.2, ..., 1.0
  EXPECT_EQ(a.pings, 6);
  EXPECT_EQ(b.pings, 1);
  // A single invocation leaves the queue once it has fired, while the repeating one stays until it
  // is cancelled.
  EXPECT_FALSE(b.IsInvoking("Ping"));
  a.CancelInvoke("Ping");
  EXPECT_FALSE(a.IsInvoking());
  Step(30);
  EXPECT_EQ(a.pings, 6);
}

TEST_F(SceneTest, InvocationsSkipInactiveObjectsAndUnknownNamesAreReported) {
  auto& o = scene->CreateObject("o");
  auto& c = o.AddComponent<Counter>();
  c.InvokeRepeating("Ping", 0, 0.1f);
  o.SetActive(false);
  Step(15);
  EXPECT_EQ(c.pings, 0);
  o.SetActive(true);
  Step(3);
  // Three frames are 0.1 s, one interval. The calls that fell due during the 0.5 s of inactivity
  // are lost, not made up in a burst.
  EXPECT_EQ(c.pings, 1);
  // An unknown name is reported by Invoke itself: no frame runs between this call and the check.
  c.Invoke("Pong", 0);
  EXPECT_THAT(log.Errors(), ElementsAre("Trying to Invoke method: Counter.Pong couldn't be called."));
}

TEST_F(SceneTest, DestroyIsDeferredToFrameEndAndRefsDieWithIt) {
  auto& o = scene->CreateObject("o");
  auto& child = scene->CreateObject("child", &o);
  auto& t = AddTracer(child, "c");
  Ref<GameObject> ro(o);
  Ref<Tracer> rt(t);
  scene->Destroy(o);
  scene->Destroy(o);  // a second request is ignored
  EXPECT_TRUE(ro);
  EXPECT_TRUE(rt);
  // The child goes with its parent at the end of this frame, and refs to the child's components
  // turn null along with it.
  Step();
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rt);
  EXPECT_EQ(rt.get(), nullptr);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "c:OnDestroy"), 1);
  EXPECT_EQ(scene->objectCount(), 0u);
}

TEST_F(SceneTest, ComponentDestroyedDuringAnotherUpdateIsSkippedAtOnce) {
  auto& o = scene->CreateObject("o");
  // The killer is created before its victim, so its Update runs first in the frame. The victim's
  // Update was still to come and must not run on a destroyed component.
  auto& k = o.AddComponent<Killer>();
  auto& victim = AddTracer(scene->CreateObject("v"), "v");
  k.victim = victim;
  Ref<Tracer> rv(victim);
  Step();
  EXPECT_FALSE(rv);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "v:Update"), 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "v:OnDestroy"), 1);
  // Destroying a component leaves its object in the scene, still found by name.
  EXPECT_EQ(scene->Find("v")->GetComponent<Tracer>(), nullptr);
}

TEST_F(SceneTest, DelayedDestroyOfOneComponentLeavesTheObject) {
  auto& o = scene->CreateObject("o");
  auto& c = o.AddComponent<Counter>();
  Ref<Counter> rc(c);
  scene->Destroy(c, 0.1f);
  // Two frames reach about 0.067 s and four reach about 0.133 s, so the checks lie on either side
  // of the 0.1 s delay.
  Step(2);
  EXPECT_TRUE(rc);
  Step(2);
  EXPECT_FALSE(rc);
  EXPECT_EQ(scene->Find("o"), &o);
}

TEST_F(SceneTest, RefsToAReusedSlotStayDead) {
  auto& a = scene->CreateObject("a");
  Ref<GameObject> ra(a);
  scene->DestroyImmediate(a);
  auto& b = scene->CreateObject("b");  // may take a's slot
  // Slots can be reused, so a ref has to tell the old occupant from the new one; matching on the
  // slot alone would bring this one back to life as "b".
  EXPECT_FALSE(ra);
  EXPECT_TRUE(Ref<GameObject>(b));
}

TEST_F(SceneTest, InstantiateRemapsInternalRefsAndKeepsExternalOnes) {
  // A template tree: root with a tracer whose refs point into the tree and outside it.
  GameObject proto("Proto");
  auto& external = scene->CreateObject("External");
  auto child = std::make_unique<GameObject>("Child");
  // AdoptChild takes over the unique_ptr but the object itself stays where it is, so the raw
  // pointer remains valid.
  GameObject* childRaw = child.get();
  proto.AdoptChild(std::move(child));
  auto& rootTracer = proto.AddComponent<Tracer>();
  auto& childTracer = childRaw->AddComponent<Tracer>();
  rootTracer.id = "root";
  rootTracer.target = *childRaw;
  rootTracer.peer = childTracer;
  childTracer.target = external;
  childTracer.updates = 7;  // run-time state travels with a copy of a live object
  EXPECT_TRUE(trace.empty());  // templates run no hooks

  auto& copy = scene->Instantiate(proto, Vec3(5, 0, 1), EulerDegrees({0, 90, 0}));
  auto* copyChild = copy.Find("Child");
  // An ASSERT, since the lines below dereference the pointer.
  ASSERT_NE(copyChild, nullptr);
  auto* t = copy.GetComponent<Tracer>();
  EXPECT_EQ(t->id, "root");
  EXPECT_EQ(t->target.get(), copyChild);
  EXPECT_EQ(t->peer.get(), copyChild->GetComponent<Tracer>());
  EXPECT_EQ(copyChild->GetComponent<Tracer>()->target.get(), &external);
  EXPECT_EQ(copyChild->GetComponent<Tracer>()->updates, 7);
  EXPECT_EQ(rootTracer.target.get(), childRaw);  // the template is untouched
  EXPECT_NEAR(glm::distance(copy.transform().position(), Vec3(5, 0, 1)), 0, 1e-5);
  // Awake runs in tree order once the whole copy exists.
  EXPECT_THAT(trace, ElementsAre("root:Awake", "root:OnEnable", "t:Awake", "t:OnEnable"));
}

TEST_F(SceneTest, WorldTransformFollowsParents) {
  auto& p = scene->CreateObject("p");
  p.transform().SetPosition({10, 0, 0});
  p.transform().SetRotation(EulerDegrees({0, 90, 0}));
  auto& c = scene->CreateObject("c", &p);
  c.transform().SetLocalPosition({0, 0, 1});
  // A turn of 90 degrees about y carries local +z onto world +x, so (0, 0, 1) under a parent at x
  // = 10 ends up at x = 11.
  EXPECT_NEAR(glm::distance(c.transform().position(), Vec3(11, 0, 0)), 0, 1e-5);
  c.SetParent(nullptr);  // keeps the world pose
  EXPECT_NEAR(glm::distance(c.transform().position(), Vec3(11, 0, 0)), 0, 1e-5);
  // Find follows slash-separated paths through parents, so the path breaks when the child leaves
  // "p" and works again when it returns.
  EXPECT_EQ(scene->Find("p/c"), nullptr);
  c.SetParent(&p, false);
  EXPECT_EQ(scene->Find("p/c"), &c);
}

TEST_F(SceneTest, FindsObjectsAndComponentsByType) {
  auto& a = scene->CreateObject("a");
  auto& b = scene->CreateObject("b");
  auto& ca = a.AddComponent<Counter>();
  auto& cb = b.AddComponent<Counter>();
  b.SetActive(false);
  EXPECT_EQ(scene->FindObjectOfType<Counter>(), &ca);
  // Passing true includes components on inactive objects; the default leaves them out.
  EXPECT_THAT(scene->FindObjectsOfType<Counter>(true), ElementsAre(&ca, &cb));
  EXPECT_THAT(scene->FindObjectsOfType<Counter>(), ElementsAre(&ca));
  EXPECT_EQ(scene->Find("b"), nullptr);  // inactive
}

// Finding by a base type gathers every subtype, interleaved as they were created, and keeps
// doing so while components are destroyed, compacted away and new types join.
TEST_F(SceneTest, FindingByABaseTypeKeepsCreationOrderAcrossSubtypes) {
  auto& a = scene->CreateObject("a");
  auto& b = scene->CreateObject("b");
  Tracer& t1 = AddTracer(a, "t1");
  auto& h1 = b.AddComponent<InheritsTracer>();
  Tracer& t2 = AddTracer(b, "t2");
  EXPECT_THAT(scene->FindObjectsOfType<Tracer>(), ElementsAre(&t1, &h1, &t2));
  EXPECT_THAT(scene->FindObjectsOfType<InheritsTracer>(), ElementsAre(&h1));
  EXPECT_EQ(scene->FindObjectOfType<LateOnly>(), nullptr);

  scene->DestroyImmediate(t1);
  // No frame has run since the destruction, so the search itself must pass over the dead entry
  // before the lists are compacted.
  EXPECT_EQ(scene->FindObjectOfType<Tracer>(), &h1);
  Step();  // compacts the lists
  auto& late = scene->CreateObject("late").AddComponent<LateOnly>();
  auto& h2 = a.AddComponent<InheritsTracer>();
  EXPECT_THAT(scene->FindObjectsOfType<Tracer>(), ElementsAre(&h1, &t2, &h2));
  EXPECT_EQ(scene->FindObjectOfType<LateOnly>(), &late);

  // A type whose every member is gone is still recognised when a new one joins.
  scene->DestroyImmediate(h1);
  scene->DestroyImmediate(h2);
  Step();
  EXPECT_THAT(scene->FindObjectsOfType<Tracer>(), ElementsAre(&t2));
  // Searching by the common base merges components of different types, and t2 still comes before
  // late because it was created first.
  EXPECT_THAT(scene->FindObjectsOfType<Component>(), ElementsAre(&t2, &late));
  auto& h3 = scene->CreateObject("c").AddComponent<InheritsTracer>();
  EXPECT_THAT(scene->FindObjectsOfType<Tracer>(), ElementsAre(&t2, &h3));
  EXPECT_THAT(scene->FindObjectsOfType<Component>(), ElementsAre(&t2, &late, &h3));
}

TEST_F(SceneTest, StateHashIsEqualForEqualRunsAndSeesState) {
  auto run = [](std::uint64_t seed) {
    Time::Reset();
    // The clock and the random stream are static and would carry over from the previous run, so
    // both are reset before anything in the scene uses them.
    Random::InitState(seed);
    Scene s;
    s.MakeActive();
    auto& o = s.CreateObject("o");
    o.AddComponent<Counter>();
    // The only part of a run that depends on the seed, so differing hashes mean that the hash
    // covers transforms.
    o.transform().SetPosition({Random::Range(0.f, 10.f), 0, 0});
    for (int i = 0; i < 10; ++i) s.Tick(1.f / 30);
    return s.StateHash();
  };
  EXPECT_EQ(run(1), run(1));
  EXPECT_NE(run(1), run(2));
}

TEST_F(SceneTest, ObjectsMarkedToSurviveMoveToTheNextScene) {
  auto& keep = scene->CreateObject("Keep");
  AddTracer(keep, "k");
  scene->CreateObject("Drop");
  scene->DontDestroyOnLoad(keep);
  // The survivors must be taken out before NewScene replaces the scene that owns them. The vector
  // holds them in between, until Adopt hands them to the new scene.
  auto survivors = scene->TakeSurvivors();
  ASSERT_EQ(survivors.size(), 1u);
  trace.clear();
  NewScene("Next");
  scene->Adopt(std::move(survivors));
  EXPECT_TRUE(trace.empty());  // moving is no destruction
  EXPECT_NE(scene->Find("Keep"), nullptr);
  EXPECT_EQ(scene->Find("Drop"), nullptr);
  Time::fixedDeltaTime = 0;
  Step();
  // The tracer never ran a frame in its first scene, so its Start is still due, while Awake and
  // OnEnable are not repeated.
  EXPECT_THAT(trace, ElementsAre("k:Start", "k:Update", "k:LateUpdate"));
}

}  // namespace
}  // namespace rts
