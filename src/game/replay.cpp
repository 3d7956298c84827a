// Replay records: the JSON form, the content hash, and re-running a record.
//
// The frame coding keeps a run of equal frames as one entry with only the fields that differ
// from an idle frame, by the short names below; a reader refuses a field it does not know, so a
// typo in a hand edit is an error rather than a silently different replay.
#include "game/replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "match/faction_type_info.h"
#include "platform/content/content.h"
#include "platform/log.h"

namespace rts {
namespace {

using nlohmann::ordered_json;

// The marker that WriteReplay puts in "format" and ParseReplay asks for before anything else.
// Changing it makes every record written so far unreadable.
constexpr const char* kFormat = "rts-replay";

// One FNV-1a pass over `n` bytes: xor the byte in, then multiply. The running value `h` goes in
// and comes out, so several calls chain into one hash, as ContentHash does.
std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// Zero-padded to 16 digits, so equal values give equal texts and hashes can be compared as
// strings: 255 becomes "00000000000000ff".
std::string Hex(std::uint64_t v) { return fmt::format("{:016x}", v); }

// Accepts 1 to 16 lower-case hex digits. The test comes before stoull because stoull would take a
// sign, leading spaces or "0x" and throws on text it cannot convert; 16 digits are also the most
// that fit 64 bits.
bool ParseHex(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
    return false;
  out = std::stoull(text, nullptr, 16);
  return true;
}

// Keys are stored by name rather than by number, so a record does not depend on the enumerators'
// values. `k` must be a valid index into the name table.
std::string_view KeyName(KeyCode k) {
  return EnumNames<KeyCode>::names[static_cast<std::size_t>(k)];
}

bool KeyFromName(const std::string& name, KeyCode& out) {
  const auto& names = EnumNames<KeyCode>::names;
  // The search starts at 1, so entry 0 is not matched, and the loop ends before Count, which is
  // not a key itself.
  for (std::size_t i = 1; i < static_cast<std::size_t>(KeyCode::Count); ++i)
    if (names[i] == name) {
      out = static_cast<KeyCode>(i);
      return true;
    }
  return false;
}

ordered_json Keys(const std::vector<KeyCode>& keys) {
  ordered_json a = ordered_json::array();
  for (KeyCode k : keys) a.push_back(KeyName(k));
  return a;
}

// Writes one run of `count` equal frames. Thirty idle frames come out as just {"n":30}. A field
// added to PlayerFrame needs a line here and a branch in FrameFromJson, or it is lost when a
// record is written and read back.
ordered_json FrameJson(const PlayerFrame& f, long count) {
  const PlayerFrame idle;
  const InputFrame& in = f.input;
  ordered_json j;
  j["n"] = count;
  if (in.mousePosition != idle.input.mousePosition)
    j["mouse"] = {in.mousePosition.x, in.mousePosition.y};
  if (in.buttonsHeld) j["buttons"] = in.buttonsHeld;
  if (in.buttonsPressed) j["buttons_down"] = in.buttonsPressed;
  if (in.buttonsReleased) j["buttons_up"] = in.buttonsReleased;
  if (!in.keysHeld.empty()) j["held"] = Keys(in.keysHeld);
  if (!in.keysPressed.empty()) j["down"] = Keys(in.keysPressed);
  if (!in.keysReleased.empty()) j["up"] = Keys(in.keysReleased);
  if (in.scroll != 0) j["scroll"] = in.scroll;
  if (in.pointerOverUI) j["over_ui"] = true;
  if (in.touch) j["touch"] = true;
  if (in.leftForeground) j["away"] = true;
  if (f.screenSize != idle.screenSize) j["screen"] = {f.screenSize.x, f.screenSize.y};
  if (f.dpi != idle.dpi) j["dpi"] = f.dpi;
  if (f.safeInsets != idle.safeInsets)
    j["insets"] = {f.safeInsets.x, f.safeInsets.y, f.safeInsets.z, f.safeInsets.w};
  // The position doubles as the flag: the reader sets pointerPresent when it finds "pointer", so
  // no separate field is written.
  if (f.pointerPresent) j["pointer"] = {f.pointer.x, f.pointer.y};
  if (f.pointerPressed) j["pressed"] = true;
  if (!f.choices.empty()) {
    ordered_json a = ordered_json::array();
    for (const UiChoice& c : f.choices) {
      ordered_json cj;
      cj["widget"] = c.widget;
      // Which of the two names is present tells the reader the kind: "select" carries an option
      // index, "submit" a text.
      if (c.kind == UiChoice::Kind::Select)
        cj["select"] = c.index;
      else
        cj["submit"] = c.text;
      a.push_back(cj);
    }
    j["choices"] = a;
  }
  return j;
}

/// Reads one frame entry; false with the problem in `error`.
bool FrameFromJson(const ordered_json& j, PlayerFrame& f, long& count, std::string& error) {
  // The comma expression assigns the message and then returns false; the same form is used for the
  // other one-line failures in the readers.
  if (!j.is_object()) return error = "expected an object", false;
  // The helpers look the field up again with `at`, which is sure to find it: they are called from
  // the loop over the object's own fields. Each returns false with `error` filled in.
  auto vec2 = [&](const char* name, Vec2& out) {
    const auto& v = j.at(name);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
      error = fmt::format("\"{}\": expected [x, y]", name);
      return false;
    }
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  };
  auto keys = [&](const char* name, std::vector<KeyCode>& out) {
    const auto& v = j.at(name);
    if (!v.is_array()) return error = fmt::format("\"{}\": expected a list of key names", name), false;
    for (const auto& k : v) {
      KeyCode code;
      if (!k.is_string() || !KeyFromName(k.get<std::string>(), code)) {
        error = fmt::format("\"{}\": {} is not a key name", name, k.dump());
        return false;
      }
      out.push_back(code);
    }
    // Sorting and removing repeats lets a hand-written list name keys in any order, or twice, and
    // still give the same frame.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
  };
  auto bits = [&](const char* name, std::uint32_t& out) {
    const auto& v = j.at(name);
    // A negative or fractional number is not an unsigned JSON number and is refused. The upper
    // bound is tested at 64 bits, before the value is narrowed to 32.
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xFFFFFFFFull)
      return error = fmt::format("\"{}\": expected button bits (a whole number)", name), false;
    out = v.get<std::uint32_t>();
    return true;
  };
  auto flag = [&](const char* name, bool& out) {
    if (!j.at(name).is_boolean()) return error = fmt::format("\"{}\": expected true or false", name), false;
    out = j.at(name).get<bool>();
    return true;
  };
  // Zero stands for "not seen yet". Since "n" itself must be at least 1, the test after the loop
  // can tell a missing count from a given one.
  count = 0;
  // Fields may come in any order. The caller passes a fresh frame: fields that are absent keep
  // their defaults, and the lists are appended to, not replaced.
  for (const auto& [name, v] : j.items()) {
    bool ok = true;
    InputFrame& in = f.input;
    if (name == "n") {
      // The type is tested first, since reading the value of a non-number would throw. The upper
      // limit bounds a single run; ParseReplay bounds the sum of all runs.
      if (!v.is_number_unsigned() || v.get<std::uint64_t>() < 1 || v.get<std::uint64_t>() > 100000000)
        return error = "\"n\": expected a frame count of at least 1", false;
      count = v.get<long>();
    } else if (name == "mouse") {
      ok = vec2("mouse", in.mousePosition);
    } else if (name == "buttons") {
      ok = bits("buttons", in.buttonsHeld);
    } else if (name == "buttons_down") {
      ok = bits("buttons_down", in.buttonsPressed);
    } else if (name == "buttons_up") {
      ok = bits("buttons_up", in.buttonsReleased);
    } else if (name == "held") {
      ok = keys("held", in.keysHeld);
    } else if (name == "down") {
      ok = keys("down", in.keysPressed);
    } else if (name == "up") {
      ok = keys("up", in.keysReleased);
    } else if (name == "scroll") {
      if (!v.is_number()) return error = "\"scroll\": expected a number", false;
      in.scroll = v.get<float>();
    } else if (name == "over_ui") {
      ok = flag("over_ui", in.pointerOverUI);
    } else if (name == "touch") {
      ok = flag("touch", in.touch);
    } else if (name == "away") {
      ok = flag("away", in.leftForeground);
    } else if (name == "screen") {
      ok = vec2("screen", f.screenSize);
    } else if (name == "dpi") {
      if (!v.is_number() || !(v.get<float>() >= 0))
        return error = "\"dpi\": expected pixels per inch (a number, 0 or more)", false;
      f.dpi = v.get<float>();
    } else if (name == "insets") {
      if (!v.is_array() || v.size() != 4 ||
          !std::all_of(v.begin(), v.end(), [](const ordered_json& e) { return e.is_number(); }))
        return error = "\"insets\": expected [left, right, top, bottom] in pixels", false;
      f.safeInsets = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    } else if (name == "pointer") {
      ok = vec2("pointer", f.pointer);
      f.pointerPresent = true;
    } else if (name == "pressed") {
      ok = flag("pressed", f.pointerPressed);
    } else if (name == "choices") {
      if (!v.is_array()) return error = "\"choices\": expected a list", false;
      for (const auto& c : v) {
        UiChoice choice;
        if (!c.is_object() || !c.contains("widget") || !c["widget"].is_number_unsigned())
          return error = "\"choices\": each needs \"widget\", an object's instance id", false;
        choice.widget = c["widget"].get<std::uint64_t>();
        // "select" is tried first and leaves the choice's kind at its default; only "submit" sets
        // it. An entry with a valid "select" is read as one even if it has "submit" too.
        if (c.contains("select") && c["select"].is_number_integer()) {
          choice.index = c["select"].get<int>();
        } else if (c.contains("submit") && c["submit"].is_string()) {
          choice.kind = UiChoice::Kind::Submit;
          choice.text = c["submit"].get<std::string>();
        } else {
          return error = "\"choices\": each needs \"select\" (an option) or \"submit\" (a text)", false;
        }
        f.choices.push_back(std::move(choice));
      }
    } else {
      return error = fmt::format("unknown field \"{}\"", name), false;
    }
    // The helper that failed has already filled in `error`.
    if (!ok) return false;
  }
  if (count == 0) return error = "\"n\" (the frame count) is missing", false;
  return true;
}

// A state hash is written as [300, "16 hex digits"]. Text keeps all 64 bits exact, even for tools
// that read JSON numbers as doubles and lose precision above 2^53.
ordered_json HashJson(long frame, std::uint64_t hash) { return ordered_json::array({frame, Hex(hash)}); }

// Checks the shape only. Whether the frame lies within the record and in order is for ParseReplay
// to decide, which knows the frame count.
bool HashFromJson(const ordered_json& j, std::pair<long, std::uint64_t>& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number_unsigned() || !j[1].is_string()) return false;
  out.first = j[0].get<long>();
  return ParseHex(j[1].get<std::string>(), out.second);
}

/// One faction of "setup": every field is required, so a record never plays a half set-up.
bool ChoiceFromJson(const ordered_json& j, FactionChoice& f, std::string& error) {
  if (!j.is_object()) return error = "expected an object", false;
  // Unknown names are refused before the known ones are read, so a misspelt field is reported
  // under its own name instead of as a missing one.
  for (const auto& [name, v] : j.items())
    if (name != "name" && name != "color" && name != "player" && name != "population" &&
        name != "type" && name != "npc")
      return error = fmt::format("\"{}\": unknown field", name), false;
  auto text = [&](const char* name, std::string& out) {
    if (!j.contains(name) || !j[name].is_string())
      return error = fmt::format("\"{}\": expected a text", name), false;
    out = j[name].get<std::string>();
    return true;
  };
  if (!text("name", f.name) || !text("type", f.type) || !text("npc", f.npc)) return false;
  // A missing colour becomes a null value here, which the array test then refuses with the same
  // message as a malformed one.
  const auto& c = j.value("color", ordered_json());
  if (!c.is_array() || c.size() != 4 || !std::all_of(c.begin(), c.end(), [](const ordered_json& x) {
        return x.is_number();
      }))
    return error = "\"color\": expected [r, g, b, a]", false;
  f.color = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
  if (!j.contains("player") || !j["player"].is_boolean())
    return error = "\"player\": expected true or false", false;
  f.playerControlled = j["player"].get<bool>();
  // Any JSON integer passes the type test, negative ones included, so both ends of the range are
  // tested before the value is narrowed to int.
  if (!j.contains("population") || !j["population"].is_number_integer() ||
      j["population"].get<long>() < 0 || j["population"].get<long>() > 1000000)
    return error = "\"population\": expected a whole number from 0 to 1000000", false;
  f.population = j["population"].get<int>();
  return true;
}

}  // namespace

// Hashes the relative path and the bytes of every .json file under `dir`. Other files do not
// count, so changing them leaves existing records valid. Returns an empty string when the folder
// cannot be walked or a file cannot be opened.
std::string ContentHash(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), dir, ec));
  if (ec) return {};
  // Directory iteration has no fixed order. Without the sort, the same content could hash
  // differently on two machines.
  std::sort(files.begin(), files.end());
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const fs::path& rel : files) {
    std::ifstream in(dir / rel, std::ios::binary);
    if (!in) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The generic form uses forward slashes on every platform, so a name hashes the same on
    // Windows as elsewhere.
    const std::string name = rel.generic_string(), text = bytes.str();
    // Both lengths go in ahead of the data, which keeps the boundaries apart: name "ab" with text
    // "c" and name "a" with text "bc" would otherwise feed in the same bytes.
    const std::uint64_t sizes[2] = {name.size(), text.size()};
    h = Fnv(h, sizes, sizeof sizes);
    h = Fnv(h, name.data(), name.size());
    h = Fnv(h, text.data(), text.size());
  }
  return Hex(h);
}

// Builds the whole record as ordered JSON, then lays out the top level by hand. ParseReplay reads
// the result back; a change in what is written here needs one there, and a new kReplayVersion if
// older records no longer fit.
std::string WriteReplay(const Replay& r) {
  ordered_json j;
  j["format"] = kFormat;
  j["version"] = r.version;
  j["content_hash"] = r.contentHash;
  j["map"] = r.options.map;
  // Written as text because a seed may use all 64 bits, which many JSON readers cannot hold in a
  // number.
  j["seed"] = std::to_string(r.options.seed);
  // The time limit and untilOver are left out: the number of frames says how long the record runs,
  // and Rerun sets its own limit.
  j["options"] = {{"autoplay", r.options.autoplay},
                  {"autoplay_level", r.options.autoplayLevel},
                  {"check", r.options.check}};
  // A match set up in the menus: its factions, as the setup menu handed them over.
  if (!r.options.setup.empty()) {
    ordered_json setup = ordered_json::array();
    for (const FactionChoice& f : r.options.setup)
      setup.push_back({{"name", f.name},
                       {"color", {f.color.r, f.color.g, f.color.b, f.color.a}},
                       {"player", f.playerControlled},
                       {"population", f.population},
                       {"type", f.type},
                       {"npc", f.npc}});
    j["setup"] = setup;
  }
  ordered_json frames = ordered_json::array();
  // Run-length coding: `k` moves to the first frame that differs from frame `i`. Frames A A A B
  // become one entry with n = 3 and one with n = 1. As `k` starts at i + 1, each entry covers at
  // least one frame and the loop advances.
  for (std::size_t i = 0; i < r.frames.size();) {
    std::size_t k = i + 1;
    while (k < r.frames.size() && r.frames[k] == r.frames[i]) ++k;
    frames.push_back(FrameJson(r.frames[i], static_cast<long>(k - i)));
    i = k;
  }
  j["frames"] = frames;
  ordered_json hashes = ordered_json::array();
  for (const auto& [frame, hash] : r.hashes) hashes.push_back(HashJson(frame, hash));
  j["hashes"] = hashes;
  // The frame count is stored beside the final hash, so that the reader can notice frames that
  // were added or lost in an edit.
  j["final"] = HashJson(r.frameCount(), r.finalHash);
  // One frame entry a line: small enough to read, and a hand edit touches one line.
  std::string out = "{\n";
  bool first = true;
  // Ordered JSON keeps the order of insertion, so the fields come out as they were set above.
  // "frames" and "hashes" get one element per line, the rest one line per field.
  for (const auto& [key, value] : j.items()) {
    out += first ? "" : ",\n";
    first = false;
    out += ordered_json(key).dump() + ": ";
    if (key == "frames" || key == "hashes") {
      out += "[";
      for (std::size_t i = 0; i < value.size(); ++i)
        out += (i ? ",\n  " : "\n  ") + value[i].dump();
      out += value.empty() ? "]" : "\n]";
    } else {
      out += value.dump();
    }
  }
  return out + "\n}\n";
}

// Reads into a local record and moves it to `out` only at the end, so a refused text leaves `out`
// untouched. `file` is used only as the start of the messages.
bool ParseReplay(const std::string& text, const std::string& file, Replay& out, std::string& error) {
  // The last argument turns parse exceptions off; a text that is not JSON gives a discarded value
  // instead, which is tested below.
  const ordered_json j = ordered_json::parse(text, nullptr, false);
  auto fail = [&](const std::string& what) {
    error = fmt::format("{}: {}", file, what);
    return false;
  };
  if (j.is_discarded()) return fail("not a replay (the file is not JSON)");
  if (!j.is_object() || j.value("format", "") != kFormat) return fail("not a replay (no \"format\": \"rts-replay\")");
  if (!j.contains("version") || !j["version"].is_number_integer())
    return fail("\"version\": expected the format version");
  Replay r;
  r.version = j["version"].get<int>();
  // Tested before the other fields, so a record of another version is refused for its version and
  // not for a field that has since changed.
  if (r.version != kReplayVersion)
    return fail(fmt::format("made with replay format version {}; this game reads version {}",
                            r.version, kReplayVersion));
  auto str = [&](const char* name, std::string& v) {
    if (!j.contains(name) || !j[name].is_string()) return fail(fmt::format("\"{}\": expected a text", name));
    v = j[name].get<std::string>();
    return true;
  };
  std::string seed;
  if (!str("content_hash", r.contentHash) || !str("map", r.options.map) || !str("seed", seed))
    return false;
  const char* end = seed.data() + seed.size();
  // from_chars takes no leading space or plus sign and reports a value beyond 64 bits as an error.
  // It stops quietly at the first other character, so `p != end` is what refuses "12x".
  if (auto [p, ec] = std::from_chars(seed.data(), end, r.options.seed); seed.empty() || ec != std::errc{} || p != end)
    return fail("\"seed\": expected a whole number from 0 to 18446744073709551615");
  // The object may be missing, and so may each option: MatchOptions' defaults then stand.
  const ordered_json& o = j.value("options", ordered_json::object());
  if (!o.is_object()) return fail("\"options\": expected an object");
  // A known name with a value of the wrong type falls through to the same refusal as an unknown
  // name, so no option is silently ignored.
  for (const auto& [name, v] : o.items()) {
    if (name == "autoplay" && v.is_boolean())
      r.options.autoplay = v.get<bool>();
    else if (name == "check" && v.is_boolean())
      r.options.check = v.get<bool>();
    else if (name == "autoplay_level" && v.is_string() &&
             (v == "easy" || v == "normal" || v == "hard"))
      r.options.autoplayLevel = v.get<std::string>();
    else
      return fail(fmt::format("\"options/{}\": unknown option or wrong value {}", name, v.dump()));
  }
  // Without "setup" the list stays empty, which means the map's own slots.
  if (j.contains("setup")) {
    const ordered_json& setup = j["setup"];
    if (!setup.is_array()) return fail("\"setup\": expected a list of factions");
    for (std::size_t i = 0; i < setup.size(); ++i) {
      std::string problem;
      FactionChoice f;
      if (!ChoiceFromJson(setup[i], f, problem))
        return fail(fmt::format("\"setup/{}\": {}", i, problem));
      r.options.setup.push_back(std::move(f));
    }
  }
  if (!j.contains("frames") || !j["frames"].is_array()) return fail("\"frames\": expected a list");
  for (std::size_t i = 0; i < j["frames"].size(); ++i) {
    PlayerFrame f;
    long count = 0;
    std::string problem;
    // The message gives the frame reached so far as well as the entry's index, because an entry
    // may stand for many frames.
    if (!FrameFromJson(j["frames"][i], f, count, problem))
      return fail(fmt::format("\"frames/{}\" (from frame {}): {}", i, r.frameCount(), problem));
    // Tested before the insert, so a few short entries cannot ask for endless memory. Two runs of
    // 100000000 frames reach the limit exactly and pass; any further entry is refused.
    if (r.frames.size() + static_cast<std::size_t>(count) > 200000000)
      return fail("\"frames\": too many frames");
    r.frames.insert(r.frames.end(), static_cast<std::size_t>(count), f);
  }
  if (!j.contains("hashes") || !j["hashes"].is_array()) return fail("\"hashes\": expected a list");
  for (std::size_t i = 0; i < j["hashes"].size(); ++i) {
    std::pair<long, std::uint64_t> h;
    // Frames have to rise strictly and lie from 1 to the frame count: after a hash for 600,
    // another for 600 or one for 300 is refused. Rerun depends on this, as it walks the hashes
    // with a single index that moves forward only. The frames must already be parsed at this
    // point.
    if (!HashFromJson(j["hashes"][i], h) || h.first < 1 || h.first > r.frameCount() ||
        (!r.hashes.empty() && h.first <= r.hashes.back().first))
      return fail(fmt::format("\"hashes/{}\": expected [frame, \"hash\"] with frames ascending "
                              "within the record",
                              i));
    r.hashes.push_back(h);
  }
  std::pair<long, std::uint64_t> final;
  if (!j.contains("final") || !HashFromJson(j["final"], final) || final.first != r.frameCount())
    return fail(fmt::format("\"final\": expected [{}, \"hash\"] (the frame count and its hash)",
                            r.frameCount()));
  r.finalHash = final.second;
  out = std::move(r);
  return true;
}

// Opens in binary mode so that the text arrives without line-ending translation; all checks of the
// contents are left to ParseReplay.
bool ReadReplay(const std::filesystem::path& path, Replay& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("{}: cannot be read", path.string());
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseReplay(text.str(), path.string(), out, error);
}

// Writes to a ".part" file beside the target and renames it over the target once the text is out.
// A write that fails halfway therefore leaves an earlier record at `path` as it was.
bool WriteReplayFile(const std::filesystem::path& path, const Replay& replay, std::string& error) {
  std::filesystem::path temp = path;
  temp += ".part";
  {
    // The stream lives in its own block so that the file is closed before the rename; Windows may
    // refuse to rename a file that is still open.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = fmt::format("{}: cannot be written", temp.string());
      return false;
    }
    out << WriteReplay(replay);
    // Pushes buffered bytes out now, so that a full disk shows in the stream's state before the
    // test below.
    out.flush();
    if (!out) {
      error = fmt::format("{}: writing failed", temp.string());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // The message is built first because the clean-up call reuses `ec` and would overwrite the
    // reason.
    error = fmt::format("{}: cannot be written: {}", path.string(), ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Returns why the record cannot be played with this content, or an empty string when it can. The
// texts are clauses that begin with "it" or "its", to be put behind a caller's own words, as
// SavedMatch::Load does.
std::string ReplayRefusal(const Replay& r, const std::string& contentHash, const Content& content) {
  if (r.contentHash != contentHash)
    return fmt::format("it was made with other content (content hash {}, this game's is {})",
                       r.contentHash, contentHash);
  if (!content.HasScene(r.options.map))
    return fmt::format("its map '{}' is not in this content", r.options.map);
  // An empty type or NPC name means "none" and is fine; only a name that is given must exist in
  // the content.
  for (const FactionChoice& f : r.options.setup) {
    if (!f.type.empty() && !content.Find<FactionTypeInfo>(f.type))
      return fmt::format("its faction '{}' has the type '{}', which is not in this content",
                         f.name, f.type);
    if (!f.npc.empty() && !content.FindTemplate(f.npc))
      return fmt::format("its faction '{}' has the NPC template '{}', which is not in this content",
                         f.name, f.npc);
  }
  return {};
}

namespace {

// Plays the record's frames from the start and compares the state with its hashes on the way.
// False means only that the map did not start; a divergence returns true and is described in
// `check`, so callers must look at both.
bool Rerun(MatchRunner& runner, const Replay& r, bool stopAtDivergence, bool record,
           ReplayCheck& check) {
  check = {};
  MatchOptions options = r.options;
  // These limits stay in the runner after the replay, so a resumed match needs a SetLimit call
  // before RunToEnd or Done mean anything useful.
  options.seconds = 1e12;  // the record's length decides
  options.untilOver = false;
  if (!runner.Start(options)) return false;
  // Recording begins before the first frame is run, so that a resumed match holds its whole
  // history and can be saved again.
  if (record) runner.StartRecording(r.contentHash);
  auto compare = [&](long frame, std::uint64_t expected) {
    // Only the first divergence is kept. Once the states differ, later hashes would say nothing
    // about where it began. Together with lastAgreeingFrame it brackets the stretch in which the
    // match went astray.
    if (check.diverged) return;
    const std::uint64_t actual = runner.HashAfterFrame();
    if (actual == expected) {
      check.lastAgreeingFrame = frame;
      return;
    }
    check.diverged = true;
    check.frame = frame;
    check.expected = expected;
    check.actual = actual;
  };
  std::size_t nextHash = 0;
  for (const PlayerFrame& f : r.frames) {
    runner.Frame(f);
    // At most one hash is compared per frame, which is enough because the parser accepts strictly
    // rising frames only. The comparison must follow Frame, as the hash describes the state after
    // that frame.
    if (nextHash < r.hashes.size() && r.hashes[nextHash].first == runner.frames()) {
      compare(r.hashes[nextHash].first, r.hashes[nextHash].second);
      ++nextHash;
    }
    if (check.diverged && stopAtDivergence) return true;
  }
  // The final hash is compared only if the loop has not already checked a hash at the last frame.
  // With hashes at 300, 600 and 900, a record of 900 frames needs nothing more, while one of 950
  // is compared once more at 950.
  if (r.hashes.empty() || r.hashes.back().first != r.frameCount()) compare(r.frameCount(), r.finalHash);
  return true;
}

}  // namespace

// For checking only: the runner does not record while it replays.
bool RunReplay(MatchRunner& runner, const Replay& r, bool stopAtDivergence, ReplayCheck& check) {
  return Rerun(runner, r, stopAtDivergence, false, check);
}

// A save holds input, not state, so the match is rebuilt by playing every frame again; the time
// this takes grows with the length of the match. On false the runner stands where the replay
// stopped, and that match should not be played on.
bool ResumeMatch(MatchRunner& runner, const Replay& saved, std::string& error) {
  ReplayCheck check;
  if (!Rerun(runner, saved, true, true, check)) {
    error = fmt::format("the match on '{}' does not start", saved.options.map);
    return false;
  }
  // Stopping at the first wrong hash keeps the player from continuing in a match that is no longer
  // the saved one.
  if (check.diverged) {
    error = fmt::format("the match does not come back to its saved state (frame {} differs)",
                        check.frame);
    return false;
  }
  return true;
}

namespace SavedMatch {

std::filesystem::path PathIn(const std::filesystem::path& folder) { return folder / "match.save"; }

// The error_code form does not throw; a folder that is missing or cannot be read counts as having
// no save.
bool Exists(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathIn(folder), ec);
}

// Takes the path of the save file itself, unlike Exists and Remove, which take the folder. It only
// reads and checks the record; ResumeMatch plays it. `out` is changed only on success.
bool Load(const std::filesystem::path& path, const std::string& contentHash,
          const Content& content, Replay& out, std::string& error) {
  Replay r;
  if (!ReadReplay(path, r, error)) return false;
  if (std::string why = ReplayRefusal(r, contentHash, content); !why.empty()) {
    error = fmt::format("{}: the saved match cannot continue: {}", path.string(), why);
    return false;
  }
  out = std::move(r);
  return true;
}

// A save that is not there is no error, and a failed removal is ignored, so this can be called
// without asking Exists first.
void Remove(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove(PathIn(folder), ec);
}

}  // namespace SavedMatch

}  // namespace rts
