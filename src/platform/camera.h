#pragma once
// Cameras: projection between the world and the screen. A scene may have several (the match
// camera, the minimap's); each draws into its viewport rectangle of the screen. Screen points are
// in pixels with the origin at the bottom-left, as the input state reports the pointer.
// The camera looks along its object's forward axis (+z), with its up axis up.
#include <vector>

#include "platform/object.h"
#include "platform/physics/physics.h"

namespace rts {

/// The size of the screen the game draws to. The client sets it from its window; headless runs
/// and tests set it themselves.
struct Screen {
  static inline int width = 1280;  ///< pixels
  static inline int height = 720;  ///< pixels
  /// Physical pixels per inch; 0 when the system does not say (layouts then take 160, a dp
  /// per pixel).
  static inline float dpi = 0;
  /// Pixels along each edge that the system keeps for itself (a notch, rounded corners, the
  /// home bar): left, right, top, bottom. Nothing the player must reach goes there.
  static inline Vec4 safeInsets{0, 0, 0, 0};
  static void SetResolution(int w, int h) {
    width = w > 0 ? w : 1;
    height = h > 0 ? h : 1;
  }
};

class Camera : public Component {
  RTS_COMPONENT(Camera)
 public:
  // --- Designer data ---------------------------------------------------------------------------
  float fieldOfView = 60;  ///< degrees, vertical (perspective) [1, 179]
  bool orthographic = false;
  float orthographicSize = 5;  ///< metres, half the view's height (orthographic) [> 0]
  float nearClipPlane = 0.3f;  ///< metres [> 0]
  float farClipPlane = 1000;   ///< metres [> near]
  Vec4 rect{0, 0, 1, 1};       ///< viewport: x, y, width, height as fractions of the screen
  float depth = 0;             ///< draw order: higher draws later (on top)
  std::uint32_t cullingMask = 0xFFFFFFFFu;  ///< layers it draws
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

  void VisitFields(FieldVisitor& v) override;

  // --- Projection --------------------------------------------------------------------------------
  /// The viewport in pixels: x, y (bottom-left corner), width, height.
  Vec4 pixelRect() const;
  float aspect() const;

  /// A ray from the near plane through a screen point (z is ignored).
  Ray ScreenPointToRay(Vec3 screenPoint) const;
  Ray ViewportPointToRay(Vec3 viewportPoint) const;
  /// Screen pixels of a world point; z is its distance in front of the camera (negative behind).
  Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
  /// Viewport coordinates (0..1 across the camera's rectangle); z as above.
  Vec3 WorldToViewportPoint(Vec3 worldPoint) const;
  /// The world point at a screen point and a distance z in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
  Vec3 ViewportToWorldPoint(Vec3 viewportPoint) const;
  Vec3 ScreenToViewportPoint(Vec3 screenPoint) const;
  Vec3 ViewportToScreenPoint(Vec3 viewportPoint) const;

  /// For renderers, in OpenGL's conventions (the view looks down -z, clip space -1..1).
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  /// The first enabled camera on an active object tagged "MainCamera" in the active scene.
  static Camera* main();
  /// Every enabled camera on an active object in the active scene, in creation order.
  static std::vector<Camera*> allCameras();

 private:
  /// Half the view's extent at distance 1 (perspective) or in metres (orthographic).
  Vec2 HalfExtent() const;
};

}  // namespace rts
