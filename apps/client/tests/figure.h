#pragma once
// A small model built in code for the drawing tests: a figure as a unit's model is built.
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

}  // namespace rts::client::testing
