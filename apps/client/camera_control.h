#pragma once
// The client's own RTS camera, for scenes that bring none: keys and screen edges scroll, Q/E turn,
// the wheel and a pinch zoom, a two-finger or middle-button drag pans.
#include "client/input_map.h"
#include "client/view.h"

namespace rts::client {

struct OrbitLimits {
  Vec2 min{-1e4f, -1e4f};  ///< x/z of the look-at point
  Vec2 max{1e4f, 1e4f};
  float minDistance = 8;
  float maxDistance = 220;
};

class OrbitController {
 public:
  OrbitView view;
  OrbitLimits limits;
  float fieldOfView = 50;

  /// Moves the view by one frame of input. `seconds` is the frame time.
  void Apply(const FrameInput& input, Vec2 viewport, float seconds);
  ViewCamera Camera() const { return view.ToCamera(fieldOfView); }
};

}  // namespace rts::client
