#pragma once
// What the player gives a match in one frame, and the one step that feeds it in.
//
// A front end turns its events into a PlayerFrame and hands it to FeedPlayerFrame before the
// scene's Tick; nothing else from the front end reaches the game. So a match is its seed, its
// content and its list of PlayerFrames: a replay re-feeds the list and gets the same match, and
// a saved match resumes by feeding what it had so far.
//
// The step, in this order: the pop-up choices are applied to their widgets; the input state is
// set from `input` (Input::BeginFrame); the screen size, density and safe-area insets are set; the widgets' EventSystem sees the
// pointer (hover, press, click), with world-space canvases placed by the scene's main camera;
// last, the input state's pointer-over-UI flag becomes `input.pointerOverUI` (the front end's
// own UI) or the EventSystem's hit (the game's widgets).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

namespace rts {

class Scene;

/// A choice the player made in a pop-up the front end draws for a widget: an option of a
/// drop-down's list, or the finished text of an input field's box.
struct UiChoice {
  enum class Kind : std::uint8_t { Select, Submit };
  Kind kind = Kind::Select;
  std::uint64_t widget = 0;  ///< the instance id of the widget's object (GameObject::instanceId)
  int index = 0;             ///< Select: the option
  std::string text;          ///< Submit: what was typed
  bool operator==(const UiChoice&) const = default;
};

struct PlayerFrame {
  InputFrame input;        ///< input.pointerOverUI: over the front end's own UI only
  Vec2 screenSize{0, 0};   ///< drawable pixels; 0 × 0 leaves the screen as it is
  float dpi = 0;           ///< the screen's pixels per inch; 0 leaves it as it is
  Vec4 safeInsets{0, 0, 0, 0};  ///< pixels (left, right, top, bottom), set with the screen size
  bool pointerPresent = false;  ///< a pointer for the widgets (a mouse, or a finger down)
  Vec2 pointer{0, 0};           ///< screen pixels, bottom-left origin
  bool pointerPressed = false;  ///< the primary button or the finger is down
  std::vector<UiChoice> choices;
  bool operator==(const PlayerFrame&) const = default;
};

/// Feeds one frame of `dt` seconds into `scene` (see the top of this file).
void FeedPlayerFrame(Scene& scene, const PlayerFrame& frame, float dt);

/// Applies pop-up choices to their widgets: those whose object is still in the scene and
/// interactable; a choice for a widget that has gone is dropped.
void ApplyUiChoices(Scene& scene, const std::vector<UiChoice>& choices);

/// Builds an InputFrame from a front end's events with the semantics of Input's feeding calls
/// (a key that goes down and up within the frame reports both), without touching the live input
/// state: held keys, buttons and the pointer carry over from the frame before.
class InputFrameBuilder {
 public:
  /// Starts the next frame: clears the downs, ups and scroll, keeps what is held.
  void Begin();
  void SetKey(KeyCode key, bool down);
  void SetMouseButton(int button, bool down);
  void SetMousePosition(Vec2 position) { frame_.mousePosition = position; }
  void AddScroll(float notches) { frame_.scroll += notches; }
  void SetPointerOverUI(bool over) { frame_.pointerOverUI = over; }
  void SetPointerIsTouch(bool touch) { frame_.touch = touch; }
  void SetLeftForeground() { frame_.leftForeground = true; }
  const InputFrame& frame() const { return frame_; }

 private:
  static void Put(std::vector<KeyCode>& list, KeyCode key, bool in);
  InputFrame frame_;
};

}  // namespace rts
