/*
 * Turns mouse, key and finger events into one input snapshot per game frame. The event handlers
 * add movement, wheel steps, pan and zoom to running sums and append button changes to a queue;
 * NextFrame hands these out and resets the sums. Touch runs through the state in gesture_:
 * FingerDown starts it, FingerMove and Update advance it, and FingerUp ends it, with one finger in
 * charge except while two fingers pan. Mouse and touch share one pointer, so mouse motion and
 * buttons are ignored while a finger is down.
 */
#include "client/input_map.h"

#include <algorithm>
#include <cmath>

namespace rts::client {

bool FrameInput::KeyDown(int key) const {
  return std::find(keysDown.begin(), keysDown.end(), key) != keysDown.end();
}

// Several moves in one frame add up: from (10,10) to (15,10) and then (18,12) gives a delta of
// (8,2). pointer_ is assigned last because both sums need its old value. Code that sets pointer_
// directly places the pointer without counting any movement.
void InputMapper::MovePointer(Vec2 position) {
  delta_ += position - pointer_;
  if (middlePressed_) pan_ += position - pointer_;
  pointer_ = position;
}

void InputMapper::MouseMove(Vec2 position) {
  if (!fingers_.empty()) return;  // some systems echo touches as mouse motion
  touchPointer_ = false;
  mouseSeen_ = true;
  MovePointer(position);
}

void InputMapper::MouseButton(PointerButton button, bool down, Vec2 position,
                              PointerTarget target) {
  if (!fingers_.empty()) return;
  touchPointer_ = false;
  mouseSeen_ = true;
  // Moving before middlePressed_ changes means the jump to a middle press pans nothing, while the
  // last stretch before its release still counts.
  MovePointer(position);
  if (down && target == PointerTarget::ClientUi) return;
  if (button == PointerButton::Middle) middlePressed_ = down;
  // A click on the minimap is the camera's: over the UI for everything else.
  Queue(button, down, position,
        target == PointerTarget::ClientUi || target == PointerTarget::Minimap);
}

void InputMapper::MouseWheel(float steps) { scroll_ += steps; }

void InputMapper::Key(int code, bool down, bool repeat) {
  if (repeat) return;
  if (down) {
    // The held set filters the events, so a second down without an up, or an up for a key that is
    // not held, leaves no trace. A key pressed and released between two frames appears in both
    // lists but not among the held keys.
    if (keysHeld_.insert(code).second) keysDown_.push_back(code);
  } else if (keysHeld_.erase(code)) {
    keysUp_.push_back(code);
  }
}

void InputMapper::Queue(PointerButton button, bool down, Vec2 position, bool overUi) {
  queue_.push_back({button, down, position, overUi});
}

// The result points into fingers_, so it is valid only until a finger is added or erased.
InputMapper::Finger* InputMapper::FindFinger(std::int64_t id) {
  for (Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

// Needs at least two entries in fingers_. Later pan and zoom steps are measured from these values,
// so the distance between the fingers as they land counts as neither.
void InputMapper::TwoFingerBaseline() {
  pairCentre_ = (fingers_[0].position + fingers_[1].position) / 2.f;
  pairSpread_ = glm::length(fingers_[0].position - fingers_[1].position);
}

void InputMapper::FingerDown(std::int64_t finger, Vec2 position, double time,
                             PointerTarget target) {
  if (FindFinger(finger)) return;
  fingers_.push_back({finger, position, position, time});
  touchPointer_ = true;
  switch (gesture_) {
    case Gesture::None:
      if (target == PointerTarget::ClientUi || fingers_.size() > 1) {
        gesture_ = Gesture::Ignored;
      } else if (target == PointerTarget::GameUi) {
        gesture_ = Gesture::UiPress;
        gestureFinger_ = finger;
        pointer_ = position;
        Queue(PointerButton::Primary, true, position, false);
      } else if (target == PointerTarget::Minimap) {
        gesture_ = Gesture::MinimapPress;
        gestureFinger_ = finger;
        pointer_ = position;
      } else {
        gesture_ = Gesture::Pending;
        gestureFinger_ = finger;
        // The finger points where it lands, as a mouse moved there would (a building preview
        // follows it there, though the tap itself may click nothing).
        pointer_ = position;
      }
      break;
    case Gesture::Pending:
      // A second finger before the first has done anything: the start of a pan or a pinch.
      gesture_ = Gesture::TwoFinger;
      TwoFingerBaseline();
      break;
    default:
      break;  // a gesture under way keeps its one finger; extra fingers are ignored
  }
}

void InputMapper::FingerMove(std::int64_t finger, Vec2 position, double time) {
  Finger* f = FindFinger(finger);
  if (!f) return;
  f->position = position;
  // Runs before the gesture is examined so that elapsed time is settled first. With the defaults,
  // a finger down at 1.0 s whose first move is 12 pixels at 1.6 s becomes a long press here and
  // then a box drag, not a pan.
  if (f->id == gestureFinger_) Update(time);
  const bool beyondSlop = glm::length(position - f->start) > config_.slopPixels;
  switch (gesture_) {
    case Gesture::Pending:
      if (f->id == gestureFinger_ && beyondSlop) {
        // The finger lands on the ground it moves: the pan holds the point under it.
        gesture_ = Gesture::Panning;
        pointer_ = f->start;
        // Set before MovePointer so that the whole distance from the landing point, slop included,
        // goes into the pan.
        middlePressed_ = true;
        Queue(PointerButton::Middle, true, f->start, false);
        MovePointer(position);
      }
      break;
    case Gesture::LongPressed:
      if (f->id == gestureFinger_ && beyondSlop) {
        gesture_ = Gesture::BoxDrag;
        pointer_ = f->start;
        Queue(PointerButton::Primary, true, f->start, false);
        MovePointer(position);
      }
      break;
    case Gesture::Panning:
    case Gesture::BoxDrag:
    case Gesture::UiPress:
      if (f->id == gestureFinger_) MovePointer(position);
      break;
    case Gesture::TwoFinger:
      if (fingers_.size() >= 2 && (f == &fingers_[0] || f == &fingers_[1])) {
        const Vec2 centre = (fingers_[0].position + fingers_[1].position) / 2.f;
        const float spread = glm::length(fingers_[0].position - fingers_[1].position);
        pan_ += centre - pairCentre_;
        // Logs add where ratios multiply: a spread going from 100 to 150 to 200 sums to ln 2,
        // about 0.69, the same as one step from 100 to 200. The guard keeps a near-zero spread out
        // of the division and the log.
        if (pairSpread_ > 1 && spread > 1) zoom_ += std::log(spread / pairSpread_);
        pairCentre_ = centre;
        pairSpread_ = spread;
      }
      break;
    default:
      break;
  }
}

void InputMapper::FingerUp(std::int64_t finger, Vec2 position, double time) {
  Finger* f = FindFinger(finger);
  if (!f) return;
  f->position = position;
  const bool gestureFinger = f->id == gestureFinger_;
  if (gestureFinger) Update(time);  // held long enough is a long press even without a tick
  // Both halves are queued at once; NextFrame spreads them over two frames.
  auto click = [&](PointerButton b, Vec2 at, bool overUi) {
    pointer_ = at;
    Queue(b, true, at, overUi);
    Queue(b, false, at, overUi);
  };
  switch (gesture_) {
    case Gesture::Pending:
      if (gestureFinger) {
        const TapAction action = tapAction ? tapAction(f->start) : TapAction::Primary;
        if (action == TapAction::Primary) click(PointerButton::Primary, f->start, false);
        if (action == TapAction::Secondary) click(PointerButton::Secondary, f->start, false);
        gesture_ = Gesture::Ignored;
      }
      break;
    case Gesture::LongPressed:
      if (gestureFinger) {
        click(PointerButton::Secondary, f->start, false);
        gesture_ = Gesture::Ignored;
      }
      break;
    case Gesture::MinimapPress:
      if (gestureFinger) {
        // Update acts on Pending alone, so a minimap press measures its own duration at the lift.
        // Movement is not checked, and the click goes to where the finger landed.
        const bool longPress = time - f->startTime >= config_.longPressSeconds;
        click(longPress ? PointerButton::Secondary : PointerButton::Primary, f->start, true);
        gesture_ = Gesture::Ignored;
      }
      break;
    case Gesture::Panning:
      if (gestureFinger) {
        MovePointer(position);
        middlePressed_ = false;
        Queue(PointerButton::Middle, false, position, false);
        gesture_ = Gesture::Ignored;
      }
      break;
    case Gesture::BoxDrag:
    case Gesture::UiPress:
      if (gestureFinger) {
        MovePointer(position);
        Queue(PointerButton::Primary, false, position, false);
        gesture_ = Gesture::Ignored;
      }
      break;
    case Gesture::TwoFinger:
      // Lifting any finger ends the pan, and those left do nothing until all are up.
      gesture_ = Gesture::Ignored;
      break;
    default:
      break;
  }
  // Erased last because f points into this list until here.
  std::erase_if(fingers_, [&](const Finger& x) { return x.id == finger; });
  if (fingers_.empty()) gesture_ = Gesture::None;
}

void InputMapper::Update(double time) {
  if (gesture_ != Gesture::Pending) return;
  const Finger* f = FindFinger(gestureFinger_);
  if (!f || time - f->startTime < config_.longPressSeconds) return;
  gesture_ = Gesture::LongPressed;
}

// Changes no state, so the fraction can reach 1 while the gesture is still Pending, until Update
// or a finger event advances it.
bool InputMapper::LongPressProgress(double time, PressProgress& out) const {
  if (gesture_ != Gesture::Pending && gesture_ != Gesture::LongPressed &&
      gesture_ != Gesture::MinimapPress)
    return false;
  for (const Finger& f : fingers_)
    if (f.id == gestureFinger_) {
      out = {f.start, static_cast<float>(
                          std::clamp((time - f.startTime) / config_.longPressSeconds, 0.0, 1.0))};
      return true;
    }
  return false;
}

FrameInput InputMapper::NextFrame() {
  FrameInput in;
  // The down and up flags last one frame; held carries over.
  primary_.down = primary_.up = secondary_.down = secondary_.up = middle_.down = middle_.up = false;
  auto state = [&](PointerButton b) -> ButtonState& {
    return b == PointerButton::Primary     ? primary_
           : b == PointerButton::Secondary ? secondary_
                                           : middle_;
  };
  bool overUi = overUi_;
  bool tookAny = false;
  Vec2 eventPointer = pointer_;
  while (!queue_.empty()) {
    const ButtonEvent e = queue_.front();
    ButtonState& s = state(e.button);
    // Stops the whole queue, not just this button, to keep the order across buttons. Two quick
    // primary taps take four frames: down, up, down, up.
    if (s.down || s.up) break;  // this button already changed this frame: the rest waits
    queue_.pop_front();
    if (e.down == s.held) continue;  // a repeat of the current state changes nothing
    s.held = e.down;
    (e.down ? s.down : s.up) = true;
    eventPointer = e.position;
    overUi = e.overUi;
    tookAny = true;
  }
  // A frame that hands out a button change shows the pointer where the change happened (a drag's
  // press is where the finger landed, not where it had got to by the frame).
  in.pointer = tookAny ? eventPointer : pointer_;
  in.pointerOverUi = overUi;
  in.touch = touchPointer_;
  in.pointerPresent =
      (!touchPointer_ && mouseSeen_) || !fingers_.empty() || tookAny || !queue_.empty();
  in.primary = primary_;
  in.secondary = secondary_;
  in.middle = middle_;
  in.pointerDelta = delta_;
  in.scroll = scroll_;
  in.pan = pan_;
  in.zoom = zoom_;
  in.touchPanning = gesture_ == Gesture::TwoFinger;
  if (in.touchPanning && fingers_.size() >= 2)
    in.pinchCentre = (fingers_[0].position + fingers_[1].position) / 2.f;
  // Keys tapped by on-screen buttons: up the frame after they went down.
  for (int k : tapsHeld_)
    if (keysHeld_.erase(k)) keysUp_.push_back(k);
  tapsHeld_.clear();
  // Last frame's taps are released first, so a key tapped again goes up and down in this frame; in
  // the reverse order the insert would fail and the tap would be lost. A key already held by the
  // keyboard is not recorded in tapsHeld_, so the tap does not release it.
  for (int k : taps_)
    if (keysHeld_.insert(k).second) {
      keysDown_.push_back(k);
      tapsHeld_.push_back(k);
    }
  taps_.clear();
  in.keysHeld = keysHeld_;
  in.keysDown = std::move(keysDown_);
  in.keysUp = std::move(keysUp_);
  keysDown_.clear();
  keysUp_.clear();
  // Cleared even if button changes still wait in the queue, so no movement is handed out twice.
  delta_ = pan_ = Vec2{0, 0};
  scroll_ = zoom_ = 0;
  return in;
}

}  // namespace rts::client
