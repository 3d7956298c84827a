#pragma once
// For the drawing tests: a small model built in code, as a unit's model is built, and a world
// that draws a scene's models from a camera looking down at them.
#include "client/scene_view.h"
#include "gl_context.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace rts::client::testing {

/// A two-metre figure at `at`: a body in `body`, a head and an arm, each part on an object of its
/// own as a unit's moving parts are ("Model", its children "Head" and "Arm").
inline GameObject& Figure(Scene& scene, Vec3 at, Color body) {
  GameObject& model = scene.CreateObject("Model");
  model.transform().SetLocalPosition(at);
  auto part = [](GameObject& o, RenderShape shape, Vec3 size, Vec3 offset, Color colour) {
    auto& r = o.AddComponent<MeshRenderer>();
    r.shape = shape;
    r.size = size;
    r.offset = offset;
    r.materials() = {{colour, {}}};
  };
  part(model, RenderShape::Capsule, {0.7f, 1.1f, 0.5f}, {0, 0.9f, 0}, body);
  GameObject& head = scene.CreateObject("Head");
  head.SetParent(&model);
  head.transform().SetLocalPosition({0, 1.7f, 0});
  part(head, RenderShape::Sphere, {0.5f, 0.5f, 0.5f}, {}, {0.9f, 0.8f, 0.7f, 1});
  GameObject& arm = scene.CreateObject("Arm");
  arm.SetParent(&model);
  arm.transform().SetLocalPosition({0.45f, 1.2f, 0});
  part(arm, RenderShape::Box, {0.16f, 0.7f, 0.18f}, {0, -0.3f, 0}, body);
  return model;
}

/// Draws `scene` from `distance` metres, looking down `pitch` degrees at a point a metre above
/// the origin, and keeps the frame's figures.
class SceneWorld : public ShotWorld {
 public:
  Scene* scene = nullptr;
  float distance = 30;
  float pitch = 50;
  SceneDrawer drawer;
  DrawStats stats;  ///< of the frame drawn
  void Rendered(Renderer& renderer) override { stats = renderer.stats(); }
  ViewCamera View(Vec2) override { return OrbitView{{0, 1, 0}, distance, pitch, 0}.ToCamera(); }
  void Draw(Renderer& r, Vec2) override { drawer.Draw(*scene, r, nullptr); }
};

}  // namespace rts::client::testing
