/*
 * Feeds one frame of player input into a scene, and builds the input part of such a frame from a
 * front end's events. On the feeding side, FeedPlayerFrame passes the stored frame on to the
 * widgets, Input and Screen, and lets the scene's EventSystem judge whether the pointer is over
 * the game's UI. On the building side, InputFrameBuilder turns key and button changes into held,
 * pressed and released state. Begin has to run between frames, or the presses of one frame would
 * still be reported in the next.
 */
#include "platform/player_input.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"

namespace rts {
namespace {

/// The camera world-space canvases are seen through: the one tagged "MainCamera", else the
/// enabled camera drawn first (lowest depth), as the client draws the match.
const Camera* MainCamera(const Scene& scene) {
  const Camera* first = nullptr;
  for (const Camera* c : scene.FindObjectsOfType<Camera>()) {
    // A disabled camera is passed over even if it carries the tag. On equal depth the strict
    // comparison below keeps the camera found first, and the result is null when none is enabled.
    if (!c->enabled()) continue;
    if (c->gameObject().tag() == "MainCamera") return c;
    if (!first || c->depth < first->depth) first = c;
  }
  return first;
}

// Scene::objects() leaves out destroyed objects, so the id of one that has gone gives null.
GameObject* FindByInstanceId(const Scene& scene, std::uint64_t id) {
  for (GameObject* o : scene.objects())
    if (o->instanceId() == id) return o;
  return nullptr;
}

}  // namespace

void ApplyUiChoices(Scene& scene, const std::vector<UiChoice>& choices) {
  for (const UiChoice& c : choices) {
    GameObject* object = FindByInstanceId(scene, c.widget);
    if (!object) continue;  // gone since the pop-up opened
    if (c.kind == UiChoice::Kind::Select) {
      if (auto* d = object->GetComponent<Dropdown>(); d && d->IsInteractable()) d->Select(c.index);
    } else if (auto* f = object->GetComponent<InputField>(); f && f->IsInteractable()) {
      f->Submit(c.text);
    }
  }
}

void FeedPlayerFrame(Scene& scene, const PlayerFrame& frame, float dt) {
  ApplyUiChoices(scene, frame.choices);
  Input::BeginFrame(frame.input, dt);
  // A frame without a size leaves the safe-area insets alone too, not just the resolution.
  if (frame.screenSize.x > 0 && frame.screenSize.y > 0) {
    Canvas::SetScreenSize(frame.screenSize);
    Screen::SetResolution(static_cast<int>(frame.screenSize.x),
                          static_cast<int>(frame.screenSize.y));
    Screen::safeInsets = frame.safeInsets;
  }
  if (frame.dpi > 0) Screen::dpi = frame.dpi;
  bool overGameUi = false;
  if (auto* events = scene.FindObjectOfType<EventSystem>()) {
    if (frame.pointerPresent) {
      ScreenProjection projection;
      const Camera* camera = MainCamera(scene);
      if (camera) {
        projection.viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
        const Vec4 r = camera->pixelRect();
        projection.viewportMin = {r.x, r.y};
        projection.viewportSize = {r.z, r.w};
      }
      events->ProcessPointer(frame.pointer, frame.pointerPressed, camera ? &projection : nullptr);
      overGameUi = events->pointerOverUI();
    } else {
      events->PointerGone();
      // Not over the ground either: a building preview must not jump to the ground under the
      // HUD button the finger let go of.
      overGameUi = events->pointerLastOverUI();
    }
  }
  Input::SetPointerOverUI(frame.input.pointerOverUI || overGameUi);
}

void InputFrameBuilder::Put(std::vector<KeyCode>& list, KeyCode key, bool in) {
  // Insertion at the lower bound keeps the list sorted and free of duplicates, which the binary
  // search in SetKey depends on.
  const auto at = std::lower_bound(list.begin(), list.end(), key);
  const bool there = at != list.end() && *at == key;
  if (in && !there) list.insert(at, key);
  if (!in && there) list.erase(at);
}

void InputFrameBuilder::Begin() {
  frame_.keysPressed.clear();
  frame_.keysReleased.clear();
  frame_.buttonsPressed = frame_.buttonsReleased = 0;
  frame_.scroll = 0;
  frame_.leftForeground = false;
}

void InputFrameBuilder::SetKey(KeyCode key, bool down) {
  if (key == KeyCode::None || key >= KeyCode::Count) return;
  // Read before keysHeld changes below: a repeated down reports no second press, and an up without
  // a down reports no release.
  const bool held = std::binary_search(frame_.keysHeld.begin(), frame_.keysHeld.end(), key);
  if (down && !held) Put(frame_.keysPressed, key, true);
  if (!down && held) Put(frame_.keysReleased, key, true);
  Put(frame_.keysHeld, key, down);
}

void InputFrameBuilder::SetMouseButton(int button, bool down) {
  if (button < 0 || button >= 8) return;
  const std::uint32_t bit = 1u << button;
  const bool was = (frame_.buttonsHeld & bit) != 0;
  if (down && !was) frame_.buttonsPressed |= bit;
  if (!down && was) frame_.buttonsReleased |= bit;
  frame_.buttonsHeld = down ? (frame_.buttonsHeld | bit) : (frame_.buttonsHeld & ~bit);
}

}  // namespace rts
