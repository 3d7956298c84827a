#pragma once
// Mouse, keyboard and touch mapped onto the input a game frame reads: a pointer with a primary,
// a secondary and a middle button, the wheel, and keys. This is the one place that maps touch.
//
// Touch, as the game is played on a phone:
//   tap on a selectable entity        the primary click there (select; a second tap within
//                                     0.5 s is the double click)
//   tap elsewhere                     the secondary click there (the context order or rally
//                                     point) while the player's units or building are
//                                     selected; with nothing of the player's selected, nothing
//   long press (0.5 s, still), lift   the secondary click at the press
//   long press, then drag             the selection box (the primary button held)
//   one-finger drag                   pan: the middle button held while the finger moves (the
//                                     camera keeps the ground point under the finger)
//   two-finger drag, pinch            pan the same way at the fingers' midpoint; the spread
//                                     turns the wheel (zoom)
//   touch on the minimap              a tap is a primary click there (the view jumps), a long
//                                     press a secondary one (the selection moves there); never
//                                     a click on the world behind it
//   touch on the game's widgets       a plain press and release
//   touch on the client's buttons     theirs alone (touch_controls.h presses keys for them)
// A finger that moves less than the slop (about 10 dp) is still a tap or a press. Which tap is
// which comes from the world (tapAction): only it knows what lies under the finger.
//
// Button changes are queued and handed out at most one per button per game frame, so a tap whose
// press and release arrive between two frames still shows the game a frame with the button down
// and a later frame with it up.
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "platform/math.h"

namespace rts::client {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

/// What a touch or click landed on.
enum class PointerTarget : std::uint8_t {
  World,     ///< the map: gestures
  GameUi,    ///< one of the game's widgets: a plain press
  ClientUi,  ///< the client's own ImGui popup: not the game's at all
  Minimap,   ///< the minimap's viewport: clicks for the camera, over the UI for the rest
};

/// What a tap on the world is.
enum class TapAction : std::uint8_t { Primary, Secondary, None };

struct ButtonState {
  bool down = false;  ///< went down this frame
  bool held = false;
  bool up = false;  ///< went up this frame
};

/// What one game frame sees. Pixels have their origin at the top-left of the window.
struct FrameInput {
  Vec2 pointer{0, 0};
  bool pointerOverUi = false;  ///< over the client's own UI (not the game's widgets)
  bool touch = false;          ///< the pointer is a finger (else a mouse)
  /// A finger is down or its release is being handed out; a mouse pointer is always present.
  bool pointerPresent = true;
  ButtonState primary, secondary, middle;
  Vec2 pointerDelta{0, 0};  ///< pointer movement since the previous frame
  float scroll = 0;         ///< wheel steps, positive away from the user
  Vec2 pan{0, 0};           ///< pixels the view was dragged (two fingers, or the middle button)
  Vec2 pinchCentre{0, 0};   ///< two fingers: their midpoint
  float zoom = 0;  ///< pinch: natural log of the finger spread's growth (positive: zoom in)
  bool touchPanning = false;  ///< two fingers are down
  std::set<int> keysHeld;     ///< SDL key codes
  std::vector<int> keysDown;  ///< went down this frame, in order
  std::vector<int> keysUp;

  const ButtonState& Button(PointerButton b) const {
    return b == PointerButton::Primary     ? primary
           : b == PointerButton::Secondary ? secondary
                                           : middle;
  }
  bool KeyHeld(int key) const { return keysHeld.count(key) != 0; }
  bool KeyDown(int key) const;
};

struct TouchConfig {
  double longPressSeconds = 0.5;
  float slopPixels = 10;  ///< a finger that moves less than this is still a tap or a long press
};

class InputMapper {
 public:
  explicit InputMapper(TouchConfig config = {}) : config_(config) {}
  void SetSlop(float pixels) { config_.slopPixels = pixels; }

  /// Decides what a tap on the world at a pixel is; without it every tap is a primary click.
  std::function<TapAction(Vec2)> tapAction;

  // --- Mouse and keys ------------------------------------------------------------------------
  void MouseMove(Vec2 position);
  /// A press on the client's UI is dropped; releases always pass (a press that started
  /// elsewhere must end).
  void MouseButton(PointerButton button, bool down, Vec2 position, PointerTarget target);
  void MouseWheel(float steps);
  void Key(int code, bool down, bool repeat = false);
  /// A key pressed for exactly one game frame (an on-screen button standing in for it).
  void KeyTap(int code) { taps_.push_back(code); }
  /// Whether the pointer is over the UI now (for frames without a button change).
  void SetPointerOverUi(bool overUi) { overUi_ = overUi; }

  // --- Touch (finger ids as the system gives them, times in seconds) -------------------------
  void FingerDown(std::int64_t finger, Vec2 position, double time, PointerTarget target);
  void FingerMove(std::int64_t finger, Vec2 position, double time);
  void FingerUp(std::int64_t finger, Vec2 position, double time);
  /// Lets a finger that has stayed put become a long press.
  void Update(double time);

  /// The input of the next game frame; consumes its button changes, deltas and key presses.
  FrameInput NextFrame();

  /// True while a finger is down (the UI binding mirrors touches onto its own pointer).
  bool touching() const { return !fingers_.empty(); }

  /// A finger held still that may become a long press: where, and how far along (0 to 1).
  /// Also true (at 1) once it is one, until it lifts or drags.
  struct PressProgress {
    Vec2 position;
    float fraction;
  };
  bool LongPressProgress(double time, PressProgress& out) const;

 private:
  enum class Gesture : std::uint8_t {
    None,
    Pending,      ///< one finger down, still a tap or a long press
    Panning,      ///< one finger dragging with the middle button down
    LongPressed,  ///< held still long enough: a lift is the secondary click, a drag the box
    BoxDrag,      ///< the box: primary button down since the press
    TwoFinger,    ///< pan and pinch
    UiPress,      ///< one finger on the game's widgets, primary button down
    MinimapPress,  ///< one finger on the minimap: a click when it lifts
    Ignored,  ///< client UI touch, or a gesture that ended while fingers remain: wait for all up
  };
  struct Finger {
    std::int64_t id;
    Vec2 start;
    Vec2 position;
    double startTime;
  };
  struct ButtonEvent {
    PointerButton button;
    bool down;
    Vec2 position;
    bool overUi;
  };

  Finger* FindFinger(std::int64_t id);
  void Queue(PointerButton button, bool down, Vec2 position, bool overUi);
  void MovePointer(Vec2 position);
  void TwoFingerBaseline();

  TouchConfig config_;
  Vec2 pointer_{0, 0};
  bool overUi_ = false;
  ButtonState primary_, secondary_, middle_;
  bool middlePressed_ = false;  ///< as the mouse is now, ahead of the queue
  std::deque<ButtonEvent> queue_;
  Vec2 delta_{0, 0};
  float scroll_ = 0;
  Vec2 pan_{0, 0};
  float zoom_ = 0;
  std::set<int> keysHeld_;
  std::vector<int> keysDown_, keysUp_;
  std::vector<int> taps_, tapsHeld_;

  std::vector<Finger> fingers_;
  Gesture gesture_ = Gesture::None;
  std::int64_t gestureFinger_ = 0;
  bool touchPointer_ = false;  ///< the last pointer event came from a finger
  /// A mouse has moved or clicked in the window. Until then there is no pointer (a phone has
  /// none), not one resting in the top-left corner where the view's edge scrolling would take it.
  bool mouseSeen_ = false;
  Vec2 pairCentre_{0, 0};
  float pairSpread_ = 0;
};

}  // namespace rts::client
