#include "client/input_feed.h"

#include <SDL_keycode.h>

namespace rts::client {

KeyCode KeyFromSdl(int k) {
  if (k >= SDLK_a && k <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_INSERT:
      return KeyCode::Insert;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_KP_0:
      return KeyCode::Keypad0;
    case SDLK_KP_ENTER:
      return KeyCode::KeypadEnter;
    case SDLK_KP_PLUS:
      return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS:
      return KeyCode::KeypadMinus;
    case SDLK_PLUS:
      return KeyCode::Plus;
    case SDLK_EQUALS:
      return KeyCode::Plus;  // the unshifted plus key of most layouts
    case SDLK_MINUS:
      return KeyCode::Minus;
    default:
      return KeyCode::None;
  }
}

void InputFeed::ContinueFrom(const PlayerFrame& last) {
  saved_ = last;
  holdingSaved_ = true;
  builder_.SetMousePosition(last.input.mousePosition);
  builder_.SetPointerIsTouch(last.input.touch);
}

PlayerFrame InputFeed::Build(const FrameInput& given, Vec2 viewport,
                             const std::vector<UiAction>& actions) {
  FrameInput in = given;
  if (holdingSaved_) {
    // The new process's first pointer is where the system had it, not a move by the player.
    if (!sawFirstPointer_) firstPointer_ = in.pointer;
    sawFirstPointer_ = true;
    const bool pointerUsed = in.pointer != firstPointer_ || in.primary.down ||
                             in.secondary.down || in.middle.down || in.touchPanning ||
                             in.scroll != 0 || (in.touch && in.pointerPresent);
    holdingSaved_ = !pointerUsed;
  }
  if (holdingSaved_) {
    in.touch = saved_.input.touch;
    in.pointerPresent = saved_.pointerPresent;
    // Back to the window's top-down pixels, as the input mapper gives them.
    in.pointer = saved_.pointerPresent ? Vec2{saved_.pointer.x, viewport.y - saved_.pointer.y}
                                       : Vec2{saved_.input.mousePosition.x,
                                              viewport.y - saved_.input.mousePosition.y};
  }
  InputFrameBuilder& b = builder_;
  b.Begin();
  auto toScreen = [&](Vec2 pixel) { return Vec2{pixel.x, viewport.y - pixel.y}; };
  // Presses, then releases, then what is held at the end: a key pressed and released between
  // two frames shows both, and one released and pressed again ends the frame held.
  for (int k : in.keysDown) b.SetKey(KeyFromSdl(k), true);
  for (int k : in.keysUp) b.SetKey(KeyFromSdl(k), false);
  for (int k : in.keysHeld) b.SetKey(KeyFromSdl(k), true);

  if (in.touchPanning) {
    // Two fingers pan as one does: the middle button held at their midpoint. The first frame
    // only places the pointer there, so the jump to the midpoint pans nothing.
    b.SetMousePosition(toScreen(in.pinchCentre));
    if (panning_) b.SetMouseButton(2, true);
    panning_ = true;
  } else {
    if (panning_ && !in.middle.held) b.SetMouseButton(2, false);
    panning_ = false;
    // A lifted finger leaves the pointer where it was, as a mouse that is not moved would.
    if (in.pointerPresent) b.SetMousePosition(toScreen(in.pointer));
  }
  b.SetPointerIsTouch(in.touch);

  const ButtonState* buttons[] = {&in.primary, &in.secondary, &in.middle};
  for (int i = 0; i < 3; ++i) {
    if (buttons[i]->down) b.SetMouseButton(i, true);
    if (buttons[i]->up) b.SetMouseButton(i, false);
  }
  const float notches = in.scroll + in.zoom * kNotchesPerPinch;
  if (notches != 0) b.AddScroll(notches);
  b.SetPointerOverUI(in.pointerOverUi);

  PlayerFrame out;
  out.input = b.frame();
  out.screenSize = viewport;
  out.pointerPresent = in.pointerPresent;
  out.pointer = toScreen(in.pointer);
  out.pointerPressed = in.primary.held;
  for (const UiAction& a : actions) {
    const Selectable* widget = a.target.get();
    if (!widget) continue;  // gone before the frame that would apply it
    out.choices.push_back({a.kind == UiAction::Select ? UiChoice::Kind::Select
                                                      : UiChoice::Kind::Submit,
                           widget->gameObject().instanceId(), a.index, a.text});
  }
  return out;
}

}  // namespace rts::client
