/*
 * Checks how a mesh renderer keeps its materials, turns shape, size and offset into a world matrix
 * and loads from JSON content, and how the cursor holds its texture. Templates are game objects
 * built outside a scene, and Instantiate copies them into it. The cursor is static state, so its
 * test ends with no texture set; the icon it points to is a local.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include "platform/content/content.h"
#include "platform/scene.h"

namespace rts {
namespace {

TEST(Renderer, InstanceMaterialsDoNotLeakIntoTheTemplateOrSiblings) {
  Time::Reset();
  GameObject unitTemplate("Unit");
  auto& body = unitTemplate.AddComponent<MeshRenderer>();
  // Slot 1 starts white and is the one tinted red below, so a material shared between copies would
  // show up as red in b or in body.
  body.materials() = {{{0.5f, 0.5f, 0.5f, 1}, {}}, {{1, 1, 1, 1}, {}}};

  Scene scene;

  scene.MakeActive();
  GameObject& a = scene.Instantiate(unitTemplate);
  GameObject& b = scene.Instantiate(unitTemplate);
  // The faction tint writes material 1 of one unit only.
  a.GetComponent<MeshRenderer>()->materials()[1].color = {1, 0, 0, 1};

  EXPECT_EQ(a.GetComponent<MeshRenderer>()->drawnMaterial(1).color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(b.GetComponent<MeshRenderer>()->drawnMaterial(1).color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(body.materials()[1].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(body.drawnMaterial(7), Material{});  // a missing slot draws plain white

  // A renderer without materials gets one to tint; the colour change is match state.
  auto& plane = scene.CreateObject("Plane").AddComponent<MeshRenderer>();
  // The hash is taken before material() is called, so both the slot that call adds and the colour
  // written to it count as changes.
  const std::uint64_t before = scene.StateHash();
  plane.material().color = {0, 1, 0, 0.5f};
  EXPECT_EQ(plane.materials().size(), 1u);
  EXPECT_NE(scene.StateHash(), before);
}

TEST(Renderer, ShapeFillsItsBoxInTheObjectsSpace) {
  GameObject o("Tower");
  o.transform().SetLocalPosition({10, 0, 0});
  o.transform().SetLocalScale({2, 2, 2});
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = RenderShape::Cylinder;
  // For the rim point, local x is 0.5 · 1 = 0.5 and local y is 0.5 · 4 + 2 = 4. The object's scale
  // of 2 makes them 1 and 8, and its position moves x to 11.
  r.size = {1, 4, 1};
  r.offset = {0, 2, 0};
  // The top rim of the unit cylinder (y = 0.5) lands at the top of the box, scaled with the object.
  EXPECT_EQ(Vec3(r.ShapeToWorld() * Vec4(0.5f, 0.5f, 0, 1)), Vec3(11, 8, 0));
  // Flat shapes keep their unit thickness whatever size.y says.
  r.shape = RenderShape::Disc;
  // With thickness 1 in place of size.y = 4, y is (0.5 · 1 + 2) · 2 = 5; using size.y would give
  // 8.
  EXPECT_EQ(Vec3(r.ShapeToWorld() * Vec4(0, 0.5f, 0.5f, 1)), Vec3(10, 5, 1));
}

TEST(Renderer, LoadsFromContentWithCheckedFields) {
  TypeRegistry types;
  RegisterPlatformTypes(types);
  Content content;
  const bool ok = content.LoadTexts(
      {{"textures.json", R"({"kind": "assets", "items": {
          "selection_ring": {"type": "Texture", "file": "textures/ring.png"},
          "gold_icon": {"type": "Sprite", "texture": "selection_ring", "color": "#ffd700"}}})"},
       {"border.json", R"({"kind": "template", "components": [{"type": "MeshRenderer",
          "shape": "Disc", "size": [20, 0, 20], "sortingOrder": -3,
          "materials": [{"color": [0, 0, 1, 0.4], "mainTexture": "selection_ring"}]}]})"},
       {"bad.json", R"({"kind": "template", "components": [{"type": "MeshRenderer",
          "shape": "Pyramid", "size": [1, -1, 1], "materials": [{"mainTexture": "gold_icon"}]}]})"}},
      types);
  EXPECT_FALSE(ok);
  // The comparison is exact, order included: the materials error comes first although the JSON
  // names shape and size before it.
  EXPECT_EQ(content.errors(),
            (std::vector<std::string>{
                "bad.json: /components/0/materials/0/mainTexture: expected the name of a Texture asset, "
                "got \"gold_icon\" (a Sprite asset)",
                "bad.json: /components/0/shape: expected one of \"Box\", \"Cylinder\", \"Cone\", "
                "\"Sphere\", \"Disc\", \"Quad\", \"Capsule\" or \"Ring\", got \"Pyramid\"",
                "bad.json: /components/0/size/1: expected a number of 0 or more, got -1"}));

  // One bad file makes LoadTexts return false, yet the templates and assets of the good files can
  // still be looked up.
  const auto& border = *content.FindTemplate("border")->GetComponent<MeshRenderer>();
  EXPECT_EQ(border.shape, RenderShape::Disc);
  EXPECT_EQ(border.sortingOrder, -3);
  EXPECT_EQ(border.drawnMaterial(0).color, (Color{0, 0, 1, 0.4f}));
  EXPECT_EQ(border.drawnMaterial(0).mainTexture.get(), content.Find<Texture>("selection_ring"));
  EXPECT_EQ(content.Find<Sprite>("gold_icon")->texture->file, "textures/ring.png");
}

TEST(Cursor, TakesATextureAndFallsBackToTheSystemPointer) {
  Texture icon;
  Cursor::SetCursor(&icon, {4, 4});
  EXPECT_EQ(Cursor::texture(), &icon);
  EXPECT_EQ(Cursor::hotspot(), Vec2(4, 4));
  Cursor::SetCursor(nullptr, {4, 4});
  EXPECT_EQ(Cursor::texture(), nullptr);
  // The hotspot passed along with a null texture is dropped, not kept for the next icon.
  EXPECT_EQ(Cursor::hotspot(), Vec2(0, 0));
}

}  // namespace
}  // namespace rts
