#pragma once
// The pointer and keyboard state of the current frame, as game code reads it, and the feeding
// side that front ends, tests and replays use.
//
// Feeding, once per frame before the scene's Tick: either BeginFrame(dt) followed by the
// frame's events (SetKey, SetMouseButton, SetMousePosition, AddScroll, SetPointerOverUI), or
// BeginFrame(frame, dt) with a whole recorded InputFrame. "Down" and "Up" mean the key or button
// went down or up during this frame's feeding, so a press and release within one frame reports
// both. CaptureFrame() gives back exactly what was fed, for recording.
//
// Pointer positions are in screen pixels with the origin at the bottom-left (front ends turn
// their window's top-left coordinates round). Buttons: 0 primary, 1 secondary, 2 middle.
//
// Axes: "Horizontal" (left/right arrows, A/D) and "Vertical" (down/up arrows, S/W) move towards
// the held direction at 3 units a second and back to 0 at 3 a second, jumping to 0 when the
// direction reverses; GetAxisRaw gives -1, 0 or 1. "Mouse X" and "Mouse Y" are the pointer's
// movement this frame in pixels × 0.1; "Mouse ScrollWheel" is the wheel's notches × 0.1. The
// smoothing depends on the frame time, which is fixed in every front end.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fields.h"
#include "platform/math.h"

namespace rts {

// One row per kind of key reads better than one key per line.
// clang-format off
enum class KeyCode {
  None,
  Backspace, Tab, Return, Escape, Space,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  UpArrow, DownArrow, RightArrow, LeftArrow,
  Insert, Home, End, PageUp, PageDown, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadEnter, KeypadPlus, KeypadMinus, Plus, Minus,
  Mouse0, Mouse1, Mouse2,
  Count,
};
// clang-format on

}  // namespace rts
RTS_ENUM_NAMES(rts::KeyCode, "None", "Backspace", "Tab", "Return", "Escape", "Space", "Alpha0",
               "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8",
               "Alpha9", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
               "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "UpArrow", "DownArrow",
               "RightArrow", "LeftArrow", "Insert", "Home", "End", "PageUp", "PageDown", "Delete",
               "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
               "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
               "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6",
               "Keypad7", "Keypad8", "Keypad9", "KeypadEnter", "KeypadPlus", "KeypadMinus", "Plus",
               "Minus", "Mouse0", "Mouse1", "Mouse2", "Count");
namespace rts {

/// One frame of input, as fed: what is held at the end of the frame and what went down or up.
struct InputFrame {
  Vec2 mousePosition{0, 0};
  std::uint32_t buttonsHeld = 0;  ///< bit i: button i
  std::uint32_t buttonsPressed = 0;
  std::uint32_t buttonsReleased = 0;
  std::vector<KeyCode> keysHeld;      ///< ascending
  std::vector<KeyCode> keysPressed;   ///< ascending
  std::vector<KeyCode> keysReleased;  ///< ascending
  float scroll = 0;                   ///< wheel notches, positive away from the user
  bool pointerOverUI = false;
  bool touch = false;  ///< the pointer is a finger
  /// The app went out of the player's sight (focus lost, sent to the background) before this
  /// frame. It is input like a key press, so a replay or a resumed match pauses where the
  /// player's did.
  bool leftForeground = false;

  void Fields(FieldVisitor& v) {
    v("mousePosition", mousePosition);
    v("buttonsHeld", buttonsHeld);
    v("buttonsPressed", buttonsPressed);
    v("buttonsReleased", buttonsReleased);
    v("keysHeld", keysHeld);
    v("keysPressed", keysPressed);
    v("keysReleased", keysReleased);
    v("scroll", scroll);
    v("pointerOverUI", pointerOverUI);
    v("touch", touch);
    v("leftForeground", leftForeground);
  }
  bool operator==(const InputFrame&) const = default;
};

class Input {
 public:
  // --- Reading ---------------------------------------------------------------------------------
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// Pixels from the bottom-left; z is 0.
  static Vec3 mousePosition();
  /// Wheel notches this frame (y; x is 0).
  static Vec2 mouseScrollDelta();
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();
  /// A named axis (see the top of this file); an unknown name logs an error once and reads 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  /// Whether the pointer is over a UI element (the UI layer tells the feeder).
  static bool IsPointerOverUI();
  /// Whether the pointer is a finger (a touch screen) rather than a mouse.
  static bool pointerIsTouch();
  /// Whether the app left the player's sight just before this frame.
  static bool LeftForeground();

  // --- Feeding ---------------------------------------------------------------------------------
  /// Starts a frame of `dt` seconds: clears this frame's downs, ups, scroll and pointer motion.
  static void BeginFrame(float dt);
  /// Starts a frame and applies a whole recorded frame.
  static void BeginFrame(const InputFrame& frame, float dt);
  static void SetKey(KeyCode key, bool down);
  static void SetMouseButton(int button, bool down);
  static void SetMousePosition(Vec2 position);
  static void AddScroll(float notches);
  static void SetPointerOverUI(bool over);
  static void SetPointerIsTouch(bool touch);
  static void SetLeftForeground(bool left);
  /// This frame's input as fed so far.
  static InputFrame CaptureFrame();
  /// Everything released, axes at rest, pointer at the origin.
  static void Reset();
};

}  // namespace rts
