#include "client/scene_view.h"

#include <gtest/gtest.h>

#include "game/content_check.h"
#include "platform/animator.h"
#include "platform/content/content.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace rts::client {
namespace {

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
TEST(SceneView, AShippedWorkersLegsSwingWhileItWalks) {
  Content content;
  ASSERT_TRUE(content.LoadDirectory(RTS_SOURCE_DIR "/content", GameTypes()))
      << content.errors().front();
  const GameObject* worker = content.FindTemplate("worker");
  ASSERT_NE(worker, nullptr);
  // The model alone, with its animator: the drawing reads nothing else of the unit.
  Scene scene;
  scene.MakeActive();
  GameObject& model = scene.Instantiate(*worker->Find("Model"));
  Animator& animator = *model.GetComponent<Animator>();
  const MeshRenderer* leg = model.Find("LegL") ? model.Find("LegL")->GetComponent<MeshRenderer>()
                                                : nullptr;
  ASSERT_NE(leg, nullptr);
  auto legAt = [&] { return Vec3{Describe(*leg).model * Vec4{0, -0.5f, 0, 1}}; };
  constexpr float kFrame = 1.f / 30;
  scene.Tick(kFrame);
  animator.SetBool("IsIdle", false);
  animator.SetBool("IsMoving", true);
  scene.Tick(kFrame);
  ASSERT_EQ(animator.currentStateHash(), AnimatorHash("Moving"));
  scene.Tick(kFrame);
  const Vec3 before = legAt();
  scene.Tick(kFrame);
  EXPECT_GT(glm::distance(before, legAt()), 0.01f);
  animator.SetBool("IsMoving", false);
  animator.SetBool("IsIdle", true);
  scene.Tick(kFrame);
  const Vec3 resting = legAt();
  scene.Tick(kFrame);
  EXPECT_LT(glm::distance(resting, legAt()), 1e-5f);
}

}  // namespace
}  // namespace rts::client
