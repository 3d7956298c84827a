// Scripted input: each gesture becomes a list of SDL events at game frames, made when the
// gesture starts (so a world point is projected through the camera as it is then) and pushed
// before the frames they belong to. A tap lifts after 0.1 s, a long press after 0.7 s, a box
// holds still for 0.6 s before it moves; drags and pinches move once a frame.
#include "client/script.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace rts::client {
namespace {

using nlohmann::json;

constexpr double kFrame = 1.0 / 30.0;
constexpr long kTapFrames = 3;         // 0.1 s: well short of a long press
constexpr long kLongPressFrames = 21;  // 0.7 s: past the 0.5 s of a long press
constexpr long kBoxHoldFrames = 18;    // 0.6 s still, then the drag
constexpr double kDefaultMoveSeconds = 0.4;
constexpr double kDefaultKeySeconds = 0.1;
constexpr float kPinchHalfSpread = 60;  // pixels from the centre to each finger at the start

// At 30 frames a second this caps the start frame near 2,592,000, which fits even where long has
// 32 bits.
constexpr double kMaxAt = 86400;  // game seconds: a day

// Turns a duration into whole frames, rounded to the nearest and at least 1, so callers can divide
// by the result. A `seconds` of 0 or less means "not given" and takes the fallback: 0.4 s gives 12
// steps, while 0.01 s rounds to 0 and is raised to 1.
long Steps(double seconds, double fallback) {
  return std::max(1L, std::lround((seconds > 0 ? seconds : fallback) / kFrame));
}

// Reads a point from an object with exactly one key, which names its kind. On false, `why` holds
// the reason and `out` may be partly filled, so callers must drop it.
bool ParsePoint(const json& j, ScriptPoint& out, std::string& why) {
  if (!j.is_object() || j.size() != 1) {
    why = "a point must be {\"px\": [x, y]}, {\"world\": [x, z]} or {\"ui\": \"text\"}";
    return false;
  }
  const auto it = j.begin();
  const std::string key = it.key();
  const json& value = it.value();
  if (key == "ui") {
    if (!value.is_string() || value.get<std::string>().empty()) {
      why = "\"ui\" must be a non-empty text";
      return false;
    }
    out.kind = ScriptPoint::Ui;
    out.text = value.get<std::string>();
    return true;
  }
  if (key != "px" && key != "world") {
    why = fmt::format("unknown point kind \"{}\" (px, world or ui)", key);
    return false;
  }
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
    why = fmt::format("\"{}\" must be two numbers", key);
    return false;
  }
  out.kind = key == "px" ? ScriptPoint::Pixels : ScriptPoint::World;
  out.value = {value[0].get<float>(), value[1].get<float>()};
  // Checked after the narrowing to float: a number that is finite as a double can still be too
  // large for a float.
  if (!std::isfinite(out.value.x) || !std::isfinite(out.value.y)) {
    why = fmt::format("\"{}\" must be finite numbers", key);
    return false;
  }
  return true;
}

// Checks the time first, then finds the one gesture key, then reads what that gesture needs. Start
// relies on the number of points kept here: two for a drag or box, one for a tap, long press,
// pinch or click, none for a key or text.
bool ParseEvent(const json& j, ScriptEvent& e, std::string& why) {
  if (!j.is_object()) {
    why = "an event must be an object";
    return false;
  }
  if (!j.contains("at") || !j["at"].is_number() || !(j["at"].get<double>() >= 0) ||
      !std::isfinite(j["at"].get<double>())) {
    why = "\"at\" must be game seconds of 0 or more";
    return false;
  }
  // Beyond a day the frame number would not fit, and a far-off event would fire at once.
  if (j["at"].get<double>() > kMaxAt) {
    why = "\"at\" must be at most 86400 game seconds (a day)";
    return false;
  }
  e.at = j["at"].get<double>();
  static const std::pair<const char*, ScriptEvent::Kind> kinds[] = {
      {"tap", ScriptEvent::Tap},     {"long_press", ScriptEvent::LongPress},
      {"drag", ScriptEvent::Drag},   {"box", ScriptEvent::Box},
      {"pinch", ScriptEvent::Pinch}, {"click", ScriptEvent::Click},
      {"key", ScriptEvent::Key},     {"type", ScriptEvent::Type}};
  const char* found = nullptr;
  // Runs through the whole table even after a match, so that an event with two gestures is refused
  // instead of one being picked silently. Keys that are not in the table are not looked at here.
  for (const auto& [name, kind] : kinds)
    if (j.contains(name)) {
      if (found) {
        why = fmt::format("one gesture per event (\"{}\" and \"{}\")", found, name);
        return false;
      }
      found = name;
      e.kind = kind;
    }
  if (!found) {
    why = "no gesture (tap, long_press, drag, box, pinch, click, key or type)";
    return false;
  }
  // Optional: when it is absent, e.seconds keeps its initial value, and Steps uses the gesture's
  // own default if that is not above 0.
  if (j.contains("seconds")) {
    if (!j["seconds"].is_number() || !(j["seconds"].get<double>() > 0) ||
        j["seconds"].get<double>() > 3600) {
      why = "\"seconds\" must be a number above 0";
      return false;
    }
    e.seconds = j["seconds"].get<double>();
  }
  // `j` is const, so indexing a key it lacks would be undefined; `found` is known to be present by
  // now.
  const json& g = j[found];
  switch (e.kind) {
    case ScriptEvent::Drag:
    case ScriptEvent::Box: {
      if (!g.is_array() || g.size() != 2) {
        why = fmt::format("\"{}\" must be two points", found);
        return false;
      }
      for (const json& p : g) {
        ScriptPoint point;
        if (!ParsePoint(p, point, why)) return false;
        e.points.push_back(point);
      }
      return true;
    }
    case ScriptEvent::Type: {
      if (!g.is_string() || g.get<std::string>().empty()) {
        why = "\"type\" must be the text to type";
        return false;
      }
      e.typed = g.get<std::string>();
      return true;
    }
    case ScriptEvent::Key: {
      if (!g.is_string()) {
        why = "\"key\" must be a key name";
        return false;
      }
      // Names are SDL's own, and the key code kept is turned back into a scancode when Step builds
      // the event.
      e.key = SDL_GetKeyFromName(g.get<std::string>().c_str());
      if (e.key == SDLK_UNKNOWN) {
        why = fmt::format("\"{}\" is not a key name", g.get<std::string>());
        return false;
      }
      return true;
    }
    default:
      break;
  }
  // The gestures left here (tap, long press, pinch, click) take a single point; for a pinch it is
  // the centre between the fingers.
  ScriptPoint point;
  if (!ParsePoint(g, point, why)) return false;
  e.points.push_back(point);
  if (e.kind == ScriptEvent::Pinch) {
    if (!j.contains("scale") || !j["scale"].is_number() || !(j["scale"].get<double>() > 0.1) ||
        j["scale"].get<double>() > 10) {
      why = "\"scale\" must be a number from 0.1 to 10";
      return false;
    }
    e.scale = j["scale"].get<float>();
  }
  if (e.kind == ScriptEvent::Click) {
    const std::string b = j.value("button", std::string("left"));
    if (b == "left")
      e.button = SDL_BUTTON_LEFT;
    else if (b == "right")
      e.button = SDL_BUTTON_RIGHT;
    else if (b == "middle")
      e.button = SDL_BUTTON_MIDDLE;
    else {
      why = fmt::format("\"button\" must be left, right or middle, got \"{}\"", b);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ScriptPoint::Describe() const {
  switch (kind) {
    case Pixels:
      return fmt::format("pixel ({}, {})", value.x, value.y);
    case World:
      return fmt::format("world point ({}, {})", value.x, value.y);
    case Ui:
      return fmt::format("widget \"{}\"", text);
  }
  return {};
}

// The first frame at or after the given time: 0.5 s is frame 15, 0.51 s (15.3) is frame 16. The
// small subtraction keeps a product that lands a hair above a whole number, through floating-point
// error, from slipping to the next frame.
long ScriptFrame(double seconds) { return static_cast<long>(std::ceil(seconds * 30 - 1e-6)); }

// How many frames the gesture takes up, counted from its start frame. It must stay in step with
// the offsets Start uses: a default drag lifts at offset 13 (12 moves, then one more frame), so it
// takes 14; a default box takes 18 + 12 + 2 = 32.
long ScriptEvent::Frames() const {
  switch (kind) {
    case Tap:
      return kTapFrames + 1;
    case LongPress:
      return kLongPressFrames + 1;
    case Drag:
    case Pinch:
      return Steps(seconds, kDefaultMoveSeconds) + 2;
    case Box:
      return kBoxHoldFrames + Steps(seconds, kDefaultMoveSeconds) + 2;
    case Click:
      return 2;
    case Key:
      return Steps(seconds, kDefaultKeySeconds) + 1;
    case Type:
      return 2;
  }
  return 1;
}

// Replaces `out` with the script's events, sorted by time. `out` is cleared only once the text has
// proved to be a JSON array; if an event is then refused, the ones before it remain in `out`,
// unsorted.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& problem) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    problem = fmt::format("not JSON: {}", e.what());
    return false;
  }
  if (!j.is_array()) {
    problem = "a script is a JSON array of events";
    return false;
  }
  out.clear();
  for (std::size_t i = 0; i < j.size(); ++i) {
    ScriptEvent e;
    std::string why;
    if (!ParseEvent(j[i], e, why)) {
      problem = fmt::format("event {} ({}): {}", i + 1, j[i].dump(), why);
      return false;
    }
    // Numbered from 1 before the sort, so later error messages point to the event's place in the
    // script as written, not in playing order.
    e.text = fmt::format("event {} ({})", i + 1, j[i].dump());
    out.push_back(std::move(e));
  }
  // Step stops at the first event that is not yet due, so the list must ascend by time. The stable
  // sort lets events with equal times start in the order they were written.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& problem) {
  std::ifstream in(path);
  if (!in) {
    problem = fmt::format("cannot read the script '{}'", path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseScript(text.str(), out, problem)) {
    problem = fmt::format("{}: {}", path, problem);
    return false;
  }
  return true;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events, ScriptResolver resolve)
    : events_(std::move(events)), resolve_(std::move(resolve)) {}

// The first frame by which every gesture has run its length, 0 for an empty script. The maximum is
// taken over all events because an early long one can outlast a later short one. It assumes each
// event starts on its due frame.
long ScriptPlayer::EndFrame() const {
  long end = 0;
  for (const ScriptEvent& e : events_) end = std::max(end, ScriptFrame(e.at) + e.Frames());
  return end;
}

// Resolves every point of the event to a pixel before queueing anything, so a failure leaves
// pending_ as it was. The actions then get absolute frames, counted from `frame`, and wait in
// pending_ for Step.
bool ScriptPlayer::Start(std::size_t index, long frame, Vec2 viewport, std::string& error) {
  const ScriptEvent& e = events_[index];
  std::vector<Vec2> at;
  for (const ScriptPoint& p : e.points) {
    Vec2 pixel;
    std::string why;
    if (!resolve_(p, pixel, why)) {
      error = fmt::format("script {}: {}", e.text, why);
      return false;
    }
    // The right and bottom edges are outside: in a viewport 1280 wide, x = 1279.5 passes and 1280
    // does not.
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= viewport.x || pixel.y >= viewport.y) {
      error = fmt::format("script {}: {} is not on screen (at pixel {:.0f}, {:.0f} of {:.0f} x {:.0f})",
                          e.text, p.Describe(), pixel.x, pixel.y, viewport.x, viewport.y);
      return false;
    }
    at.push_back(pixel);
  }
  // Each event owns two finger ids, so gestures that overlap in time never share one: event 0 has
  // 1 and 2, event 1 has 3 and 4.
  const std::int64_t finger = static_cast<std::int64_t>(index) * 2 + 1;
  auto add = [&](long f, int type, Vec2 p, std::int64_t id = 0, int code = 0,
                 std::string text = {}) {
    pending_.push_back({frame + f, type, p, id, code, std::move(text)});
  };
  // Evenly spaced motions on frames from + 1 to from + steps. The starting point gets none, since
  // the finger is already down there, and the last lands on `b`: 120 pixels in 12 steps is 10 a
  // frame.
  auto moves = [&](long from, long steps, Vec2 a, Vec2 b, std::int64_t id) {
    for (long i = 1; i <= steps; ++i)
      add(from + i, SDL_FINGERMOTION, a + (b - a) * (static_cast<float>(i) / steps), id);
  };
  switch (e.kind) {
    case ScriptEvent::Tap:
    case ScriptEvent::LongPress: {
      add(0, SDL_FINGERDOWN, at[0], finger);
      add(e.kind == ScriptEvent::Tap ? kTapFrames : kLongPressFrames, SDL_FINGERUP, at[0], finger);
      break;
    }
    case ScriptEvent::Drag: {
      const long n = Steps(e.seconds, kDefaultMoveSeconds);
      add(0, SDL_FINGERDOWN, at[0], finger);
      moves(0, n, at[0], at[1], finger);
      add(n + 1, SDL_FINGERUP, at[1], finger);
      break;
    }
    case ScriptEvent::Box: {
      const long n = Steps(e.seconds, kDefaultMoveSeconds);
      add(0, SDL_FINGERDOWN, at[0], finger);
      // The finger sends nothing while it holds still. By default the first motion comes at offset
      // 19, the last at 30 and the lift at 31.
      moves(kBoxHoldFrames, n, at[0], at[1], finger);
      add(kBoxHoldFrames + n + 1, SDL_FINGERUP, at[1], finger);
      break;
    }
    case ScriptEvent::Pinch: {
      const long n = Steps(e.seconds, kDefaultMoveSeconds);
      const Vec2 d{kPinchHalfSpread, 0};
      const Vec2 c = at[0];
      add(0, SDL_FINGERDOWN, c - d, finger);
      add(0, SDL_FINGERDOWN, c + d, finger + 1);
      for (long i = 1; i <= n; ++i) {
        // Grows linearly from 1 to e.scale. With a scale of 2 the fingers start 60 pixels from the
        // centre, are 90 away halfway and end at 120.
        const float s = 1 + (e.scale - 1) * (static_cast<float>(i) / n);
        add(i, SDL_FINGERMOTION, c - d * s, finger);
        add(i, SDL_FINGERMOTION, c + d * s, finger + 1);
      }
      add(n + 1, SDL_FINGERUP, c - d * e.scale, finger);
      add(n + 1, SDL_FINGERUP, c + d * e.scale, finger + 1);
      break;
    }
    case ScriptEvent::Click:
      // Queued ahead of the press in the same frame, so the pointer is already in place when the
      // button goes down.
      add(0, SDL_MOUSEMOTION, at[0]);
      add(0, SDL_MOUSEBUTTONDOWN, at[0], 0, e.button);
      add(1, SDL_MOUSEBUTTONUP, at[0], 0, e.button);
      break;
    case ScriptEvent::Key:
      add(0, SDL_KEYDOWN, {}, 0, e.key);
      add(Steps(e.seconds, kDefaultKeySeconds), SDL_KEYUP, {}, 0, e.key);
      break;
    case ScriptEvent::Type:
      // SDL carries text in pieces of up to 31 bytes; a piece never splits a character.
      for (std::size_t i = 0; i < e.typed.size();) {
        std::size_t n = std::min<std::size_t>(31, e.typed.size() - i);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until the
        // next piece starts on a new one. With 30 ASCII letters and then a two-byte character, n
        // drops from 31 to 30. The n > 1 bound keeps the loop moving forward on malformed text.
        while (n > 1 && i + n < e.typed.size() &&
               (static_cast<unsigned char>(e.typed[i + n]) & 0xC0) == 0x80)
          --n;
        add(0, SDL_TEXTINPUT, {}, 0, 0, e.typed.substr(i, n));
        i += n;
      }
      break;
  }
  return true;
}

// Starts the events that are due, then pushes the queued actions whose frame has come, so a
// gesture's first actions go out in the very call that starts it. If a start fails, next_ stays on
// that event and this call pushes nothing.
bool ScriptPlayer::Step(long frame, SDL_Window* window, Vec2 viewport, std::string& error) {
  // An event whose frame was skipped still starts, late, with its whole gesture counted from the
  // current frame.
  while (next_ < events_.size() && ScriptFrame(events_[next_].at) <= frame) {
    if (!Start(next_, frame, viewport, error)) return false;
    ++next_;
  }
  int windowW = 1, windowH = 1;
  if (window) SDL_GetWindowSize(window, &windowW, &windowH);
  // Mouse events are in window points, while gestures are kept in viewport pixels. On a 1280-point
  // window with 2560 pixels the factor is 0.5, so pixel 600 becomes point 300.
  const Vec2 pointsPerPixel{static_cast<float>(windowW) / std::max(viewport.x, 1.f),
                            static_cast<float>(windowH) / std::max(viewport.y, 1.f)};
  const Uint32 windowId = window ? SDL_GetWindowID(window) : 0;
  // In the order they were made: a finger's down before its moves, moves before its lift.
  std::vector<Action> later;
  for (const Action& a : pending_) {
    if (a.frame > frame) {
      later.push_back(a);
      continue;
    }
    SDL_Event e{};
    e.type = static_cast<Uint32>(a.type);
    const Vec2 points = a.pixel * pointsPerPixel;
    switch (a.type) {
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        // The same touch device for every finger, so a pinch's two fingers count as touching one
        // surface.
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = a.finger;
        // SDL gives finger positions as fractions of the window, not in pixels or points: 640 of
        // 1280 is 0.5.
        e.tfinger.x = a.pixel.x / viewport.x;
        e.tfinger.y = a.pixel.y / viewport.y;
        e.tfinger.pressure = a.type == SDL_FINGERUP ? 0 : 1;
        e.tfinger.windowID = windowId;
        break;
      case SDL_MOUSEMOTION:
        // ImGui reads the pointer from the system as well as from events.
        if (window) SDL_WarpMouseInWindow(window, static_cast<int>(points.x), static_cast<int>(points.y));
        e.motion.windowID = windowId;
        e.motion.x = static_cast<Sint32>(points.x);
        e.motion.y = static_cast<Sint32>(points.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        e.button.windowID = windowId;
        e.button.button = static_cast<Uint8>(a.code);
        e.button.state = a.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(points.x);
        e.button.y = static_cast<Sint32>(points.y);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        e.key.windowID = windowId;
        e.key.state = a.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = a.code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(a.code);
        break;
      case SDL_TEXTINPUT:
        e.text.windowID = windowId;
        // A piece of at most 31 bytes and its terminator just fill SDL's 32-byte text field.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", a.text.c_str());
        break;
      default:
        break;
    }
    // SDL copies the event into its queue, so the local may go out of scope.
    SDL_PushEvent(&e);
  }
  // What is left keeps its relative order, which the next call relies on.
  pending_ = std::move(later);
  return true;
}

}  // namespace rts::client
