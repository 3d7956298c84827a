// The input state. It is one static state, like the engine APIs game code is written against;
// the match feeds it from one place per frame, so it never changes while the scene ticks.
#include "platform/input.h"

#include <algorithm>
#include <string>

#include "platform/log.h"

namespace rts {

namespace {

// Count is the last enumerator, so it equals the number of values before it. The key arrays are
// indexed directly by enum value, slot 0 being None, which ValidKey keeps unset.
constexpr int kKeys = static_cast<int>(KeyCode::Count);
constexpr int kButtons = 8;
constexpr float kSensitivity = 3.f;  // keyboard axis units per second towards the held direction
constexpr float kGravity = 3.f;      // and back to rest
constexpr float kMouseSensitivity = 0.1f;

// The pressed, released and scroll members last one frame. Held keys, held buttons, pointer
// position, overUI and touch carry over BeginFrame(dt) until they are fed again.
struct State {
  std::array<bool, kKeys> held{}, pressed{}, released{};
  std::uint32_t buttonsHeld = 0, buttonsPressed = 0, buttonsReleased = 0;
  Vec2 mouse{0, 0}, mouseAtFrameStart{0, 0};
  float scroll = 0;
  bool overUI = false;
  bool touch = false;
  bool leftForeground = false;
  float dt = 0;
  float horizontal = 0, vertical = 0;
  // False from BeginFrame until the axes have moved for that frame. It starts true so the first
  // BeginFrame has no earlier frame to catch up on.
  bool axesAdvanced = true;
  std::vector<std::string> reportedAxes;
};

State& S() {
  static State s;
  return s;
}

// No range check here: callers pass a fixed KeyCode or test ValidKey first.
bool Held(KeyCode k) { return S().held[static_cast<int>(k)]; }

// Opposite directions cancel: LeftArrow with D gives 1 - 1 = 0, while LeftArrow with A is still
// -1.
float Raw(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
  float v = 0;
  if (Held(pos1) || Held(pos2)) v += 1;
  if (Held(neg1) || Held(neg2)) v -= 1;
  return v;
}

float RawHorizontal() {
  return Raw(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
}
float RawVertical() { return Raw(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W); }

// With dt 0.02 a held key adds 0.06 a frame, so 0 reaches 1 on the 17th frame, where MoveTowards
// stops at the target. Reversing from 0.5 towards -1 gives -0.06 in the same call.
float Smooth(float value, float target, float dt) {
  if (target != 0) {
    if (value != 0 && (value > 0) != (target > 0)) value = 0;  // snap on reversal
    return MoveTowards(value, target, kSensitivity * dt);
  }
  return MoveTowards(value, 0.f, kGravity * dt);
}

/// Moves the smoothed axes by this frame, once, with the frame's held keys.
void Advance() {
  State& s = S();
  // Movement waits for the first smoothed read because keys are fed after BeginFrame. Without this
  // guard, a second read in the frame would move the axes again.
  if (s.axesAdvanced) return;
  s.axesAdvanced = true;
  s.horizontal = Smooth(s.horizontal, RawHorizontal(), s.dt);
  s.vertical = Smooth(s.vertical, RawVertical(), s.dt);
}

bool ValidKey(KeyCode k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeys; }
bool ValidButton(int b) { return b >= 0 && b < kButtons; }

// Returns false and leaves `out` untouched for an unknown name. Names must match exactly, case
// included; `raw` makes no difference to the mouse axes.
bool AxisValue(std::string_view name, bool raw, float& out) {
  State& s = S();
  if (name == "Horizontal") {
    if (raw)
      out = RawHorizontal();
    else {
      Advance();
      out = s.horizontal;
    }
  } else if (name == "Vertical") {
    if (raw)
      out = RawVertical();
    else {
      Advance();
      out = s.vertical;
    }
  } else if (name == "Mouse X") {
    // A pointer going from x 100 to 130 in the frame reads 3.
    out = (s.mouse.x - s.mouseAtFrameStart.x) * kMouseSensitivity;
  } else if (name == "Mouse Y") {
    out = (s.mouse.y - s.mouseAtFrameStart.y) * kMouseSensitivity;
  } else if (name == "Mouse ScrollWheel") {
    out = s.scroll * kMouseSensitivity;
  } else {
    return false;
  }
  return true;
}

float ReadAxis(std::string_view name, bool raw) {
  float v = 0;
  if (AxisValue(name, raw, v)) return v;
  auto& seen = S().reportedAxes;
  if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
    // Stores its own copy, since the caller's view may not outlive the call.
    seen.emplace_back(name);
    Log::Errorf("[Input]: Input axis '{}' is not set up.", name);
  }
  return 0;
}

}  // namespace

// The range test comes first, as shifting a 32-bit value by a negative or too large count is
// undefined.
bool Input::GetMouseButton(int b) { return ValidButton(b) && (S().buttonsHeld >> b & 1u); }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && (S().buttonsPressed >> b & 1u); }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && (S().buttonsReleased >> b & 1u); }
Vec3 Input::mousePosition() { return Vec3(S().mouse, 0); }
Vec2 Input::mouseScrollDelta() { return Vec2(0, S().scroll); }

bool Input::GetKey(KeyCode k) { return ValidKey(k) && Held(k); }
bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && S().pressed[static_cast<int>(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && S().released[static_cast<int>(k)]; }

bool Input::anyKey() {
  const State& s = S();
  return s.buttonsHeld != 0 || std::any_of(s.held.begin(), s.held.end(), [](bool b) { return b; });
}

bool Input::anyKeyDown() {
  const State& s = S();
  return s.buttonsPressed != 0 ||
         std::any_of(s.pressed.begin(), s.pressed.end(), [](bool b) { return b; });
}

float Input::GetAxis(std::string_view name) { return ReadAxis(name, false); }
float Input::GetAxisRaw(std::string_view name) { return ReadAxis(name, true); }
bool Input::IsPointerOverUI() { return S().overUI; }
bool Input::pointerIsTouch() { return S().touch; }
bool Input::LeftForeground() { return S().leftForeground; }

void Input::BeginFrame(float dt) {
  State& s = S();
  // Must run before dt and the held keys are replaced, because it finishes the previous frame with
  // that frame's values.
  Advance();  // a frame nobody read still moves the axes
  s.pressed.fill(false);
  s.released.fill(false);
  s.buttonsPressed = s.buttonsReleased = 0;
  s.scroll = 0;
  s.leftForeground = false;
  // Taken before the new position is fed, so "Mouse X" and "Mouse Y" measure this frame's feeding
  // only.
  s.mouseAtFrameStart = s.mouse;
  // A negative or NaN dt becomes 0; a negative step would push the axes away from their target.
  s.dt = dt > 0 ? dt : 0;
  s.axesAdvanced = false;
}

void Input::BeginFrame(const InputFrame& f, float dt) {
  // Comes before any field is copied: it settles the old axes with the old keys, and would
  // otherwise wipe the presses and scroll just applied.
  BeginFrame(dt);
  State& s = S();
  // The held list replaces the old state outright. A key missing from it is up, but counts as
  // released only if keysReleased names it.
  s.held.fill(false);
  for (KeyCode k : f.keysHeld)
    if (ValidKey(k)) s.held[static_cast<int>(k)] = true;
  for (KeyCode k : f.keysPressed)
    if (ValidKey(k)) s.pressed[static_cast<int>(k)] = true;
  for (KeyCode k : f.keysReleased)
    if (ValidKey(k)) s.released[static_cast<int>(k)] = true;
  s.buttonsHeld = f.buttonsHeld;
  s.buttonsPressed = f.buttonsPressed;
  s.buttonsReleased = f.buttonsReleased;
  s.mouse = f.mousePosition;
  s.scroll = f.scroll;
  s.overUI = f.pointerOverUI;
  s.touch = f.touch;
  s.leftForeground = f.leftForeground;
}

void Input::SetKey(KeyCode k, bool down) {
  if (!ValidKey(k)) return;
  State& s = S();
  int i = static_cast<int>(k);
  // Only a change counts, so repeated downs from a held key report one press. Down then up within
  // a frame sets both flags and leaves held false.
  if (down && !s.held[i]) s.pressed[i] = true;
  if (!down && s.held[i]) s.released[i] = true;
  s.held[i] = down;
}

void Input::SetMouseButton(int b, bool down) {
  if (!ValidButton(b)) return;
  State& s = S();
  // Button 2 uses mask 4, the same layout as the InputFrame masks.
  std::uint32_t bit = 1u << b;
  bool was = (s.buttonsHeld & bit) != 0;
  if (down && !was) s.buttonsPressed |= bit;
  if (!down && was) s.buttonsReleased |= bit;
  s.buttonsHeld = down ? (s.buttonsHeld | bit) : (s.buttonsHeld & ~bit);
}

void Input::SetMousePosition(Vec2 p) { S().mouse = p; }
void Input::AddScroll(float notches) { S().scroll += notches; }
void Input::SetPointerOverUI(bool over) { S().overUI = over; }
void Input::SetLeftForeground(bool left) { S().leftForeground = left; }
void Input::SetPointerIsTouch(bool touch) { S().touch = touch; }

// The frame time and smoothed axes are not captured, so a replay must supply the same dt and start
// from the same axis values.
InputFrame Input::CaptureFrame() {
  const State& s = S();
  InputFrame f;
  f.mousePosition = s.mouse;
  f.buttonsHeld = s.buttonsHeld;
  f.buttonsPressed = s.buttonsPressed;
  f.buttonsReleased = s.buttonsReleased;
  // Starts at 1 to skip None; counting upwards gives the ascending lists InputFrame promises.
  for (int i = 1; i < kKeys; ++i) {
    if (s.held[i]) f.keysHeld.push_back(static_cast<KeyCode>(i));
    if (s.pressed[i]) f.keysPressed.push_back(static_cast<KeyCode>(i));
    if (s.released[i]) f.keysReleased.push_back(static_cast<KeyCode>(i));
  }
  f.scroll = s.scroll;
  f.pointerOverUI = s.overUI;
  f.touch = s.touch;
  f.leftForeground = s.leftForeground;
  return f;
}

// Also forgets the reported axis names, so an unknown axis is logged again afterwards.
void Input::Reset() { S() = State{}; }

}  // namespace rts
