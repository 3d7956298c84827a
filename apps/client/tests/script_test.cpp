// The script format of `rts play --script`: what it accepts, how it says what is wrong, and when
// each gesture plays.
#include "client/script.h"

#include <SDL_keycode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rts::client {
namespace {

using ::testing::HasSubstr;

// Indices below follow time, not the order in the JSON: the long press written second, at 1.5 s,
// becomes events[0], and the tap at 2 s becomes events[1].
TEST(Script, ReadsEveryGestureInTimeOrder) {
  std::vector<ScriptEvent> events;
  std::string problem;
  ASSERT_TRUE(ParseScript(R"([
    {"at": 2, "tap": {"px": [10, 20]}},
    {"at": 1.5, "long_press": {"world": [3, 4]}},
    {"at": 3, "drag": [{"px": [0, 0]}, {"ui": "Idle"}], "seconds": 0.5},
    {"at": 3, "box": [{"px": [0, 0]}, {"px": [5, 5]}]},
    {"at": 4, "pinch": {"px": [9, 9]}, "scale": 1.5},
    {"at": 5, "click": {"px": [1, 2]}, "button": "right"},
    {"at": 6, "key": "w", "seconds": 0.5},
    {"at": 7, "type": "Bob Ångström"}
  ])", events, problem)) << problem;
  // Fatal on purpose: the lines below index up to events[7], which would read past the end of a
  // shorter list.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].kind, ScriptEvent::LongPress);
  EXPECT_EQ(events[0].points[0].kind, ScriptPoint::World);
  EXPECT_EQ(events[1].kind, ScriptEvent::Tap);
  EXPECT_EQ(events[2].kind, ScriptEvent::Drag);  // equal times keep the file's order
  EXPECT_EQ(events[2].points[1].text, "Idle");
  EXPECT_EQ(events[3].kind, ScriptEvent::Box);
  EXPECT_FLOAT_EQ(events[4].scale, 1.5f);
  EXPECT_EQ(events[5].button, 3);  // SDL_BUTTON_RIGHT
  EXPECT_EQ(events[6].key, SDLK_w);
  EXPECT_EQ(events[7].kind, ScriptEvent::Type);
  EXPECT_EQ(events[7].typed, "Bob Ångström");
  // A tap at 2 s plays on frame 60 and lifts well before a long press would be.
  EXPECT_EQ(ScriptFrame(2), 60);
  // Frame 60 for 2 s means 30 frames a second, so 15 frames is half a second.
  EXPECT_LT(events[1].Frames(), 15);
}

TEST(Script, AProblemNamesTheEventAndWhatIsWrong) {
  struct Case {
    const char* json;
    const char* says;
  };
  // Event numbers in messages count from 1 in the order written: the event at -1 is reported as
  // "event 2", though by time it would come first.
  const Case cases[] = {
      {R"({"at": 1})", "a JSON array"},
      {R"([{"tap": {"px": [1, 2]}}])", "event 1"},
      {R"([{"at": 1, "tap": {"px": [1, 2]}}, {"at": -1, "tap": {"px": [1, 2]}}])", "event 2"},
      {R"([{"at": 1e30, "tap": {"px": [1, 2]}}])", "at most 86400 game seconds"},
      {R"([{"at": 1, "tap": {"pixels": [1, 2]}}])", "unknown point kind \"pixels\""},
      {R"([{"at": 1, "tap": {"px": [1]}}])", "\"px\" must be two numbers"},
      {R"([{"at": 1, "wave": {"px": [1, 2]}}])", "no gesture"},
      {R"([{"at": 1, "tap": {"px": [1, 2]}, "key": "w"}])", "one gesture per event"},
      {R"([{"at": 1, "key": "no such key"}])", "is not a key name"},
      {R"([{"at": 1, "pinch": {"px": [1, 2]}}])", "\"scale\""},
      {R"([{"at": 1, "click": {"px": [1, 2]}, "button": "side"}])", "left, right or middle"},
      {R"([{"at": 1, "drag": [{"px": [1, 2]}]}])", "two points"},
      {R"([{"at": 1, "type": ""}])", "\"type\" must be the text to type"},
      {R"([{"at": 1, "type": 5}])", "\"type\" must be the text to type"},
      {"[{", "not JSON"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by the previous one cannot satisfy the match.
    std::vector<ScriptEvent> events;
    std::string problem;
    EXPECT_FALSE(ParseScript(c.json, events, problem)) << c.json;
    // Only a fragment has to match, so the wording around it may change without breaking the case.
    EXPECT_THAT(problem, HasSubstr(c.says)) << c.json;
  }
  std::vector<ScriptEvent> events;
  std::string problem;
  EXPECT_FALSE(LoadScript("/no/such/script.json", events, problem));
  EXPECT_THAT(problem, HasSubstr("cannot read the script '/no/such/script.json'"));
}

TEST(Script, APointOffScreenStopsThePlayWithTheEventNamed) {
  std::vector<ScriptEvent> events;
  std::string problem;
  ASSERT_TRUE(ParseScript(R"([{"at": 0.5, "tap": {"world": [500, 500]}}])", events, problem));
  // The resolver reports success yet gives x = -40, so it is the player that has to reject the
  // pixel against the 1280 x 720 screen.
  ScriptPlayer player(events, [](const ScriptPoint&, Vec2& pixel, std::string&) {
    pixel = {-40, 100};  // left of the screen
    return true;
  });
  std::string error;
  // At 30 frames a second, 0.5 s falls on frame 15, so frame 10 passes without a fault and frame
  // 15 is the first to meet the bad point.
  EXPECT_TRUE(player.Step(10, nullptr, {1280, 720}, error));  // not due yet
  EXPECT_FALSE(player.Step(15, nullptr, {1280, 720}, error));
  EXPECT_THAT(error, HasSubstr("event 1"));
  // The message quotes the point as the script gives it, not the pixel it resolved to.
  EXPECT_THAT(error, HasSubstr("world point (500, 500) is not on screen"));
  // The end is the event's start frame plus its length, and the failed step does not change it.
  EXPECT_EQ(player.EndFrame(), 15 + events[0].Frames());
}

}  // namespace
}  // namespace rts::client
