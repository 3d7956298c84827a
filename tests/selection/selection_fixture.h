#pragma once
// A match on flat ground seen from straight above by a main camera, with the pointer and keys
// fed into the input state as the client feeds them: one frame per call.
#include <functional>

#include "camera/camera_movement.h"
#include "entities/entity_fixture.h"
#include "platform/camera.h"
#include "platform/input.h"

namespace rts::testing {

class SelectionFixture : public EntityFixture {
 protected:
  void SetUpMatch(float peaceTime = 0) {
    Input::Reset();
    Screen::SetResolution(1280, 720);
    AddServices();
    AddGround();
    terrainMgr->FlatTerrain = scene->Find("Ground");
    selectionMgr->RaycastLayerMask = LayerMask::Of(Layers::kDefault) | LayerMask::Of(Layers::kTerrain);
    GameObject& cam = scene->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition(Vec3(0, 80, 0));
    cam.transform().SetRotation(EulerDegrees(Vec3(90, 0, 0)));
    camera = &cam.AddComponent<Camera>();
    camera->fieldOfView = 60;
    StartMatchWithCapitals({{"Player", true, {-30, 0, -30}}, {"Enemy", false, {30, 0, 30}}});
    GameManager::Instance->PeaceTime = peaceTime;
    worker = &UnitTemplate({.code = "worker"});
    soldier = &UnitTemplate({.code = "soldier", .attack = true});
  }
  ~SelectionFixture() override { Input::Reset(); }

  /// The screen point of a ground point.
  Vec2 At(Vec3 world) const { return Vec2(camera->WorldToScreenPoint(world)); }

  /// One frame with `feed` applied to the input state first.
  void Frame(const std::function<void()>& feed = {}) {
    Input::BeginFrame(1.0f / 30);
    if (feed) feed();
    Step();
  }
  /// A press and a release of `button` at a ground point, one frame each.
  void Click(int button, Vec3 world, bool overUi = false) {
    Frame([&] {
      Input::SetMousePosition(At(world));
      Input::SetPointerOverUI(overUi);
      Input::SetMouseButton(button, true);
    });
    Frame([&] { Input::SetMouseButton(button, false); });
    Frame([&] { Input::SetPointerOverUI(false); });
  }
  /// A primary drag from one ground point to another over a few frames.
  void Drag(Vec3 from, Vec3 to, bool startOverUi = false) {
    Frame([&] {
      Input::SetMousePosition(At(from));
      Input::SetPointerOverUI(startOverUi);
      Input::SetMouseButton(0, true);
    });
    Frame([&] {
      Input::SetPointerOverUI(false);
      Input::SetMousePosition((At(from) + At(to)) / 2.f);
    });
    Frame([&] { Input::SetMousePosition(At(to)); });
    Frame([&] { Input::SetMouseButton(0, false); });
  }
  void Key(KeyCode k) {
    Frame([&] { Input::SetKey(k, true); });
    Frame([&] { Input::SetKey(k, false); });
  }
  std::vector<Unit*> Selected() const {
    std::vector<Unit*> out;
    for (const Ref<Unit>& u : selectionMgr->SelectedUnits) out.push_back(u.get());
    return out;
  }

  Camera* camera = nullptr;
  GameObject* worker = nullptr;
  GameObject* soldier = nullptr;
};

}  // namespace rts::testing
