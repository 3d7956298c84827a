#pragma once
// The client's input handed to the game: each game frame's FrameInput fed into the platform's
// Input state (screen pixels from the bottom-left, buttons 0 to 2, key codes, wheel notches).
//
// Touch has no keyboard, so its gestures are fed as the desktop controls they stand for: a
// pinch turns the wheel, and a two-finger drag holds the middle button while the pointer
// follows the fingers' midpoint, which is how the game's camera pans with a mouse.
#include "client/input_map.h"
#include "platform/input.h"

namespace rts::client {

/// The game's key for an SDL key code; KeyCode::None for keys the game has no name for.
KeyCode KeyFromSdl(int sdlKey);

/// Wheel notches per unit of pinch (the natural log of the spread's growth): doubling the
/// fingers' spread turns the wheel by about 17 notches.
inline constexpr float kNotchesPerPinch = 25;

class InputFeed {
 public:
  /// Starts the game's input frame of `dt` seconds and feeds `in` into it. `screenHeight` turns
  /// the window's top-down pixels round. Call before the EventSystem and the scene's Tick.
  void Feed(const FrameInput& in, float screenHeight, float dt);
  /// After the EventSystem has seen the pointer: whether it is over the game's widgets.
  void SetOverUi(bool overGameUi, const FrameInput& in);

 private:
  bool panning_ = false;
};

}  // namespace rts::client
