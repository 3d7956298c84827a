#include "client/scene_view.h"

#include <gtest/gtest.h>

#include "platform/render.h"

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

}  // namespace
}  // namespace rts::client
