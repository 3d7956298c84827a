#include "client/scene_view.h"

#include <gtest/gtest.h>

#include "client/match_world.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "match/game_manager.h"
#include "shipped_model.h"

#include "game/content_check.h"
#include "platform/animator.h"
#include "platform/content/content.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace rts::client {
namespace {

TEST(ObjectTable, KeepsEveryKeysValueAsItGrowsAndForgetsThemAllOnClear) {
  // Neighbouring addresses, as a crowd's objects have them, through several growths.
  std::vector<std::uint64_t> objects(5000);
  ObjectTable<std::size_t> table;
  for (int frame = 0; frame < 2; ++frame) {
    for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(table.Get(&objects[i], i), i);
    // A second Get finds the first value, whatever it is offered.
    EXPECT_EQ(table.Get(&objects[17], 999), 17u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::size_t* found = table.Find(&objects[i]);
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(*found, i);
    }
    const std::uint64_t stranger = 0;
    EXPECT_EQ(table.Find(&stranger), nullptr);
    table.Clear();
    EXPECT_EQ(table.Find(&objects[0]), nullptr);
    EXPECT_EQ(table.Find(&objects[4999]), nullptr);
  }
}

TEST(SceneView, DescribesARendererByItsShapeMatrixAndFirstMaterial) {
  GameObject o("Tower");
  o.transform().SetLocalPosition({10, 0, 5});
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = RenderShape::Cylinder;
  r.size = {2, 6, 2};
  r.offset = {0, 3, 0};
  r.materials() = {{{0.5f, 0.4f, 0.3f, 1}, {}}};
  const ShapeDrawing d = Describe(r);
  EXPECT_EQ(d.shape, Shape::Cylinder);
  EXPECT_FALSE(d.flat);
  EXPECT_EQ(d.color, (Color{0.5f, 0.4f, 0.3f, 1}));
  // The unit cylinder's top centre lands on top of the tower.
  const Vec3 top{d.model * Vec4{0, 0.5f, 0, 1}};
  EXPECT_NEAR(glm::distance(top, Vec3{10, 6, 5}), 0, 1e-5);
  ShapeDrawing accent;
  EXPECT_FALSE(DescribeAccent(r, accent));  // one material: no band
}

TEST(SceneView, TexturedMaterialShowsItsStandInColourAndFlatShapesLieDown) {
  Texture ring;
  ring.color = {0.5f, 1, 1, 0.5f};
  GameObject o("Plane");
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = RenderShape::Disc;
  r.size = {3, 0, 3};
  r.materials() = {{{1, 0.5f, 1, 1}, AssetRef<Texture>()}};
  r.materials()[0].mainTexture = AssetRef<Texture>(&ring);
  const ShapeDrawing d = Describe(r);
  EXPECT_TRUE(d.flat);
  EXPECT_EQ(d.shape, Shape::Disc);
  EXPECT_EQ(d.color, (Color{0.5f, 0.5f, 1, 0.5f}));
}

// Units carry their faction colour in their second material: it must show, as a band that wraps
// the body just outside its surface.
TEST(SceneView, SecondMaterialBecomesABandAroundTheBody) {
  GameObject o("Soldier");
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = RenderShape::Capsule;
  r.size = {1, 2, 1};
  r.offset = {0, 1, 0};
  r.materials() = {{{0.4f, 0.45f, 0.5f, 1}, {}}, {{0.9f, 0.1f, 0.1f, 1}, {}}};
  ShapeDrawing band;
  ASSERT_TRUE(DescribeAccent(r, band));
  EXPECT_EQ(band.shape, Shape::Cylinder);
  EXPECT_EQ(band.color, (Color{0.9f, 0.1f, 0.1f, 1}));
  const Vec3 rim{band.model * Vec4{0.5f, 0, 0, 1}};
  EXPECT_GT(rim.x, 0.5f);  // outside the body's radius of 0.5
  EXPECT_LT(rim.x, 0.6f);
  EXPECT_GT(rim.y, 1.0f);  // above the middle, below the top
  EXPECT_LT(rim.y, 2.0f);
  r.shape = RenderShape::Quad;
  EXPECT_FALSE(DescribeAccent(r, band));  // flat markers have no band
}

// A leg hangs from its hip: the pose turns it about the joint, so the hip stays put and the foot
// swings, and a fading body fades every shape below it.
TEST(SceneView, PosesTurnPartsAboutTheirJointAndFadeWhatHangsBelow) {
  Scene scene;
  scene.MakeActive();
  AnimatorController graph;
  graph.states = {{"Walk", {}, 1, {}}};
  GameObject& body = scene.CreateObject("Body");
  body.transform().SetLocalPosition({5, 0, 5});
  body.AddComponent<Animator>().SetController(&graph);
  body.AddComponent<AnimatedPart>().motions = {
      {.state = "Walk", .cycles = 0, .duration = 1, .fade = 0.5f}};
  GameObject& leg = scene.CreateObject("Leg");
  leg.SetParent(&body, false);
  leg.transform().SetLocalPosition({0, 1, 0});
  leg.AddComponent<AnimatedPart>().motions = {{.state = "Walk", .axis = {1, 0, 0}, .degrees = 90,
                                               .cycles = 0, .duration = 1}};
  auto& shape = leg.AddComponent<MeshRenderer>();
  shape.size = {0.2f, 1, 0.2f};
  shape.offset = {0, -0.5f, 0};
  for (int i = 0; i < 8; ++i) scene.Tick(0.25f);  // past both ramps
  const ShapeDrawing d = Describe(shape);
  const Vec3 hip{d.model * Vec4{0, 0.5f, 0, 1}}, foot{d.model * Vec4{0, -0.5f, 0, 1}};
  EXPECT_NEAR(glm::distance(hip, Vec3{5, 1, 5}), 0, 1e-4);
  EXPECT_NEAR(glm::distance(foot, Vec3{5, 1, 4}), 0, 1e-4);  // a quarter turn back about x
  EXPECT_NEAR(d.color.a, 0.5f, 1e-4);
}

// The shipped units move their parts as they walk: a walking worker's legs are drawn elsewhere
// from one match frame to the next, and they stand still again once it stops.
using ShippedSceneView = testing::ShippedModelTest;

TEST_F(ShippedSceneView, AShippedWorkersLegsSwingWhileItWalks) {
  GameObject* worker = Model("worker");
  ASSERT_NE(worker, nullptr);
  GameObject& model = *worker;
  Animator& animator = *model.GetComponent<Animator>();
  const MeshRenderer* leg = model.Find("LegL") ? model.Find("LegL")->GetComponent<MeshRenderer>()
                                                : nullptr;
  ASSERT_NE(leg, nullptr);
  auto legAt = [&] { return Vec3{Describe(*leg).model * Vec4{0, -0.5f, 0, 1}}; };
  constexpr float kFrame = 1.f / 30;
  scene->Tick(kFrame);
  animator.SetBool("IsIdle", false);
  animator.SetBool("IsMoving", true);
  scene->Tick(kFrame);
  ASSERT_EQ(animator.currentStateHash(), AnimatorHash("Moving"));
  scene->Tick(kFrame);
  const Vec3 before = legAt();
  scene->Tick(kFrame);
  EXPECT_GT(glm::distance(before, legAt()), 0.01f);
  animator.SetBool("IsMoving", false);
  animator.SetBool("IsIdle", true);
  scene->Tick(kFrame);
  const Vec3 resting = legAt();
  scene->Tick(kFrame);
  EXPECT_LT(glm::distance(resting, legAt()), 1e-5f);
}

// A model drawn whole places each part by its joint's matrix times the part's place at rest:
// for a walking worker in mid-stride that is where the part is drawn on its own.
TEST_F(ShippedSceneView, AWalkingWorkersJointsPlaceEachPartWhereItIsDrawnOnItsOwn) {
  GameObject* worker = Model("worker");
  ASSERT_NE(worker, nullptr);
  Animator& animator = *worker->GetComponent<Animator>();
  animator.SetBool("IsIdle", false);
  animator.SetBool("IsMoving", true);
  for (int i = 0; i < 7; ++i) scene->Tick(1.f / 30);
  ASSERT_EQ(animator.currentStateHash(), AnimatorHash("Moving"));
  SceneDrawer drawer;
  drawer.Collect(*scene);
  const SceneShapes& shapes = drawer.shapes();
  ASSERT_EQ(shapes.models.size(), 1u);
  const SceneShapes::Model& model = shapes.models.front();
  EXPECT_TRUE(model.whole);
  EXPECT_GE(model.jointCount, 3u);  // the body and at least two swinging legs
  float swing = 0;  // how far the farthest-moved part is from its place at rest
  for (std::size_t i : model.parts) {
    const SceneShapes::Standing& s = shapes.standing[i];
    const Mat4 whole = shapes.jointWorld[model.firstJoint + s.joint] * s.rest;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(whole[c][r], s.d.model[c][r], 1e-4f) << i;
    const Vec3 atRest{model.world * s.rest[3]};
    swing = std::max(swing, glm::distance(Vec3{s.d.model[3]}, atRest));
  }
  EXPECT_GT(swing, 0.02f);  // in mid-stride, something has moved off its place at rest
}

/// The top of what the drawer collected for `model`'s parts (metres), or -inf with none.
float DrawnTop(const SceneDrawer& drawer, const GameObject& model) {
  float top = -1e30f;
  for (const SceneShapes::Standing& s : drawer.shapes().standing)
    if (s.shadowOwner == &model)
      for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
          for (float z : {-0.5f, 0.5f}) top = std::max(top, (s.d.model * Vec4{x, y, z, 1}).y);
  return top;
}

// A model on its way up is drawn sunk by the part of its height still to rise, hidden or not;
// outside a rising model, and under a hidden parent, nothing of it is drawn.
TEST_F(ShippedSceneView, ARisingModelIsDrawnSunkByWhatIsLeftOfItsHeight) {
  GameObject& site = scene->CreateObject("Site");
  site.transform().SetLocalPosition({4, 2, 4});
  GameObject* model = Model("house");
  ASSERT_NE(model, nullptr);
  model->SetParent(&site, false);
  SceneDrawer drawer;
  drawer.Collect(*scene);
  const float foot = 2, height = DrawnTop(drawer, *model) - foot;
  ASSERT_GT(height, 3);  // walls and a roof
  model->SetActive(false);  // as a building under construction hides it
  for (float progress : {0.f, 0.25f, 0.6f, 1.f}) {
    SCOPED_TRACE(progress);
    drawer.rising = {{model, progress}};
    drawer.Collect(*scene);
    EXPECT_NEAR(DrawnTop(drawer, *model), foot + progress * height, 1e-3);
  }
  drawer.rising.clear();
  drawer.Collect(*scene);
  EXPECT_EQ(DrawnTop(drawer, *model), -1e30f);  // hidden and not rising: not drawn
  drawer.rising = {{model, 0.5f}};
  site.SetActive(false);
  drawer.Collect(*scene);
  EXPECT_TRUE(drawer.shapes().standing.empty());
}

// A match of green_valley with a house placed for construction beside the player's capital.
Building* PlaceHouseOnGreenValley(MatchWorld& world, const Content& content) {
  MatchOptions match;
  match.map = "green_valley";
  EXPECT_TRUE(world.Start(match));
  const GameObject* kind = content.FindTemplate("house");
  if (!kind || !world.scene()) {
    ADD_FAILURE() << "no green_valley match or no house template";
    return nullptr;
  }
  const Vec3 capital = GameManager::Instance->Factions[0].CapitalPos;
  Building* house = BuildingManager::CreatePlacedInstance(kind->GetComponent<Building>(),
                                                          capital + Vec3{12, 0, 0}, 0, false);
  if (!house) ADD_FAILURE() << "the house could not be placed";
  return house;
}

// The match side: a house placed for construction rises with its health, and once built it
// stands whole as the match shows it, no longer rising.
TEST_F(ShippedSceneView, AHouseUnderConstructionRisesWithItsProgress) {
  scene.reset();  // the match brings its own
  MatchWorld world(*content);
  Building* house = PlaceHouseOnGreenValley(world, *content);
  ASSERT_NE(house, nullptr);
  Scene& s = *world.scene();
  const GameObject& model = *house->model;
  BuildingHealth& health = *house->HealthComp;
  SceneDrawer drawer;
  std::vector<float> tops;
  for (int step = 0; step < 4; ++step) {
    const std::vector<RisingModel> rising = RisingBuildings(s);
    ASSERT_EQ(rising.size(), 1u);
    EXPECT_EQ(rising[0].model, &model);
    EXPECT_FLOAT_EQ(rising[0].progress, static_cast<float>(health.CurrHealth) /
                                            static_cast<float>(health.MaxHealth()));
    drawer.rising = rising;
    drawer.Collect(s);
    tops.push_back(DrawnTop(drawer, model));
    if (step > 0) EXPECT_GT(tops[step], tops[step - 1] + 0.3f);
    health.AddHealth(health.MaxHealth() / 4, nullptr);
  }
  ASSERT_TRUE(house->IsBuilt);
  EXPECT_TRUE(RisingBuildings(s).empty());
  drawer.rising.clear();
  drawer.Collect(s);
  EXPECT_GT(DrawnTop(drawer, model), tops.back());
}

// A building with several construction stages shows the one for its progress alone: the lowest
// threshold at or above its health, whatever the match has switched on; once built, none.
TEST_F(ShippedSceneView, ABuildingShowsTheConstructionStageForItsProgressAlone) {
  scene.reset();  // the match brings its own
  MatchWorld world(*content);
  Building* house = PlaceHouseOnGreenValley(world, *content);
  ASSERT_NE(house, nullptr);
  Scene& s = *world.scene();
  BuildingHealth& health = *house->HealthComp;
  ASSERT_EQ(health.constructionStates.size(), 1u);  // the scaffold, up to the maximum
  const int full = health.MaxHealth();
  // Two earlier stages, each a box of its own colour, hidden as a designer leaves them.
  auto stage = [&](const char* name, int threshold, float red) -> GameObject& {
    GameObject& o = s.CreateObject(name, &house->gameObject());
    auto& r = o.AddComponent<MeshRenderer>();
    r.shape = RenderShape::Box;
    r.size = {1, 1, 1};
    r.materials() = {{{red, 0, 0, 1}, {}}};
    o.SetActive(false);
    BuildingHealth::State st;
    st.maxHealth = threshold;
    st.showAndHide = false;
    st.ChildObject = &o;
    health.constructionStates.push_back(st);
    health.inactiveStates.insert(health.inactiveStates.begin(),
                                 static_cast<int>(health.constructionStates.size()) - 1);
    return o;
  };
  const GameObject& early = stage("Early", full / 4, 0.25f);
  const GameObject& middle = stage("Middle", full / 2, 0.5f);
  const GameObject* scaffold = health.constructionStates[0].ChildObject.get();
  ASSERT_NE(scaffold, nullptr);
  SceneDrawer drawer;
  auto drawn = [&](const GameObject& o) {
    for (const SceneShapes::Standing& st : drawer.shapes().standing)
      if (st.shadowOwner == &o || (st.shadowOwner && st.shadowOwner->parent() == &o)) return true;
    return false;
  };
  struct Case {
    int health;
    const GameObject* shows;
  };
  for (const Case& c : {Case{full / 8, &early}, Case{full / 4, &early}, Case{full / 3, &middle},
                        Case{full * 3 / 4, scaffold}}) {
    SCOPED_TRACE(c.health);
    health.AddHealth(c.health - health.CurrHealth, nullptr);
    ConstructionStages(s, drawer.shown, drawer.hidden);
    drawer.Collect(s);
    for (const GameObject* o : {&early, &middle, scaffold})
      EXPECT_EQ(drawn(*o), o == c.shows) << o->name();
  }
  health.AddHealth(full, nullptr);
  ASSERT_TRUE(house->IsBuilt);
  ConstructionStages(s, drawer.shown, drawer.hidden);
  EXPECT_TRUE(drawer.shown.empty());
  EXPECT_TRUE(drawer.hidden.empty());
}

}  // namespace
}  // namespace rts::client
