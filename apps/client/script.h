#pragma once
// Scripted input for `rts play --script FILE`: a JSON array of timed gestures, played as pushed
// SDL events, so they take the same path as a real finger, mouse or keyboard:
//
//   {"at": 1.5, "tap": P}                       {"at": 1.5, "long_press": P}
//   {"at": 1.5, "drag": [P, P], "seconds": 0.4} one finger (a pan)
//   {"at": 1.5, "box": [P, P]}                  long press, then drag (the selection box)
//   {"at": 1.5, "pinch": P, "scale": 1.5}       two fingers spreading (above 1) or closing
//   {"at": 1.5, "click": P, "button": "left"}   the mouse ("left", "right" or "middle")
//   {"at": 1.5, "key": "w", "seconds": 0.5}     a key held (SDL's key names)
//   {"at": 1.5, "type": "Alice"}                text typed into the focused text box
//
// `at` is in game seconds since the scene started. P is {"px": [x, y]} (drawable pixels from the
// top-left), {"world": [x, z]} (a ground point, projected through the main camera when the event
// starts) or {"ui": "text"} (the first visible widget or on-screen button whose text, or the name
// of what it launches, contains the text, ignoring case).
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"

struct SDL_Window;

namespace rts::client {

struct ScriptPoint {
  enum Kind : std::uint8_t { Pixels, World, Ui } kind = Pixels;
  Vec2 value{0, 0};  ///< pixels, or the world's x and z
  std::string text;  ///< Ui
  std::string Describe() const;
};

struct ScriptEvent {
  enum Kind : std::uint8_t { Tap, LongPress, Drag, Box, Pinch, Click, Key, Type } kind = Tap;
  double at = 0;       ///< game seconds
  std::vector<ScriptPoint> points;
  double seconds = 0;  ///< drag, box and key: how long; 0 takes the default
  float scale = 1;     ///< pinch
  int button = 1;      ///< click: SDL's button number
  int key = 0;         ///< SDL key code
  std::string text;    ///< the event as written, for messages
  std::string typed;   ///< type: the text (UTF-8)

  /// The game frames the event spans, from its first.
  long Frames() const;
};

/// Reads a script. False with a one-line problem naming the event (or the file) otherwise.
bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& problem);
bool ParseScript(const std::string& json, std::vector<ScriptEvent>& out, std::string& problem);

/// Finds a point on the screen: drawable pixels (top-left origin), or false with the reason.
using ScriptResolver = std::function<bool(const ScriptPoint&, Vec2& pixel, std::string& why)>;

class ScriptPlayer {
 public:
  ScriptPlayer(std::vector<ScriptEvent> events, ScriptResolver resolve);

  /// Before game frame `frame`: pushes the SDL events due by then. False, with `error`, when an
  /// event names a widget or a point that is not on screen.
  bool Step(long frame, SDL_Window* window, Vec2 viewport, std::string& error);
  /// The frame after the last event's last action.
  long EndFrame() const;

 private:
  struct Action {
    long frame;
    int type;  ///< SDL event type
    Vec2 pixel;
    std::int64_t finger;
    int code;  ///< button or key
    std::string text;  ///< typed text
  };
  bool Start(std::size_t index, long frame, Vec2 viewport, std::string& error);

  std::vector<ScriptEvent> events_;
  ScriptResolver resolve_;
  std::size_t next_ = 0;
  std::vector<Action> pending_;
};

/// The frame a game time falls on (frame n runs at n / 30 s).
long ScriptFrame(double seconds);

}  // namespace rts::client
