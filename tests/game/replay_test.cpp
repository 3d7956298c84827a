// Replay records: their file form, content identity, re-runs, divergence and resuming.
#include "game/replay.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/content_check.h"
#include "platform/log.h"

namespace rts {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// RTS_SOURCE_DIR comes from the build, so the tests find the content folder whatever directory
// they are started in.
const fs::path kContent = fs::path(RTS_SOURCE_DIR) / "content";

// The content and its hash are loaded once for the whole suite and shared by its tests, while the
// scratch folder and the log capture belong to a single test.
class ReplayTest : public ::testing::Test {
 protected:
  // release() hands the loaded content over as a raw pointer, which the suite then owns together
  // with the hash string. Both live until TearDownTestSuite deletes them, so no test may keep a
  // reference beyond that.
  static void SetUpTestSuite() {
    content = LoadGameContent(kContent).release();
    contentHash = new std::string(ContentHash(kContent));
  }
  static void TearDownTestSuite() {
    delete content;
    delete contentHash;
  }
  // The folder name depends only on the run's random seed, so the tests of one process reuse the
  // same path. Removing it first clears what an interrupted run left behind; otherwise a stale
  // save could make SavedMatch::Exists true too early.
  void SetUp() override {
    ASSERT_TRUE(content->errors().empty());
    dir = fs::temp_directory_path() /
          fmt::format("rts_replay_test_{}", ::testing::UnitTest::GetInstance()->random_seed());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  /// An autoplay match on green valley, recorded for `frames` frames.
  static Replay Record(long frames) {
    MatchRunner runner(*content);
    MatchOptions o;
    o.autoplay = true;
    o.seed = 5;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function must return a Replay.
    EXPECT_TRUE(runner.Start(o));
    // Recording starts after Start and before the first Frame, so the record holds the match from
    // frame 0. The content hash goes in here as well.
    runner.StartRecording(*contentHash);
    for (long i = 0; i < frames; ++i) runner.Frame();
    return runner.Recorded();
  }
  // The temporary stream closes at the end of its statement, so the file is complete when the path
  // is returned. Binary mode writes the text byte for byte, which the content hash test relies on.
  static std::string Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  static Content* content;
  static std::string* contentHash;
  fs::path dir;
  LogCapture log;
};
Content* ReplayTest::content = nullptr;
std::string* ReplayTest::contentHash = nullptr;

TEST_F(ReplayTest, EveryFieldOfAFrameSurvivesTheFileAndRunsOfEqualFramesShareAnEntry) {
  Replay r;
  r.contentHash = "0123456789abcdef";
  r.options.map = "proving_ground";
  // This is 2^64 - 1. A JSON reader that goes through a double would round it to 2^64, so the test
  // fails unless the seed is kept exactly.
  r.options.seed = 18446744073709551615ull;  // above 2^53: kept exactly
  r.options.autoplay = true;
  r.options.autoplayLevel = "hard";
  r.options.check = true;
  PlayerFrame busy;
  busy.input.mousePosition = {12.25f, 700.125f};
  busy.input.buttonsHeld = 5;
  busy.input.buttonsPressed = 4;
  busy.input.buttonsReleased = 2;
  busy.input.keysHeld = {KeyCode::A, KeyCode::LeftShift};
  busy.input.keysPressed = {KeyCode::A};
  busy.input.keysReleased = {KeyCode::Escape};
  busy.input.scroll = -1.5f;
  busy.input.pointerOverUI = true;
  busy.input.touch = true;
  busy.input.leftForeground = true;
  busy.screenSize = {720, 1280};
  busy.dpi = 420;
  busy.safeInsets = {0, 0, 96.5f, 48};
  busy.pointerPresent = true;
  // One third has no exact binary or short decimal form, so it comes back equal only if the writer
  // gives enough digits for a float.
  busy.pointer = {1.f / 3, 99};
  busy.pointerPressed = true;
  // Two choices in one frame check that their order is kept, and the second text needs both UTF-8
  // and escaped quotes to survive.
  busy.choices = {{UiChoice::Kind::Select, 42, 3, {}}, {UiChoice::Kind::Submit, 7, 0, "Ünïcode \"name\""}};
  // Six frames in three runs: two blank, three busy, one blank. The last blank equals the first
  // two but is not next to them, so it needs an entry of its own.
  r.frames = {PlayerFrame{}, PlayerFrame{}, busy, busy, busy, PlayerFrame{}};
  // The kept hashes lie at frames 3 and 6 of a six-frame record, so the last one falls on the
  // final frame and has the same value as finalHash.
  r.hashes = {{3, 0xfeedull}, {6, 0xffffffffffffffffull}};
  r.finalHash = 0xffffffffffffffffull;

  const std::string text = WriteReplay(r);
  const auto j = nlohmann::json::parse(text);
  // Runs of 2, 3 and 1 frames give three entries, not six.
  EXPECT_EQ(j["frames"].size(), 3u);
  Replay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, "r.replay", back, error)) << error;
  EXPECT_EQ(back.contentHash, r.contentHash);
  EXPECT_EQ(back.options.map, r.options.map);
  EXPECT_EQ(back.options.seed, r.options.seed);
  EXPECT_TRUE(back.options.autoplay);
  EXPECT_EQ(back.options.autoplayLevel, "hard");
  EXPECT_TRUE(back.options.check);
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_EQ(back.hashes, r.hashes);
  EXPECT_EQ(back.finalHash, r.finalHash);
}

TEST_F(ReplayTest, AFileThatIsNotAWholeRecordIsRefusedNamingTheFileAndTheField) {
  const std::string good = WriteReplay(Replay{});
  // Swaps the first match of `from` in a valid empty record, so each case breaks one thing. The
  // searched text must match the writer's spacing: "version": 1 has a blank after the colon,
  // "autoplay_level":"normal" has none. If the text is not found, the check names it before
  // replace throws out_of_range.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"{\"frames\": [", "r.replay: not a replay (the file is not JSON)"},
      {"{\"format\": \"rts-save\"}", "r.replay: not a replay (no \"format\": \"rts-replay\")"},
      {edit("\"version\": 1", "\"version\": 2"),
       "r.replay: made with replay format version 2; this game reads version 1"},
      {edit("\"seed\": \"1\"", "\"seed\": \"-1\""),
       "r.replay: \"seed\": expected a whole number from 0 to 18446744073709551615"},
      {edit("\"frames\": []", "\"frames\": [{\"n\": 2, \"held\": [\"Shift\"]}]"),
       "r.replay: \"frames/0\" (from frame 0): \"held\": \"Shift\" is not a key name"},
      {edit("\"frames\": []", "\"frames\": [{\"n\": 2}, {\"n\": 1, \"mose\": [1, 2]}]"),
       "r.replay: \"frames/1\" (from frame 2): unknown field \"mose\""},
      {edit("\"frames\": []", "\"frames\": [{\"n\": 1, \"dpi\": -96}]"),
       "r.replay: \"frames/0\" (from frame 0): \"dpi\": expected pixels per inch (a number, 0 or more)"},
      {edit("\"frames\": []", "\"frames\": [{\"n\": 1, \"insets\": [0, 0, 40]}]"),
       "r.replay: \"frames/0\" (from frame 0): \"insets\": expected [left, right, top, bottom] in pixels"},
      {edit("\"frames\": []", "\"frames\": [{\"mouse\": [1, 2]}]"),
       "r.replay: \"frames/0\" (from frame 0): \"n\" (the frame count) is missing"},
      {edit("\"autoplay_level\":\"normal\"", "\"autoplay_level\":\"brutal\""),
       "r.replay: \"options/autoplay_level\": unknown option or wrong value \"brutal\""},
      {[&] {
         // Two edits are needed here. The record first grows to 600 frames so that both hash
         // frames lie inside it; then 300 after 600 breaks the ascending order, and the message
         // names the second entry, hashes/1.
         std::string t = edit("\"frames\": []", "\"frames\": [{\"n\": 600}]");
         const std::string from = "\"hashes\": []";
         return t.replace(t.find(from), from.size(), "\"hashes\": [[600, \"aa\"], [300, \"bb\"]]");
       }(),
       "r.replay: \"hashes/1\": expected [frame, \"hash\"] with frames ascending within the record"},
      {edit("\"final\": [0,", "\"final\": [5,"),
       "r.replay: \"final\": expected [0, \"hash\"] (the frame count and its hash)"},
      {edit("\"frames\": []", "\"setup\": {}, \"frames\": []"),
       "r.replay: \"setup\": expected a list of factions"},
      {edit("\"frames\": []",
            "\"setup\": [{\"name\": \"A\", \"color\": [1, 0, 0], \"player\": true, "
            "\"population\": 5, \"type\": \"\", \"npc\": \"\"}], \"frames\": []"),
       "r.replay: \"setup/0\": \"color\": expected [r, g, b, a]"},
      {edit("\"frames\": []",
            "\"setup\": [{\"name\": \"A\", \"color\": [1, 0, 0, 1], \"player\": true, "
            "\"type\": \"\", \"npc\": \"\"}], \"frames\": []"),
       "r.replay: \"setup/0\": \"population\": expected a whole number from 0 to 1000000"},
      {edit("\"frames\": []", "\"setup\": [{\"name\": \"A\", \"colour\": 1}], \"frames\": []"),
       "r.replay: \"setup/0\": \"colour\": unknown field"},
  };
  for (const Case& c : cases) {
    Replay out;
    // A marker value: a refused file must leave the caller's record as it was, even when the fault
    // comes late in the text.
    out.options.map = "untouched";
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, "r.replay", out, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    EXPECT_EQ(out.options.map, "untouched");
  }
}

TEST_F(ReplayTest, TheContentHashFollowsEveryContentFileAndOnlyThem) {
  const fs::path a = dir / "a";
  fs::create_directories(a / "maps");
  Write(a / "maps" / "m.json", "{\"kind\": \"scene\", \"objects\": []}");
  Write(a / "notes.txt", "not read by the game");
  const std::string first = ContentHash(a);
  // The hash is sixteen characters long, the length that the command line test below swaps inside
  // a record.
  ASSERT_EQ(first.size(), 16u);
  Write(a / "notes.txt", "still not read");
  EXPECT_EQ(ContentHash(a), first);
  // One added blank leaves the JSON meaning the same but changes the bytes, and the hash follows
  // the bytes.
  Write(a / "maps" / "m.json", "{\"kind\": \"scene\", \"objects\": [] }");
  EXPECT_NE(ContentHash(a), first);
  // Writing the old bytes back restores the old hash, so the time of writing has no part in it.
  Write(a / "maps" / "m.json", "{\"kind\": \"scene\", \"objects\": []}");
  EXPECT_EQ(ContentHash(a), first);
  // The same bytes under another name are another content.
  fs::rename(a / "maps" / "m.json", a / "maps" / "n.json");
  EXPECT_NE(ContentHash(a), first);
  // A missing folder gives an empty string instead of an exception.
  EXPECT_EQ(ContentHash(dir / "missing"), "");
}

TEST_F(ReplayTest, ARecordedMatchReplaysToEveryKeptHash) {
  // 630 is not a multiple of 300, so the last 30 frames are covered by the final hash alone and
  // not by a kept one.
  const Replay r = Record(630);
  ASSERT_EQ(r.frameCount(), 630);
  EXPECT_EQ(r.hashes.size(), 2u);  // at 300 and 600
  Replay read;
  std::string error;
  // The record goes through its text form first, so the re-run works from what a file would give
  // back and not from the recorder's own memory.
  ASSERT_TRUE(ParseReplay(WriteReplay(r), "r", read, error)) << error;
  MatchRunner runner(*content);
  ReplayCheck check;
  ASSERT_TRUE(RunReplay(runner, read, false, check));
  EXPECT_FALSE(check.diverged);
  // The last agreeing frame is 630 rather than 600, because the final hash counts as a check too.
  EXPECT_EQ(check.lastAgreeingFrame, 630);
  EXPECT_EQ(runner.frames(), 630);
  EXPECT_EQ(runner.Report().stateHash, r.finalHash);
}

TEST_F(ReplayTest, AnInputEditedByHandDivergesAtTheFirstKeptHashAfterIt) {
  // 900 frames keep hashes at 300, 600 and 900. An edit from frame 400 on leaves the first one
  // intact and can show up at 600 at the earliest.
  Replay r = Record(900);
  // Frames 400 to 429 hold D with the pointer mid-screen: the camera moves right and then
  // stays off the screen edge, where the recorded pointer kept it scrolling.
  for (long f = 400; f < 900; ++f) {
    r.frames[f].input.mousePosition = {640, 360};
    if (f < 430) r.frames[f].input.keysHeld = {KeyCode::D};
  }
  Replay edited;
  std::string error;
  ASSERT_TRUE(ParseReplay(WriteReplay(r), "r", edited, error)) << error;
  MatchRunner runner(*content);
  ReplayCheck check;
  // With true the run ends at the first hash that differs, so the runner stands at frame 600 and
  // the remaining 300 frames are not played.
  ASSERT_TRUE(RunReplay(runner, edited, true, check));
  EXPECT_TRUE(check.diverged);
  EXPECT_EQ(check.frame, 600);
  EXPECT_EQ(check.lastAgreeingFrame, 300);
  // Index 1 is the hash kept at frame 600; index 0 belongs to frame 300.
  EXPECT_EQ(check.expected, r.hashes[1].second);
  EXPECT_NE(check.actual, check.expected);
  EXPECT_EQ(runner.frames(), 600);  // stopped there
}

TEST_F(ReplayTest, AResumedMatchGoesOnToTheUninterruptedHash) {
  const Replay whole = Record(620);
  Replay saved = whole;
  // Cutting to 310 frames leaves just the hash of frame 300. The one of frame 600 must go as well,
  // since a kept hash has to lie within the record.
  saved.frames.resize(310);
  saved.hashes.resize(1);
  {
    // The final hash copied from the whole match belongs to frame 620. This run plays the 310 kept
    // frames to learn the state hash at that point, which ResumeMatch compares with before it lets
    // the match go on.
    MatchRunner at310(*content);
    ReplayCheck check;
    ASSERT_TRUE(RunReplay(at310, saved, true, check));
    saved.finalHash = at310.Report().stateHash;
  }
  MatchRunner runner(*content);
  std::string error;
  ASSERT_TRUE(ResumeMatch(runner, saved, error)) << error;
  EXPECT_EQ(runner.frames(), 310);
  // 310 more frames bring the resumed match to 620, where its state must equal that of the match
  // that was not interrupted.
  for (long f = 310; f < 620; ++f) runner.Frame();
  EXPECT_EQ(runner.Report().stateHash, whole.finalHash);
  // The record goes on from the save: it is the whole match's again.
  const Replay again = runner.Recorded();
  // The recorder must hold the 310 replayed frames as well as the new ones, and the hash of frame
  // 600 that was cut from the save must be back.
  EXPECT_EQ(again.frames, whole.frames);
  EXPECT_EQ(again.hashes, whole.hashes);

  // A save whose state the frames do not reach is refused, not continued.
  saved.finalHash ^= 1;
  // One flipped bit in the final hash is enough: the frames still replay as before, but the state
  // they reach at frame 310 no longer matches the save.
  MatchRunner other(*content);
  EXPECT_FALSE(ResumeMatch(other, saved, error));
  EXPECT_EQ(error, "the match does not come back to its saved state (frame 310 differs)");
}

TEST_F(ReplayTest, ASaveThatCannotBeReadOrIsOfOtherContentIsRefusedAndLeftInPlace) {
  EXPECT_FALSE(SavedMatch::Exists(dir));
  const fs::path save = SavedMatch::PathIn(dir);
  Replay r;
  // The hash must be that of the loaded content, or Load would refuse the save for its content and
  // the cases below could not reach their own messages.
  r.contentHash = *contentHash;
  std::string error;
  ASSERT_TRUE(WriteReplayFile(save, r, error)) << error;
  EXPECT_TRUE(SavedMatch::Exists(dir));
  EXPECT_FALSE(fs::exists(save.string() + ".part"));
  Replay out;
  // A record without frames is accepted, so a save does not need to have been played.
  EXPECT_TRUE(SavedMatch::Load(save, *contentHash, *content, out, error)) << error;

  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {WriteReplay(r).substr(0, 40), save.string() + ": not a replay (the file is not JSON)"},
      {[&] {
         // Each of these cases copies the good record and changes one thing, so the expected
         // message can have just one cause.
         Replay other = r;
         other.contentHash = "00000000000000ff";
         return WriteReplay(other);
       }(),
       fmt::format("{}: the saved match cannot continue: it was made with other content (content "
                   "hash 00000000000000ff, this game's is {})",
                   save.string(), *contentHash)},
      {[&] {
         Replay other = r;
         other.options.map = "atlantis";
         return WriteReplay(other);
       }(),
       save.string() + ": the saved match cannot continue: its map 'atlantis' is not in this content"},
      {[&] {
         // Alice's entry is in order and Bob's is not, so the message must name the faction at
         // fault and not simply the first in the list.
         Replay other = r;
         other.options.setup = {{"Alice", {1, 0, 0, 1}, true, 5, "settlers", ""},
                                {"Bob", {0, 0, 1, 1}, false, 5, "elves", "npc_easy"}};
         return WriteReplay(other);
       }(),
       save.string() + ": the saved match cannot continue: its faction 'Bob' has the type "
                       "'elves', which is not in this content"},
      {[&] {
         // Bob's type is a known one this time, which lets the check get as far as his NPC
         // template.
         Replay other = r;
         other.options.setup = {{"Alice", {1, 0, 0, 1}, true, 5, "settlers", ""},
                                {"Bob", {0, 0, 1, 1}, false, 5, "settlers", "npc_brutal"}};
         return WriteReplay(other);
       }(),
       save.string() + ": the saved match cannot continue: its faction 'Bob' has the NPC "
                       "template 'npc_brutal', which is not in this content"},
  };
  for (const Case& c : cases) {
    // The bad text replaces the save under its real name, so Exists below also shows that a
    // refusal does not delete the file.
    Write(save, c.text);
    Replay refused;
    refused.options.map = "untouched";
    EXPECT_FALSE(SavedMatch::Load(save, *contentHash, *content, refused, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(refused.options.map, "untouched");
    EXPECT_TRUE(SavedMatch::Exists(dir));  // left for the player to keep or remove
  }
  // A file that is not there has a message of its own, different from the one for a file that is
  // not JSON.
  EXPECT_FALSE(SavedMatch::Load(dir / "none.save", *contentHash, *content, out, error));
  EXPECT_EQ(error, (dir / "none.save").string() + ": cannot be read");
  SavedMatch::Remove(dir);
  EXPECT_FALSE(SavedMatch::Exists(dir));
}

/// Runs the command line program; its stdout, and the exit status in `status`.
std::string RunRts(const std::string& args, int& status) {
  // Standard error is merged into the same pipe, so refusals can be searched in the returned text
  // too. The quotes keep a program path with blanks in one piece for the shell.
  FILE* pipe = popen(fmt::format("'{}' {} 2>&1", RTS_BINARY, args).c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // pclose returns a wait status and not the plain exit code (on Linux an exit code of 1 arrives
  // as 256), so callers compare it with zero and nothing else.
  status = pclose(pipe);
  return out;
}

// The label is 12 characters long and the hash 16. Without a label the whole report comes back, so
// a failing comparison prints what the program said.
std::string HashIn(const std::string& report) {
  const auto at = report.find("state_hash: ");
  return at == std::string::npos ? report : report.substr(at + 12, 16);
}

TEST_F(ReplayTest, TheCommandLineRecordsReplaysResumesAndRefuses) {
  const std::string c = fmt::format("--content '{}'", kContent.string());
  const std::string rec = (dir / "a.replay").string();
  int status = 0;
  // The reference run: 20 game seconds in one go, whose hash the resumed run must reach later.
  const std::string whole = RunRts(fmt::format("sim {} --autoplay --seed 4 --seconds 20 --quiet", c), status);
  ASSERT_EQ(status, 0) << whole;
  const std::string part =
      RunRts(fmt::format("sim {} --autoplay --seed 4 --seconds 10 --quiet --record '{}'", c, rec), status);
  ASSERT_EQ(status, 0) << part;

  // The replay of the first ten seconds, verified; then continued in a new process to twenty.
  std::string out = RunRts(fmt::format("replay {} '{}' --verify", c, rec), status);
  EXPECT_EQ(status, 0) << out;
  // Replaying in another process must end in the state that the recording process reported.
  EXPECT_EQ(HashIn(out), HashIn(part));
  EXPECT_THAT(out, HasSubstr("rts replay: verified: 1 kept hashes and the final one agree (300 frames)"));
  // --seconds counts from the start of the match and not from the resume point: 10 recorded
  // seconds and 20 asked for give 10 more.
  out = RunRts(fmt::format("sim {} --resume '{}' --seconds 20 --quiet", c, rec), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(HashIn(out), HashIn(whole));

  // Edited by hand: the pointer mid-screen from frame 200 on.
  std::string text;
  {
    std::ifstream in(rec);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // In this run 300 frames without input fold into one entry, which makes the text easy to find
  // and replace.
  const std::string from = "{\"n\":300}";
  ASSERT_NE(text.find(from), std::string::npos) << text;
  const std::string edited = (dir / "edited.replay").string();
  // 200 and 100 still add up to 300 frames, so the frame count stored with the final hash fits and
  // the file is read; the difference appears only when it runs.
  Write(edited, std::string(text).replace(text.find(from), from.size(),
                                          "{\"n\":200},{\"n\":100,\"mouse\":[640,360],\"held\":[\"D\"]}"));
  out = RunRts(fmt::format("replay {} '{}' --verify", c, edited), status);
  EXPECT_NE(status, 0);
  // The edit starts at frame 200, but the only kept hash is at frame 300, which is second 10.0 at
  // 30 frames a second. Hence no earlier hash can be named.
  EXPECT_THAT(out, HasSubstr("rts replay: diverges at frame 300 (game second 10.0)"));
  EXPECT_THAT(out, HasSubstr("no kept hash before it"));

  // Other content: refused before anything runs.
  const std::string other = (dir / "other.replay").string();
  // Sixteen characters replace sixteen, so the record stays well formed and differs only in the
  // content it names.
  Write(other, std::string(text).replace(text.find(*contentHash), 16, "00000000000000ff"));
  out = RunRts(fmt::format("replay {} '{}'", c, other), status);
  EXPECT_NE(status, 0);
  EXPECT_THAT(out, HasSubstr(fmt::format("rts replay: {} cannot be replayed: it was made with other "
                                         "content (content hash 00000000000000ff, this game's is {})",
                                         other, *contentHash)));
  // Without a state_hash in the output, no match report was printed for the refused record.
  EXPECT_THAT(out, ::testing::Not(HasSubstr("state_hash")));
}

}  // namespace
}  // namespace rts
