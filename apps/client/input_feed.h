#pragma once
// The client's input handed to the game: each game frame's FrameInput, with the choices made in
// the client's pop-ups, turned into the platform's PlayerFrame (screen pixels from the
// bottom-left, buttons 0 to 2, key codes, wheel notches). The match runner feeds that frame in
// and records it, so a replay sees exactly what the game saw.
//
// Touch has no keyboard, so its gestures are fed as the desktop controls they stand for: a
// pinch turns the wheel, and a two-finger drag holds the middle button while the pointer
// follows the fingers' midpoint, which is how the game's camera pans with a mouse.
#include <vector>

#include "client/input_map.h"
#include "client/widget_view.h"
#include "platform/player_input.h"

namespace rts::client {

/// The game's key for an SDL key code; KeyCode::None for keys the game has no name for.
KeyCode KeyFromSdl(int sdlKey);

/// Wheel notches per unit of pinch (the natural log of the spread's growth): doubling the
/// fingers' spread turns the wheel by about 17 notches.
inline constexpr float kNotchesPerPinch = 25;

class InputFeed {
 public:
  /// The game's frame for `in` on a screen of `viewport` drawable pixels (the window's top-down
  /// pixels are turned round), with the pop-up choices made since the last frame.
  PlayerFrame Build(const FrameInput& in, Vec2 viewport,
                    const std::vector<UiAction>& actions = {});
  /// A resumed match goes on from the pointer its save ended with (a finger lifted, or a mouse
  /// where it was): until the player moves the pointer, presses or touches, each frame keeps
  /// that pointer rather than the one a new process finds (the system's mouse, say).
  void ContinueFrom(const PlayerFrame& last);

 private:
  bool holdingSaved_ = false;
  PlayerFrame saved_;
  bool sawFirstPointer_ = false;
  Vec2 firstPointer_{0, 0};
  InputFrameBuilder builder_;
  bool panning_ = false;
};

}  // namespace rts::client
