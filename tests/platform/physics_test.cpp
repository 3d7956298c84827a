/*
 * Drives physics through small scenes: layer names and masks, ray casts, overlap queries, terrain,
 * and the start and end of trigger contacts. A test builds objects with the fixture's helpers,
 * then queries Physics directly or lets frames run with Step, and compares results as lists of
 * object names. Trigger calls travel from TriggerLog components through the global g_events into
 * the running fixture's list, and their order is part of what is checked. Layer changes, disabling
 * and deactivating show in queries at once, while a moved transform needs a Step or SyncTransforms
 * first. New contacts are reported during Step.
 */
#include "platform/physics/physics.h"

#include <gmock/gmock.h>
#include <functional>
#include <gtest/gtest.h>

#include "platform/terrain.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Points at the running fixture's list and is null otherwise. Components have no other way to
// reach the fixture, so TriggerLog::Say must check it before writing.
std::vector<std::string>* g_events = nullptr;

/// Writes "object:Enter:otherObject" / "object:Exit:otherObject" for every trigger call it hears.
class TriggerLog : public Component {
  RTS_COMPONENT(TriggerLog)
 public:
  void OnTriggerEnter(Component& other) override { Say("Enter", other); }
  void OnTriggerExit(Component& other) override { Say("Exit", other); }
  // Names the objects rather than the components, so the text shows which collider's object was
  // passed as `other`, even when the hearer sits on a parent.
  void Say(const char* what, Component& other) {
    if (g_events)
      g_events->push_back(gameObject().name() + ":" + what + ":" + other.gameObject().name());
  }
};

// Where both sides of a contact hear it, the expected lists name the object whose collider was
// made first, then the other. Reordering the helper calls in a test therefore changes its expected
// events.
class PhysicsTest : public testing::SceneFixture {
 protected:
  PhysicsTest() { g_events = &events; }
  // Runs before the list and the base fixture's scene are destroyed, so an exit sent while the
  // scene goes down finds null instead of a dead vector.
  ~PhysicsTest() override { g_events = nullptr; }

  /// Flat ground on the terrain layer, its corner at `corner`, with a collider.
  TerrainCollider& FlatGround(Vec3 corner, float size, int resolution) {
    GameObject& g = scene->CreateObject("ground");
    g.SetLayer(Layers::kTerrain);
    g.transform().SetPosition(corner);
    auto& t = g.AddComponent<Terrain>();
    // Size and resolution are set before Rebuild, and the collider is added after it, so the
    // collider meets a finished height field. The position is a corner, not the centre: corner -40
    // with size 80 covers -40 to 40.
    t.size = {size, size};
    t.resolution = resolution;
    t.Rebuild();
    return g.AddComponent<TerrainCollider>();
  }

  GameObject& Sphere(const char* name, Vec3 pos, float r, int layer = 0, bool trigger = false,
                     bool rigid = false) {
    GameObject& o = scene->CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition(pos);
    auto& c = o.AddComponent<SphereCollider>();
    c.SetRadius(r);
    c.SetTrigger(trigger);
    // Kinematic, so the object stays where the test puts it, and an enter or exit can come only
    // from a move, a switch or a removal the test itself makes.
    if (rigid) o.AddComponent<Rigidbody>().isKinematic = true;
    o.AddComponent<TriggerLog>();
    return o;
  }
  // Takes full edge lengths: size 2 at z = 10 has its near face at z = 9. It adds no Rigidbody, so
  // a test that wants contacts between the box and other static colliders must add one.
  GameObject& Box(const char* name, Vec3 pos, Vec3 size, Quat rot = IdentityQuat(), int layer = 0) {
    GameObject& o = scene->CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPositionAndRotation(pos, rot);
    o.AddComponent<BoxCollider>().SetSize(size);
    o.AddComponent<TriggerLog>();
    return o;
  }

  std::vector<std::string> events;
};

// Keeps order and repeats, so ElementsAre also catches a wrong sort and a collider listed twice.
std::vector<std::string> Names(const std::vector<Collider*>& cs) {
  std::vector<std::string> out;
  for (auto* c : cs) out.push_back(c->gameObject().name());
  return out;
}

std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.gameObject()->name());
  return out;
}

// --- Layers -------------------------------------------------------------------------------------

TEST(LayerMaskTest, NamesAndMasksRoundTrip) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), Layers::kIgnoreRaycast);
  EXPECT_EQ(LayerMask::NameToLayer("Unit"), Layers::kUnit);
  EXPECT_EQ(LayerMask::NameToLayer("Hidden"), Layers::kHidden);
  EXPECT_EQ(LayerMask::NameToLayer("unit"), -1);  // exact, case-sensitive
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(Layers::kTerrain), "Terrain");
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  // An unknown name adds no bit to the mask. NameToLayer gives -1 for such a name, which could not
  // be used as a shift count.
  LayerMask m = LayerMask::GetMask({"Unit", "Terrain", "NoSuchLayer"});
  EXPECT_EQ(m.value, (1u << Layers::kUnit) | (1u << Layers::kTerrain));
  EXPECT_FALSE(LayerMask::DefaultRaycastLayers().Contains(Layers::kIgnoreRaycast));
  EXPECT_TRUE(LayerMask::DefaultRaycastLayers().Contains(31));
}

// --- Ray casts
// ------------------------------------------------------------------------------------

TEST_F(PhysicsTest, RaycastReturnsTheNearestHitAlongTheRay) {
  // The farther sphere is made first, so returning the first collider created would fail. The
  // nearer one has its surface at 5 - 1 = 4, which is why a length of 3.5 falls short below.
  Sphere("far", {0, 0, 10}, 1);
  Sphere("near", {0, 0, 5}, 1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit));
  EXPECT_EQ(hit.gameObject()->name(), "near");
  EXPECT_NEAR(hit.distance, 4, 1e-4);
  EXPECT_NEAR(hit.point.z, 4, 1e-4);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4);
  EXPECT_FALSE(Physics::Raycast(Vec3(0), kForward, hit, 3.5f));  // too short
  EXPECT_FALSE(Physics::Raycast(Vec3(0), -kForward, hit));
  // A zero direction counts as a miss; it has no length to normalize by.
  EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0), hit));
}

TEST_F(PhysicsTest, RaycastAllListsEveryColliderNearestFirst) {
  // Made out of distance order, so the result has to be sorted. The surfaces lie at 9, 19 and 29,
  // and a length of 25 drops the last. The sphere at x = 5 spans 4 to 6 and never meets the ray.
  Sphere("c", {0, 0, 30}, 1);
  Box("a", {0, 0, 10}, Vec3(2));
  Sphere("b", {0, 0, 20}, 1);
  Sphere("aside", {5, 0, 20}, 1);
  auto hits = Physics::RaycastAll(Vec3(0), kForward);
  EXPECT_THAT(Names(hits), ElementsAre("a", "b", "c"));
  EXPECT_NEAR(hits[0].distance, 9, 1e-4);
  EXPECT_THAT(Names(Physics::RaycastAll(Vec3(0), kForward, 25.f)), ElementsAre("a", "b"));
}

TEST_F(PhysicsTest, RayMasksSelectLayersAndTheDefaultMaskSkipsIgnoreRaycast) {
  // The nearest sphere is on the layer the default mask leaves out, so each cast below picks a
  // different one of the three by mask alone.
  Sphere("body", {0, 0, 5}, 1, Layers::kIgnoreRaycast);
  Sphere("unit", {0, 0, 10}, 1, Layers::kUnit);
  Sphere("ground", {0, 0, 15}, 1, Layers::kTerrain);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit));
  EXPECT_EQ(hit.gameObject()->name(), "unit");
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit, Physics::kInfinity,
                               LayerMask::Of(Layers::kTerrain)));
  EXPECT_EQ(hit.gameObject()->name(), "ground");
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit, Physics::kInfinity, LayerMask::All()));
  EXPECT_EQ(hit.gameObject()->name(), "body");
  EXPECT_FALSE(Physics::Raycast(Vec3(0), kForward, hit, Physics::kInfinity,
                                LayerMask::Of(Layers::kBuilding)));
}

TEST_F(PhysicsTest, LayerChangesApplyToTheNextQuery) {
  GameObject& o = Sphere("s", {0, 0, 5}, 1);
  EXPECT_TRUE(Physics::Raycast(Vec3(0), kForward));
  // No Step or SyncTransforms follows: the layer is honoured by the very next query, unlike a
  // moved transform.
  o.SetLayer(Layers::kIgnoreRaycast);
  EXPECT_FALSE(Physics::Raycast(Vec3(0), kForward));
}

TEST_F(PhysicsTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
  Sphere("trigger", {0, 0, 5}, 1, 0, true);
  Sphere("solid", {0, 0, 10}, 1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit));
  EXPECT_EQ(hit.gameObject()->name(), "trigger");
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit, Physics::kInfinity,
                               LayerMask::DefaultRaycastLayers(), QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.gameObject()->name(), "solid");
  // A query that passes no trigger argument goes by this switch, so the same call that hit the
  // trigger above now passes through it.
  Physics::queriesHitTriggers = false;
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit));
  EXPECT_EQ(hit.gameObject()->name(), "solid");
  // The switch is static and outlives the fixture, so later tests in the same process depend on it
  // being true again.
  Physics::queriesHitTriggers = true;
}

TEST_F(PhysicsTest, RaysStartingInsideAColliderDoNotHitIt) {
  Sphere("sphere", {0, 0, 0}, 2);
  Box("box", {10, 0, 0}, Vec3(4));
  GameObject& cap = scene->CreateObject("capsule");
  cap.transform().SetPosition({20, 0, 0});
  cap.AddComponent<CapsuleCollider>();
  // The rays start off centre and leave through the far side, so these also show that a surface
  // met from within is not reported.
  EXPECT_FALSE(Physics::Raycast(Vec3(0.5f, 0, 0), kForward));
  EXPECT_FALSE(Physics::Raycast(Vec3(10.5f, 0, 0), kForward));
  EXPECT_FALSE(Physics::Raycast(Vec3(20, 0.5f, 0), kForward));
}

TEST_F(PhysicsTest, RaysHitRotatedScaledAndOffsetShapes) {
  // A box turned 45 degrees about y: its corner points at the ray.
  Box("box", {0, 0, 10}, Vec3(2), EulerDegrees({0, 45, 0}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0), kForward, hit));
  EXPECT_NEAR(hit.distance, 10 - std::sqrt(2.f), 1e-4);
  // A capsule lying along x, scaled 2 along its axis, offset by its centre.
  GameObject& cap = scene->CreateObject("capsule");
  cap.transform().SetPosition({0, 0, 30});
  cap.transform().SetLocalScale({2, 1, 1});
  auto& c = cap.AddComponent<CapsuleCollider>();
  // Direction 0 lays the axis along x, the axis that is scaled by 2. Height 4 becomes 8 and the
  // centre offset 1 becomes 2, so the whole capsule spans 2 - 4 = -2 to 2 + 4 = 6. The rounded
  // ends take 0.5 each, leaving the axis from -1.5 to 5.5.
  c.SetDirection(0);
  c.SetHeight(4);
  c.SetCenter({1, 0, 0});  // scaled: 2 along world x
  ASSERT_TRUE(Physics::Raycast(Vec3(5.4f, 0, 20), kForward, hit));
  EXPECT_EQ(hit.gameObject()->name(), "capsule");  // axis spans x from -1.5 to 5.5 (plus radius)
  EXPECT_FALSE(Physics::Raycast(Vec3(6.6f, 0, 20), kForward, hit));
  Bounds b = c.bounds();
  EXPECT_NEAR(b.min().x, -2.f, 1e-4);
  EXPECT_NEAR(b.max().x, 6.f, 1e-4);
}

// --- Overlaps
// ---------------------------------------------------------------------------------------

TEST_F(PhysicsTest, OverlapSphereFindsEveryShapeItTouchesInCreationOrder) {
  Box("box", {3, 0, 0}, Vec3(2), EulerDegrees({0, 45, 0}));  // corner at x = 3 - 1.414
  Sphere("sphere", {-3, 0, 0}, 1);
  GameObject& cap = scene->CreateObject("capsule");
  cap.transform().SetPosition({0, 4, 0});  // lowest point at y = 3
  cap.AddComponent<CapsuleCollider>();
  Sphere("far", {0, 0, 10}, 1);
  // The nearest points lie at about 1.586 for the turned box, 2 for the sphere and 3 for the
  // capsule. Each radius is chosen just under or over one of these, so testing against bounds
  // instead of the true shapes would show.
  EXPECT_THAT(Names(Physics::OverlapSphere(Vec3(0), 1.5f)), IsEmpty());
  EXPECT_THAT(Names(Physics::OverlapSphere(Vec3(0), 1.6f)), ElementsAre("box"));
  EXPECT_THAT(Names(Physics::OverlapSphere(Vec3(0), 2.1f)), ElementsAre("box", "sphere"));
  EXPECT_THAT(Names(Physics::OverlapSphere(Vec3(0), 3.1f)),
              ElementsAre("box", "sphere", "capsule"));
  EXPECT_THAT(Names(Physics::OverlapSphere(Vec3(0), 3.1f, LayerMask::Of(Layers::kUnit))),
              IsEmpty());
}

TEST_F(PhysicsTest, CollidersFollowTheirTransformsAndLeaveTheWorldWhenDisabled) {
  GameObject& o = Sphere("s", {0, 0, 0}, 1);
  EXPECT_EQ(Physics::OverlapSphere(Vec3(10, 0, 0), 0.5f).size(), 0u);
  o.transform().SetPosition({10, 0, 0});
  // Transforms are otherwise read again during a frame. Without this call the query below would
  // still find the sphere at the origin.
  Physics::SyncTransforms();
  EXPECT_EQ(Physics::OverlapSphere(Vec3(10, 0, 0), 0.5f).size(), 1u);
  // Takes effect without a sync or a Step, and the collider's bounds collapse to zero extents
  // while it is out of the world.
  o.GetComponent<SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(Physics::OverlapSphere(Vec3(10, 0, 0), 0.5f).size(), 0u);
  Bounds b = o.GetComponent<SphereCollider>()->bounds();
  EXPECT_EQ(b.extents, Vec3(0));
  o.GetComponent<SphereCollider>()->SetEnabled(true);
  // The collider itself is enabled again here, so its absence from the next query comes from the
  // inactive object alone.
  o.SetActive(false);
  EXPECT_EQ(Physics::OverlapSphere(Vec3(10, 0, 0), 0.5f).size(), 0u);
  o.SetActive(true);
  EXPECT_EQ(Physics::OverlapSphere(Vec3(10, 0, 0), 0.5f).size(), 1u);
  // The next frame re-reads transforms by itself.
  o.transform().SetPosition({20, 0, 0});
  Step();
  EXPECT_EQ(Physics::OverlapSphere(Vec3(20, 0, 0), 0.5f).size(), 1u);
}

TEST_F(PhysicsTest, AColliderMovedOnlyThroughItsAncestorsIsFoundWhereTheyTookIt) {
  // Colliders are re-read only when their transform or an ancestor's changed: each way of
  // changing one must reach a collider two levels down.
  GameObject& top = scene->CreateObject("top");
  GameObject& mid = scene->CreateObject("mid", &top);
  GameObject& s = Sphere("s", {0, 0, 0}, 0.5f);
  // With false the local transform is kept rather than the world position, so the sphere's place
  // follows from the chain of parents.
  s.SetParent(&mid, false);
  s.transform().SetLocalPosition({1, 0, 0});
  struct Case {
    const char* change;
    std::function<void()> apply;
    Vec3 expected;  ///< where the sphere's centre is then
  };
  // The cases build on each other, so their order matters. With top at x = 10, the sphere's local
  // (1,0,0) is turned by mid to (0,0,-1), tripled to (0,0,-3), then turned by top to (-3,0,0),
  // giving x = 7. Without top, mid's own turn and scale leave (0,0,-3). Every move is longer than
  // the sphere's radius, so a collider left at its old place is not found.
  const std::vector<Case> cases = {
      {"top moves", [&] { top.transform().SetPosition({10, 0, 0}); }, {11, 0, 0}},
      {"mid turns", [&] { mid.transform().SetLocalRotation(EulerDegrees({0, 90, 0})); }, {10, 0, -1}},
      {"mid grows", [&] { mid.transform().SetLocalScale({3, 3, 3}); }, {10, 0, -3}},
      {"top turns by Rotate", [&] { top.transform().Rotate({0, 90, 0}); }, {7, 0, 0}},
      {"mid moves to another parent", [&] { mid.SetParent(nullptr, false); }, {0, 0, -3}},
      {"the sphere itself moves", [&] { s.transform().SetLocalPosition({0, 0, 1}); }, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Step();  // read once as it stands, so the change below is the one to notice
    c.apply();
    Step();
    EXPECT_THAT(Names(Physics::OverlapSphere(c.expected, 0.1f)), ElementsAre("s"));
  }
}

/// Moves an object in the systems' frame step, as navigation moves its agents.
class Mover : public SceneSystem {
 public:
  Ref<GameObject> target;
  void Update(float) override {
    if (target) target->transform().SetPosition({30, 0, 0});
  }
};

/// Counts what an overlap at the mover's destination finds, in Update and in LateUpdate.
class Probe : public Component {
  RTS_COMPONENT(Probe)
 public:
  std::size_t inUpdate = 0, inLateUpdate = 0;
  void Update() override { inUpdate = Physics::OverlapSphere({30, 0, 0}, 0.5f).size(); }
  void LateUpdate() override { inLateUpdate = Physics::OverlapSphere({30, 0, 0}, 0.5f).size(); }
};

// Update runs before the systems' step, so the probe finds nothing there yet. LateUpdate runs
// after it and must find the sphere at x = 30 in the same frame, with no SyncTransforms call from
// the mover.
TEST_F(PhysicsTest, QueriesAfterTheSystemsStepSeeWhatTheSystemsMoved) {
  GameObject& s = Sphere("s", {0, 0, 0}, 1);
  PhysicsSystem::Of(*scene);
  scene->AddSystem(std::make_unique<Mover>()).target = &s;
  auto& probe = scene->CreateObject("probe").AddComponent<Probe>();
  Step();
  EXPECT_EQ(probe.inUpdate, 0u);
  EXPECT_EQ(probe.inLateUpdate, 1u);
}

// --- Terrain
// ---------------------------------------------------------------------------------------

TEST_F(PhysicsTest, ADownwardRayFindsTheTerrainHeightEverywhere) {
  GameObject& g = scene->CreateObject("ground");
  g.SetLayer(Layers::kTerrain);
  // The corner at -20 with size 40 centres the field on the origin and lifts it by 1, so the
  // object's own height has to enter both the ray hit and SampleHeight. The hill's position is
  // relative to the corner: (20, 20) is the world's origin.
  g.transform().SetPosition({-20, 1, -20});
  auto& t = g.AddComponent<Terrain>();
  t.size = {40, 40};
  t.resolution = 21;
  t.noiseAmplitude = 3;
  t.hills.push_back({{20, 20}, 8, 5});
  t.Rebuild();
  g.AddComponent<TerrainCollider>();
  // The uneven steps land at varying offsets within the field, so the ray test and SampleHeight
  // have to agree on the slopes between samples too.
  for (float x = -19.3f; x < 20; x += 3.7f)
    for (float z = -19.1f; z < 20; z += 4.3f) {
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(Vec3(x, 50, z), -kUp, hit, 100, LayerMask::Of(Layers::kTerrain)))
          << x << "," << z;
      EXPECT_NEAR(hit.point.y, t.SampleHeight({x, 0, z}), 1e-3) << x << "," << z;
      EXPECT_GT(hit.normal.y, 0.f);
      EXPECT_EQ(hit.gameObject(), &g);
    }
  // Off the field, and from below the ground, nothing is hit.
  EXPECT_FALSE(Physics::Raycast(Vec3(30, 50, 0), -kUp, 100, LayerMask::All()));
  // The surface is one-sided for rays: one coming up from y = -30 passes through it.
  EXPECT_FALSE(Physics::Raycast(Vec3(0, -30, 0), kUp, 100, LayerMask::All()));
  // A sphere under the surface or touching it overlaps the ground; one above it does not.
  float h = t.SampleHeight({0, 0, 0});
  // Three units down, a sphere of radius 0.5 is nowhere near the surface and still overlaps: the
  // ground counts as solid beneath its heights. At h + 0.4 it reaches the surface, at h + 1.5 it
  // ends a full unit above.
  EXPECT_EQ(Physics::OverlapSphere({0, h - 3, 0}, 0.5f).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({0, h + 0.4f, 0}, 0.5f).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({0, h + 1.5f, 0}, 0.5f).size(), 0u);
}

TEST_F(PhysicsTest, ARaySlantingOntoPerfectlyFlatGroundHitsIt) {
  // A flat field has no height to its bounds: the ray's way in and out of them is one point, and
  // rounding must not put the surface just past it (a camera's click would fall through).
  FlatGround({-40, 0, -40}, 80, 9);
  const Vec3 eye(-0.0375f, 79.7f, 0.0375f);  // a camera over the middle looking down
  for (float x = -35; x <= 35; x += 2.5f)
    for (float z = -35; z <= 35; z += 2.5f) {
      RaycastHit hit;
      // Each ray is aimed at a known ground point, so the hit can be checked against x and z
      // themselves. The grid has 29 by 29 targets, and a length of 1000 is far beyond the longest
      // ray, about 94.
      ASSERT_TRUE(Physics::Raycast(eye, glm::normalize(Vec3(x, 0, z) - eye), hit, 1000,
                                   LayerMask::Of(Layers::kTerrain)))
          << x << "," << z;
      EXPECT_NEAR(hit.point.x, x, 1e-3) << x << "," << z;
      EXPECT_NEAR(hit.point.z, z, 1e-3) << x << "," << z;
    }
}

TEST_F(PhysicsTest, AGroundRaySeesWhateverJoinsTheGroundLayer) {
  // Rays with only height fields in their mask skip the tree; anything that joins the mask's
  // layers, or a field that leaves, must change that at once.
  TerrainCollider& field = FlatGround({-10, 0, -10}, 20, 11);
  GameObject& g = field.gameObject();
  GameObject& rock = Sphere("rock", {0, 3, 0}, 1);
  const LayerMask ground = LayerMask::Of(Layers::kTerrain);
  // Casts afresh at every call, and no Step runs between the changes below. Whatever the world
  // remembers about which layers hold only height fields must be renewed by the change itself.
  auto hitName = [&] {
    RaycastHit hit;
    if (!Physics::Raycast(Vec3(0, 50, 0), -kUp, hit, 100, ground)) return std::string("nothing");
    return hit.gameObject()->name();
  };
  EXPECT_EQ(hitName(), "ground");
  // The rock's top is at 3 + 1 = 4, above the ground at 0, so the ray meets it first as soon as
  // its layer is in the mask.
  rock.SetLayer(Layers::kTerrain);
  EXPECT_EQ(hitName(), "rock");
  EXPECT_EQ(Physics::RaycastAll(Vec3(0, 50, 0), -kUp, 100, ground).size(), 2u);
  rock.SetLayer(Layers::kDefault);
  field.SetEnabled(false);
  EXPECT_EQ(hitName(), "nothing");
  field.SetEnabled(true);
  // The field is enabled again but has left the mask's layer. The rock went back to the default
  // layer earlier, so the last query finds both there.
  g.SetLayer(Layers::kDefault);
  EXPECT_EQ(hitName(), "nothing");
  EXPECT_EQ(Physics::RaycastAll(Vec3(0, 50, 0), -kUp, 100, LayerMask::Of(Layers::kDefault)).size(), 2u);
}

// --- Triggers
// ---------------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggersFireOncePerContactStartAndEndOnBothObjects) {
  Sphere("zone", {0, 0, 0}, 2, 0, true);
  GameObject& mover = Sphere("unit", {10, 0, 0}, 0.5f, 0, false, true);
  Step(3);
  EXPECT_THAT(events, IsEmpty());
  // The unit now reaches from 0.5 to 1.5, inside the zone's radius of 2. Five frames run so that
  // an enter repeated on each frame would show.
  mover.transform().SetPosition({1, 0, 0});
  Step(5);
  EXPECT_THAT(events, ElementsAre("zone:Enter:unit", "unit:Enter:zone"));
  events.clear();
  mover.transform().SetPosition({0.5f, 0, 0});  // still inside: nothing new
  Step(5);
  EXPECT_THAT(events, IsEmpty());
  mover.transform().SetPosition({10, 0, 0});
  Step(5);
  EXPECT_THAT(events, ElementsAre("zone:Exit:unit", "unit:Exit:zone"));
}

TEST_F(PhysicsTest, ContactsNeedARigidbodyAndATriggerOnOneSide) {
  // Both pairs overlap, but the first has a trigger and no Rigidbody, and the second a Rigidbody
  // and no trigger. They stand 20 apart so that neither pair supplies what the other lacks.
  Sphere("staticTrigger", {0, 0, 0}, 1, 0, true);
  Sphere("staticSolid", {0.5f, 0, 0}, 1);
  Sphere("rigidSolid", {20, 0, 0}, 1, 0, false, true);
  Sphere("solid", {20.5f, 0, 0}, 1);
  Step(3);
  EXPECT_THAT(events, IsEmpty());
}

TEST_F(PhysicsTest, CollidersOfOneRigidbodyNeverTouchButAChildWithItsOwnBodyDoes) {
  GameObject& unit = Sphere("unit", {0, 0, 0}, 1, 0, false, true);
  GameObject& sel = scene->CreateObject("selection", &unit);
  // Without a Rigidbody of its own the child belongs to the unit's body, so its trigger shares an
  // owner with the unit's sphere and the overlap is passed over.
  sel.AddComponent<SphereCollider>().SetTrigger(true);
  sel.AddComponent<TriggerLog>();
  Step(2);
  EXPECT_THAT(events, IsEmpty());
  // Nothing moves here; the new body alone changes the owner, and the pair that was passed over
  // must be looked at again.
  sel.AddComponent<Rigidbody>();
  Step(2);
  EXPECT_THAT(events, ElementsAre("unit:Enter:selection", "selection:Enter:unit"));
}

TEST_F(PhysicsTest, AComponentThatStopsHearingEndsItsContactsUntilAnotherHearerJoins) {
  GameObject& zone = Sphere("zone", {0, 0, 0}, 1, 0, true);
  GameObject& unit = scene->CreateObject("unit");
  unit.transform().SetPosition({1, 0, 0});
  unit.AddComponent<SphereCollider>();
  unit.AddComponent<Rigidbody>().isKinematic = true;
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Enter:unit"));
  events.clear();

  // The contact ends at the next Step, not in this call. The component is not cut off for good:
  // once a hearer on the unit brings the pair back, the zone's log is called again too.
  zone.GetComponent<TriggerLog>()->StopHearingContacts();
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Exit:unit"));  // every enter keeps its one exit
  events.clear();
  unit.transform().SetPosition({5, 0, 0});
  Step();
  unit.transform().SetPosition({1, 0, 0});
  Step();
  EXPECT_THAT(events, IsEmpty());

  // A hearer on the other side: the pair is looked for again, and both sides are told.
  unit.AddComponent<TriggerLog>();
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Enter:unit", "unit:Enter:zone"));
}

TEST_F(PhysicsTest, OverlapsNobodyHearsAreSkippedUntilAHearerJoins) {
  // Neither object has a component with a trigger hook: the overlap is not even tracked.
  GameObject& zone = scene->CreateObject("zone");
  zone.AddComponent<SphereCollider>().SetTrigger(true);
  GameObject& unit = scene->CreateObject("unit");
  unit.AddComponent<Rigidbody>();
  GameObject& body = scene->CreateObject("body", &unit);
  body.AddComponent<SphereCollider>();
  Step(2);
  const PhysicsWorld& world = PhysicsSystem::Of(*scene).world();
  // Zero although the shapes do overlap, so silence here means the pair was never recorded, not
  // merely that nobody was told.
  EXPECT_EQ(world.contactCount(), 0u);
  // A hearer on the rigid body's object, added while the two already overlap, hears the enter.
  unit.AddComponent<TriggerLog>();
  Step();
  EXPECT_THAT(events, ElementsAre("unit:Enter:zone"));
  EXPECT_EQ(world.contactCount(), 1u);
}

TEST_F(PhysicsTest, TurningATriggerOnAndOffStartsAndEndsItsContacts) {
  GameObject& zone = Sphere("zone", {0, 0, 0}, 1);
  Sphere("unit", {0.5f, 0, 0}, 1, 0, false, true);
  Step(2);
  EXPECT_THAT(events, IsEmpty());
  zone.GetComponent<SphereCollider>()->SetTrigger(true);
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Enter:unit", "unit:Enter:zone"));
  events.clear();
  // Unlike disabling the collider, which sends its exits at once, this takes effect on contacts at
  // the next Step.
  zone.GetComponent<SphereCollider>()->SetTrigger(false);
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Exit:unit", "unit:Exit:zone"));
}

TEST_F(PhysicsTest, AChildColliderReportsToItsRigidbodysObjectToo) {
  GameObject& zone = Sphere("zone", {0, 0, 0}, 1, 0, true);
  (void)zone;
  GameObject& unit = scene->CreateObject("unit");
  unit.transform().SetPosition({10, 0, 0});
  unit.AddComponent<Rigidbody>();
  unit.AddComponent<TriggerLog>();
  GameObject& body = scene->CreateObject("body", &unit);
  body.AddComponent<SphereCollider>();
  body.AddComponent<TriggerLog>();
  Step();
  unit.transform().SetPosition({0, 0, 0});
  Step();
  // The zone is told of the collider's object, `body`, and not of the object holding the
  // Rigidbody. On the other side the collider's object hears first, then the body's object.
  EXPECT_THAT(events, ElementsAre("zone:Enter:body", "body:Enter:zone", "unit:Enter:zone"));
}

TEST_F(PhysicsTest, TheIgnoreMatrixSilencesLayerPairsButNotRays) {
  Physics::IgnoreLayerCollision(LayerMask::NameToLayer("Hidden"), LayerMask::NameToLayer("Unit"));
  // Set as Hidden and Unit but read the other way round: the order of the two layers does not
  // matter.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::kUnit, Layers::kHidden));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(Layers::kUnit, Layers::kUnit));
  Sphere("zone", {0, 0, 0}, 2, Layers::kUnit, true);
  GameObject& hidden = Sphere("hidden", {0.5f, 0, 0}, 0.5f, Layers::kHidden, false, true);
  Step(2);
  EXPECT_THAT(events, IsEmpty());
  EXPECT_TRUE(Physics::Raycast(Vec3(0.5f, 5, 0), -kUp, 10, LayerMask::Of(Layers::kHidden)));
  // Back on an allowed layer, the contact starts; switched off again, it ends.
  hidden.SetLayer(Layers::kUnit);
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Enter:hidden", "hidden:Enter:zone"));
  events.clear();
  hidden.SetLayer(Layers::kHidden);
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Exit:hidden", "hidden:Exit:zone"));
}

TEST_F(PhysicsTest, DisablingDeactivatingOrDestroyingEndsContactsAtOnce) {
  Sphere("zone", {0, 0, 0}, 2, 0, true);
  GameObject& a = Sphere("a", {0.5f, 0, 0}, 0.5f, 0, false, true);
  GameObject& b = Sphere("b", {-0.5f, 0, 0}, 0.5f, 0, false, true);
  GameObject& c = Sphere("c", {0, 0.5f, 0}, 0.5f, 0, false, true);
  Step();
  // Drops the three pairs of enters, so the checks below see exits alone. The small spheres touch
  // one another, but none of them is a trigger, so each has just its contact with the zone.
  events.clear();

  a.GetComponent<SphereCollider>()->SetEnabled(false);
  // No Step has run: the exits are sent from within the call that switches the collider off.
  EXPECT_THAT(events, ElementsAre("zone:Exit:a", "a:Exit:zone"));
  events.clear();
  b.SetActive(false);
  EXPECT_THAT(events, ElementsAre("zone:Exit:b", "b:Exit:zone"));
  events.clear();
  scene->DestroyImmediate(c);  // the dying object hears nothing more
  EXPECT_THAT(events, ElementsAre("zone:Exit:c"));
  events.clear();
  // Further frames must not report the same exits again.
  Step(3);
  EXPECT_THAT(events, IsEmpty());

  a.GetComponent<SphereCollider>()->SetEnabled(true);
  b.SetActive(true);
  Step();
  EXPECT_THAT(events, ElementsAre("zone:Enter:a", "a:Enter:zone", "zone:Enter:b", "b:Enter:zone"));
}

/// Switches off the named collider from inside a trigger callback.
class DisableOnEnter : public Component {
  RTS_COMPONENT(DisableOnEnter)
 public:
  Ref<GameObject> victim;
  // Ignores who entered, so the victim goes off at the first enter its object hears, while other
  // enters of that frame are still waiting to be delivered.
  void OnTriggerEnter(Component&) override {
    if (victim) victim->GetComponent<Collider>()->SetEnabled(false);
  }
};

TEST_F(PhysicsTest, AHandlerThatRemovesAColliderLeavesEveryEnterMatchedByOneExit) {
  GameObject& zone = Sphere("zone", {0, 0, 0}, 2, 0, true);
  GameObject& a = Sphere("a", {10, 0, 0}, 0.5f, 0, false, true);
  GameObject& b = Sphere("b", {10, 0, 0}, 0.5f, 0, false, true);
  // The victim is the later of the two spheres, whose enter comes after the first one's. Naming
  // the first sphere would test something else, as its enter would already be under way.
  zone.AddComponent<DisableOnEnter>().victim = &b;
  Step();
  a.transform().SetPosition({0.5f, 0, 0});
  b.transform().SetPosition({-0.5f, 0, 0});
  Step();
  // zone hears a's enter, switches b off before b's enter is delivered: b's contact never
  // started as far as anyone heard, so it neither enters nor exits.
  EXPECT_THAT(events, ElementsAre("zone:Enter:a", "a:Enter:zone"));
  events.clear();
  Step(3);
  EXPECT_THAT(events, IsEmpty());
}

TEST_F(PhysicsTest, ContactsOfBoxesCapsulesAndTerrainAreFound) {
  GameObject& g = scene->CreateObject("ground");
  auto& t = g.AddComponent<Terrain>();
  t.size = {20, 20};
  t.resolution = 11;
  t.Rebuild();
  g.AddComponent<TerrainCollider>();
  g.AddComponent<TriggerLog>();
  GameObject& box = Box("box", {5, 0.4f, 5}, Vec3(1));  // 0.1 below ground
  box.AddComponent<Rigidbody>();
  box.GetComponent<BoxCollider>()->SetTrigger(true);
  GameObject& cap = scene->CreateObject("capsule");
  // The capsule's lowest point is at 1.5 - 1 = 0.5, clear of the ground but below the box's top at
  // 0.9. It has no Rigidbody; the box supplies one for their contact.
  cap.transform().SetPosition({5.5f, 1.5f, 5});
  auto& cc = cap.AddComponent<CapsuleCollider>();
  cc.SetTrigger(true);
  cap.AddComponent<TriggerLog>();
  Step();
  EXPECT_THAT(events, ElementsAre("ground:Enter:box", "box:Enter:ground", "box:Enter:capsule",
                                  "capsule:Enter:box"));
  // Spheres and capsules against the ground, touching and lifted clear.
  events.clear();
  GameObject& ball = Sphere("ball", {12, 0.45f, 12}, 0.5f, 0, true, true);
  GameObject& pill = scene->CreateObject("pill");
  pill.transform().SetPositionAndRotation({15, 0.3f, 15}, EulerDegrees({0, 0, 80}));
  pill.AddComponent<CapsuleCollider>().SetTrigger(true);  // lying: its side dips 0.2 below
  pill.AddComponent<Rigidbody>();
  pill.AddComponent<TriggerLog>();
  Step();
  EXPECT_THAT(events, ElementsAre("ground:Enter:ball", "ball:Enter:ground", "ground:Enter:pill",
                                  "pill:Enter:ground"));
  events.clear();
  // The ball goes from 0.05 below the ground to 0.05 above it.
  ball.transform().SetPosition({12, 0.55f, 12});
  // The tilt is kept, so the lowest point is 0.6 - 0.5 - 0.5 * cos(80°), about 0.013 above the
  // ground. A slightly lower height would keep the contact and lose the expected exit.
  pill.transform().SetPosition({15, 0.6f, 15});
  Step();
  EXPECT_THAT(events, ElementsAre("ground:Exit:ball", "ball:Exit:ground", "ground:Exit:pill",
                                  "pill:Exit:ground"));
}

}  // namespace
}  // namespace rts

namespace rts {
namespace {

// Units crowding one spot at scene end: every pair is in contact. The world goes whole (its
// cost is a benchmark's matter); what a test can hold is that nobody hears an exit on the way,
// and that the scene ends cleanly with its pairs' algorithms freed.
TEST_F(PhysicsTest, EndingASceneWithManyOverlappingCollidersTellsNobodyAndReleasesTheWorld) {
  for (int i = 0; i < 400; ++i) Sphere("U", {0, 0, 0}, 0.5f, 0, true, true);
  Box("Wall", {0, 0, 0}, {1, 1, 1});
  Step(1, 0.02f);
  // There are 400 * 399 / 2 = 79800 pairs of spheres, and both sides of each hear an enter, so the
  // list must be longer than the number of pairs. This confirms that the world really is full of
  // contacts before it is taken down.
  ASSERT_GT(events.size(), 400u * 399u / 2);
  events.clear();
  const std::size_t bodies = PhysicsSystem::Of(*scene).world().bodyCount();
  // The wall has no Rigidbody but counts as well: 400 spheres and one box.
  EXPECT_EQ(bodies, 401u);
  // Ends the scene while the fixture is alive and g_events still points at its list, so any exit
  // sent on the way down would be recorded. In the other tests the scene goes after the pointer is
  // cleared.
  scene.reset();
  EXPECT_THAT(events, IsEmpty());
}

}  // namespace
}  // namespace rts
