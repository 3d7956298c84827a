// Camera movement.
//
// A frame, in order: pan (while the panning input is held) or scroll; the limit clamp; zoom;
// following (a manual move stops it); a click released on the minimap; the minimap cursor.
// The field of view eases toward FOV and a followed unit is looked at in the fixed step.
//
// Panning holds the ground: the point under the pointer at the start of the frame is under it
// again at the end, whatever the frame time, so a drag pans as far at 30 frames a second as at
// 60. Screen-edge scrolling never runs on touch, where a lifted finger leaves the pointer
// wherever it was.
#include "camera/camera_movement.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "selection/selection_manager.h"

namespace rts {
namespace {

/// Unity-style critically damped smoothing toward `target`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  const float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  return target + (change + temp) * exp;
}

constexpr float kMouseAxisPerPixel = 0.1f;  // the input layer's "Mouse X" scale

}  // namespace

void CameraMovement::Awake() { instance.Claim(*this); }

void CameraMovement::Start() {
  UnitToFollow = nullptr;
  Camera* cam = MainCamera.get();
  if (!cam) {
    Log::Error("Please set the main camera");
    return;
  }
  // The camera's own field of view is read as the angle across the shorter side.
  FOV = std::clamp(cam->fieldOfView, MinFOV, MaxFOV);
  cam->fieldOfView = VerticalFOV(FOV, cam->aspect());
  Transform& t = cam->transform();
  Vec3 p = t.position();
  p.y = CameraHeight;
  t.SetPosition(p);
  t.SetRotation(EulerDegrees(Vec3(45, 45, 0)));
  FitMinimap();
  started_ = true;
}

float CameraMovement::VerticalFOV(float fov, float aspect) {
  if (aspect >= 1 || aspect <= 0) return fov;
  // Portrait: `fov` spans the width, the shorter side.
  return glm::degrees(2 * std::atan(std::tan(glm::radians(fov) / 2) / aspect));
}

Vec4 CameraMovement::MinimapRect(int w, int h) const {
  const float side = MinimapScreenSize * static_cast<float>(std::min(w, h));
  const float fw = side / static_cast<float>(std::max(w, 1));
  const float fh = side / static_cast<float>(std::max(h, 1));
  // Clear of the safe-area insets of the right and top edges (a notch, rounded corners).
  const float right = MinimapMargin + std::max(Screen::safeInsets.y, 0.f);
  const float top = MinimapMargin + std::max(Screen::safeInsets.z, 0.f);
  return {1 - fw - right / static_cast<float>(std::max(w, 1)),
          1 - fh - top / static_cast<float>(std::max(h, 1)), fw, fh};
}

bool CameraMovement::IsOnMinimap(Vec3 p) const {
  const Camera* mini = MinimapCam.get();
  if (!mini || !mini->isActiveAndEnabled()) return false;
  const Vec4 r = mini->pixelRect();
  return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
}

void CameraMovement::FitMinimap() {
  if (Camera* mini = MinimapCam.get()) mini->rect = MinimapRect(Screen::width, Screen::height);
}

bool CameraMovement::KeyHeld(KeyCode key) const {
  const int k = static_cast<int>(key);
  const int m0 = static_cast<int>(KeyCode::Mouse0);
  if (k >= m0 && k <= static_cast<int>(KeyCode::Mouse2)) return Input::GetMouseButton(k - m0);
  return Input::GetKey(key);
}

void CameraMovement::Update() {
  if (!started_) return;
  FitMinimap();
  if (Panning && KeyHeld(PanningKey))
    PanCam();
  else
    MoveCam();
  transform().SetPosition(RefinePosition(transform().position()));
  if (ZoomEnabled) CamZoom();
  if (CanFollowUnit) {
    if (Moved) UnitToFollow = nullptr;
    FollowUnit();
  }
  // A click on the minimap is one that began there: a box dragged from the world and let go over
  // the minimap is the box's.
  const bool onMinimap = IsOnMinimap(Input::mousePosition());
  for (int b = 0; b < 2; ++b)
    if (Input::GetMouseButtonDown(b)) minimapPress_[b] = onMinimap;
  if (((Input::GetMouseButtonUp(0) && minimapPress_[0]) ||
       (Input::GetMouseButtonUp(1) && minimapPress_[1])) &&
      onMinimap)
    OnMinimapClick();
  if (Moved) UpdateMinimapCursor();
  Moved = false;
}

void CameraMovement::FixedUpdate() {
  Camera* cam = MainCamera.get();
  if (!cam) return;
  const float target = VerticalFOV(FOV, cam->aspect());
  cam->fieldOfView += (target - cam->fieldOfView) *
                      std::min(1.f, Time::fixedDeltaTime * ZoomScrollWheelSpeed);
  if (CanFollowUnit)
    if (Unit* u = UnitToFollow.get()) LookAt(u->transform().position());
}

void CameraMovement::MoveCam() {
  CanMoveOnEdge = MoveOnScreenEdge && !Input::IsPointerOverUI() && !Input::pointerIsTouch();
  const Vec3 mouse = Input::mousePosition();
  const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  const float edge = static_cast<float>(ScreenEdgeSize);
  float x = 0, z = 0;
  if (CanMoveOnEdge) {
    if (mouse.y >= h - edge)
      z = 1;
    else if (mouse.y < edge)
      z = -1;
    if (mouse.x >= w - edge)
      x = 1;
    else if (mouse.x < edge)
      x = -1;
  }
  Transform& t = transform();
  if (x != 0 || z != 0) {
    const float yaw = ToEulerDegrees(t.rotation()).y;
    const Vec3 step = EulerDegrees(Vec3(0, yaw, 0)) * Vec3(x, 0, z) * MvtSpeed * Time::deltaTime;
    t.SetPosition(t.position() + step);
    Moved = true;
    return;
  }
  const float horizontal = Input::GetAxis("Horizontal");
  const float vertical = Input::GetAxis("Vertical");
  if (std::abs(horizontal) <= 0.1f && std::abs(vertical) <= 0.1f) return;
  const Quat r = t.rotation();
  Vec3 p = t.position() + r * kRight * horizontal * MvtSpeed * Time::deltaTime;
  p += glm::normalize(r * kUp + r * kForward) * vertical * MvtSpeed * Time::deltaTime;
  t.SetPosition(p);
  Moved = true;
}

bool CameraMovement::GroundPoint(Vec3 screenPoint, Vec3& out) const {
  const Camera* cam = MainCamera.get();
  if (!cam) return false;
  const Ray ray = cam->ScreenPointToRay(screenPoint);
  // The level of the ground at the view's centre: the plane the drag holds on to.
  const float level = TerrainManager::SampleHeightAt(MinimapCursorPos);
  if (ray.direction.y > -1e-3f) return false;
  const float d = (level - ray.origin.y) / ray.direction.y;
  if (d <= 0) return false;
  out = ray.GetPoint(d);
  return true;
}

void CameraMovement::PanCam() {
  // The press grabs the ground where the pointer is; motion before it (a finger landing far from
  // where the last one lifted) is no drag.
  const int k = static_cast<int>(PanningKey) - static_cast<int>(KeyCode::Mouse0);
  if (k >= 0 && k <= 2 ? Input::GetMouseButtonDown(k) : Input::GetKeyDown(PanningKey)) return;
  const Vec3 now = Input::mousePosition();
  MouseAxis = Vec2(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")) / kMouseAxisPerPixel;
  if (MouseAxis.x == 0 && MouseAxis.y == 0) return;
  const Vec3 before = now - Vec3(MouseAxis, 0);
  Vec3 from, to;
  if (!GroundPoint(before, from) || !GroundPoint(now, to)) return;
  Transform& t = transform();
  t.SetPosition(t.position() + Vec3(from.x - to.x, 0, from.z - to.z));
  Moved = true;
}

void CameraMovement::CamZoom() {
  const float dt = Time::deltaTime;
  if (CanZoomWithKey && KeyHeld(ZoomInKey)) {
    if (ZoomVelocity > 0) ZoomVelocity = 0;
    FOV = SmoothDamp(FOV, MinFOV, ZoomVelocity, ZoomSmoothTime, dt);
  } else if (CanZoomWithKey && KeyHeld(ZoomOutKey)) {
    if (ZoomVelocity < 0) ZoomVelocity = 0;
    FOV = SmoothDamp(FOV, MaxFOV, ZoomVelocity, ZoomSmoothTime, dt);
  } else if (ZoomOnMouseWheel) {
    FOV -= Input::GetAxis("Mouse ScrollWheel") * ZoomScrollWheelSensitivty;
  }
  FOV = std::clamp(FOV, MinFOV, MaxFOV);
}

void CameraMovement::FollowUnit() {
  const SelectionManager* sel = SelectionManager::instance.get();
  if (!sel || sel->SelectedUnits.size() != 1 || !Input::GetKeyDown(FollowUnitKey)) return;
  if (Unit* u = sel->SelectedUnits.front().get()) UnitToFollow = u;
}

void CameraMovement::LookAt(Vec3 p) {
  Transform& t = transform();
  t.SetPosition(RefinePosition(Vec3(p.x + OffsetX, t.position().y, p.z + OffsetZ)));
}

void CameraMovement::LookAtSelectedUnit() {
  const SelectionManager* sel = SelectionManager::instance.get();
  if (!sel || sel->SelectedUnits.size() != 1) return;
  if (const Unit* u = sel->SelectedUnits.front().get()) LookAt(u->transform().position());
}

Vec3 CameraMovement::RefinePosition(Vec3 p) const {
  if (!ScreenLimit) return p;
  p.x = std::clamp(p.x, MinPos.x, MaxPos.x);
  p.z = std::clamp(p.z, MinPos.y, MaxPos.y);
  return p;
}

void CameraMovement::OnMinimapClick() {
  const Camera* mini = MinimapCam.get();
  const TerrainManager* terrain = TerrainManager::Instance.get();
  if (!mini || !terrain) return;
  const GameObject* flat = terrain->FlatTerrain.get();
  const SelectionManager* sel = SelectionManager::instance.get();
  for (const RaycastHit& hit : Physics::RaycastAll(mini->ScreenPointToRay(Input::mousePosition()))) {
    if (!flat || hit.gameObject() != flat) continue;
    if (Input::GetMouseButtonUp(0) && !(sel && sel->SelectionBoxEnabled)) {
      if (CanFollowUnit) UnitToFollow = nullptr;
      LookAt(hit.point);
      Moved = true;
    } else if (Input::GetMouseButtonUp(1) && sel) {
      const Unit* first = sel->FirstSelectedUnit();
      if (first && !first->IsFree() && first->FactionID() == GameManager::PlayerFactionID)
        if (MovementManager* mvt = MovementManager::Instance.get())
          mvt->Move(sel->SelectedUnits, hit.point, 0, nullptr, InputMode::none);
    }
  }
}

void CameraMovement::UpdateMinimapCursor() {
  const Camera* cam = MainCamera.get();
  const TerrainManager* terrain = TerrainManager::Instance.get();
  if (!cam || !terrain) return;
  const GameObject* flat = terrain->FlatTerrain.get();
  const Vec3 centre(static_cast<float>(Screen::width / 2), static_cast<float>(Screen::height / 2), 0);
  for (const RaycastHit& hit : Physics::RaycastAll(cam->ScreenPointToRay(centre)))
    if (flat && hit.gameObject() == flat) SetMiniMapCursorPos(hit.point);
}

void CameraMovement::SetMiniMapCursorPos(Vec3 p) {
  // The client draws the cursor: the main view's outline on the minimap around this point.
  MinimapCursorPos = RefinePosition(p);
}

void CameraMovement::CheckContent(std::vector<ContentProblem>& out) const {
  if (MinFOV > MaxFOV)
    out.push_back({"/MinFOV", fmt::format("expected at most MaxFOV ({}), got {}", MaxFOV, MinFOV)});
  if (ScreenLimit && (MinPos.x > MaxPos.x || MinPos.y > MaxPos.y))
    out.push_back({"/MinPos", "expected MinPos at or below MaxPos on both axes"});
}

void CameraMovement::VisitFields(FieldVisitor& v) {
  v("MainCamera", MainCamera);
  v("CameraHeight", CameraHeight, Between(-10000, 10000));
  v("MvtSpeed", MvtSpeed, AtLeast(0));
  v("MoveOnScreenEdge", MoveOnScreenEdge);
  v("ScreenEdgeSize", ScreenEdgeSize, Between(0, 10000));
  v("ScreenLimit", ScreenLimit);
  v("MinPos", MinPos);
  v("MaxPos", MaxPos);
  v("Panning", Panning);
  v("PanningKey", PanningKey);
  v("ZoomEnabled", ZoomEnabled);
  v("CanZoomWithKey", CanZoomWithKey);
  v("ZoomInKey", ZoomInKey);
  v("ZoomOutKey", ZoomOutKey);
  v("MaxFOV", MaxFOV, Between(1, 179));
  v("MinFOV", MinFOV, Between(1, 179));
  v("ZoomSmoothTime", ZoomSmoothTime, Above(0));
  v("ZoomOnMouseWheel", ZoomOnMouseWheel);
  v("ZoomScrollWheelSensitivty", ZoomScrollWheelSensitivty, AtLeast(0));
  v("ZoomScrollWheelSpeed", ZoomScrollWheelSpeed, AtLeast(0));
  v("CanFollowUnit", CanFollowUnit);
  v("FollowUnitKey", FollowUnitKey);
  v("MinimapCam", MinimapCam);
  v("MinimapScreenSize", MinimapScreenSize, Between(0, 1));
  v("MinimapMargin", MinimapMargin, Between(0, 10000));
  v("OffsetX", OffsetX);
  v("OffsetZ", OffsetZ);
}

void CameraMovement::VisitState(FieldVisitor& v) {
  v("CanMoveOnEdge", CanMoveOnEdge);
  v("MouseAxis", MouseAxis);
  v("ZoomVelocity", ZoomVelocity);
  v("FOV", FOV);
  v("UnitToFollow", UnitToFollow);
  v("Moved", Moved);
  v("MinimapCursorPos", MinimapCursorPos);
}

}  // namespace rts
