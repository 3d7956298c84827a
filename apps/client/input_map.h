#pragma once
// Mouse, keyboard and touch mapped onto the input a game frame reads: a pointer with a primary
// and a secondary button, the wheel, a pan and a zoom, and keys.
//
// Touch follows the phone conventions of the game: a tap is a primary click, a one-finger drag
// is a primary-button drag (the selection box), a long press (0.5 s without moving) is a
// secondary click, a two-finger drag pans and a pinch zooms. A touch that lands on the game's
// widgets is a plain primary press and release (no long press, no pan), so buttons work at
// once; a touch on the client's own popups belongs to them and gives the game nothing.
//
// Button changes are queued and handed out at most one per button per game frame, so a tap whose
// press and release arrive between two frames still shows the game a frame with the button down
// and a later frame with it up.
#include <cstdint>
#include <deque>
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
};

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
  float slopPixels = 12;  ///< a finger that moves less than this is still a tap or a long press
};

class InputMapper {
 public:
  explicit InputMapper(TouchConfig config = {}) : config_(config) {}

  // --- Mouse and keys ------------------------------------------------------------------------
  void MouseMove(Vec2 position);
  /// A press on the client's UI is dropped; releases always pass (a press that started
  /// elsewhere must end).
  void MouseButton(PointerButton button, bool down, Vec2 position, PointerTarget target);
  void MouseWheel(float steps);
  void Key(int code, bool down, bool repeat = false);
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
  struct PressProgress {
    Vec2 position;
    float fraction;
  };
  bool LongPressProgress(double time, PressProgress& out) const;

 private:
  enum class Gesture : std::uint8_t {
    None,
    Pending,      ///< one finger down, still a tap or a long press
    Dragging,     ///< one finger dragging with the primary button down
    LongPressed,  ///< the secondary click was given; waiting for the finger to lift
    TwoFinger,    ///< pan and pinch
    UiPress,      ///< one finger on the game's widgets, primary button down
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

  std::vector<Finger> fingers_;
  Gesture gesture_ = Gesture::None;
  std::int64_t gestureFinger_ = 0;
  bool touchPointer_ = false;  ///< the last pointer event came from a finger
  Vec2 pairCentre_{0, 0};
  float pairSpread_ = 0;
};

}  // namespace rts::client
