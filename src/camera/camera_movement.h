#pragma once
// The match camera: scrolling by keys and screen edges, panning by dragging the ground, zooming
// by the field of view, following a unit, and the minimap in a corner (a jump on a primary click,
// a move order on a secondary one). It sits on the main camera's own object and moves it.
//
// Screen shapes: MinFOV and MaxFOV are the view's angle across the screen's shorter side, so a
// portrait phone sees as much across as a landscape one sees from top to bottom; the minimap is
// kept square, MinimapScreenSize of the shorter side, in the top-right corner.
#include "platform/input.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class Camera;
class Unit;

class CameraMovement : public Component {
  RTS_COMPONENT(CameraMovement)

 public:
  static inline SceneSingleton<CameraMovement> instance;

  // --- Designer data ---------------------------------------------------------------------------
  Ref<Camera> MainCamera;    ///< the match camera (required)
  float CameraHeight = 40;   ///< metres: the camera's height from the start
  float MvtSpeed = 1;        ///< metres per second of key and edge scrolling [>= 0]
  bool MoveOnScreenEdge = false;
  int ScreenEdgeSize = 25;   ///< pixels of each edge zone [>= 0]
  bool ScreenLimit = false;  ///< keep the camera inside MinPos..MaxPos
  Vec2 MinPos{0, 0};         ///< x: world x, y: world z of the camera's lowest position
  Vec2 MaxPos{0, 0};
  bool Panning = true;
  /// Held to pan by dragging: the middle mouse button (a one-finger drag on touch). Not shared
  /// with the follow key.
  KeyCode PanningKey = KeyCode::Mouse2;
  bool ZoomEnabled = true;
  bool CanZoomWithKey = true;
  KeyCode ZoomInKey = KeyCode::PageUp;
  KeyCode ZoomOutKey = KeyCode::PageDown;
  float MaxFOV = 60;  ///< degrees across the screen's shorter side [MinFOV, 179]
  float MinFOV = 40;  ///< degrees [1, MaxFOV]
  float ZoomSmoothTime = 1;  ///< seconds of key zoom smoothing [> 0]
  bool ZoomOnMouseWheel = true;
  float ZoomScrollWheelSensitivty = 5;  ///< degrees per unit of the wheel axis
  float ZoomScrollWheelSpeed = 15;      ///< per second: how fast the camera reaches FOV
  bool CanFollowUnit = true;
  KeyCode FollowUnitKey = KeyCode::Space;
  Ref<Camera> MinimapCam;  ///< draws the minimap; its viewport is fitted to the screen
  float MinimapScreenSize = 0.3f;  ///< the minimap's side over the screen's shorter side [0, 1]
  float MinimapMargin = 8;         ///< pixels between the minimap and the screen's edges
  float OffsetX = 0;  ///< metres from a looked-at point to the camera, on x
  float OffsetZ = 0;  ///< and on z

  // --- Run-time state --------------------------------------------------------------------------
  bool CanMoveOnEdge = true;
  Vec2 MouseAxis{0, 0};  ///< pixels the pointer moved in the last panning frame
  float ZoomVelocity = 0;
  float FOV = 50;           ///< target field of view, across the shorter side
  Ref<Unit> UnitToFollow;
  bool Moved = false;
  Vec3 MinimapCursorPos{0, 0, 0};  ///< the ground point at the centre of the view

  /// Centres the view on `position` (within the limits). Does not count as a move.
  void LookAt(Vec3 position);
  void SetMiniMapCursorPos(Vec3 position);
  /// With exactly one unit selected, looks at it.
  void LookAtSelectedUnit();
  /// The limit clamp on x and z; the height stays.
  Vec3 RefinePosition(Vec3 position) const;
  /// The camera's vertical field of view for `fov` across the shorter side of this screen.
  static float VerticalFOV(float fov, float aspect);
  /// The minimap viewport for a screen (fractions, as Camera::rect).
  Vec4 MinimapRect(int screenWidth, int screenHeight) const;
  /// Whether a screen point lies on the minimap.
  bool IsOnMinimap(Vec3 screenPoint) const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  void MoveCam();
  void PanCam();
  void CamZoom();
  void FollowUnit();
  void OnMinimapClick();
  void UpdateMinimapCursor();
  void FitMinimap();
  bool KeyHeld(KeyCode key) const;
  /// Where a screen point's ray meets the ground's level under the view; false above the horizon.
  bool GroundPoint(Vec3 screenPoint, Vec3& out) const;

  bool started_ = false;
  bool minimapPress_[2] = {false, false};  ///< the primary / secondary press began on the minimap
};

}  // namespace rts
