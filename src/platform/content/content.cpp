// Content loading.
//
// Loading runs in passes so that files may refer to each other in any order:
//   1. parse every file and register its name (duplicates are errors);
//   2. create every data asset and an empty root for every template, so that by-name
//      references can be resolved to stable pointers while fields are read;
//   3. read asset fields, then build templates (a template that copies another builds that one
//      first; cycles are errors), then scenes;
//   4. resolve object references by path inside each tree, and check component needs.
// A bad value is reported and the field keeps its default, so one file's problems never stop
// the rest from loading, and nothing throws out of here.
#include "platform/content/content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/scene.h"

namespace rts {

using json = nlohmann::json;

namespace {

// Shows a JSON value inside an error message. Scalars are dumped as JSON, so a string keeps its
// quotes, while arrays and objects are only named, which keeps a message short whatever the file
// holds.
std::string Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::string: {
      // A message quotes at most the start of a long string.
      const auto& text = v.get_ref<const std::string&>();
      if (text.size() <= 80) return v.dump();
      // The cut moves back while it stands on a UTF-8 continuation byte, since dump() throws on
      // half a character. With a three-byte character starting at byte 59, bytes 60 and 61 are
      // continuations, so the cut goes from 60 to 59 and the character is left out whole.
      std::size_t cut = 60;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      return json(text.substr(0, cut)).dump() + fmt::format(" (and {} more bytes)", text.size() - cut);
    }
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
    case json::value_t::boolean:
      return v.dump();
    case json::value_t::null:
      return "null";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unknown value";
  }
}

// Escapes one key for use as a JSON pointer segment: "a/b~c" becomes "a~1b~0c". Without this a
// slash inside a key would read as another level of the path.
std::string PointerEscape(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

/// Limits on a file's shape, so that no file can exhaust the stack or the memory of the loader
/// or of the scenes built from it.
constexpr std::size_t kMaxFileBytes = 16u << 20;
// Containers that may be open at once. Open() tests the count before it pushes, so the 64th level
// is accepted and the 65th fails.
constexpr std::size_t kMaxJsonDepth = 64;
/// Levels of objects in one tree, template copies included.
constexpr int kMaxTreeDepth = 32;
/// Objects in one template or scene, template copies included.
constexpr std::size_t kMaxTreeObjects = 20000;

/// Builds the document of one file and rejects what nlohmann-json would let through or throw
/// for: numbers too large for a double, keys given twice (the library keeps the last), nesting
/// too deep for the loader's recursion. Tracks the JSON pointer of the value being read, so the
/// error names the place.
class StrictJsonBuilder final : public nlohmann::json_sax<json> {
 public:
  // The root is filled while the parser runs and holds a partial document after a failure, so
  // failed() must be asked before the root is used.
  explicit StrictJsonBuilder(json& root) : root_(root) {}

  bool failed() const { return !message_.empty(); }
  const std::string& pointer() const { return pointer_; }
  const std::string& message() const { return message_; }

  bool null() override { return Put(nullptr); }
  bool boolean(bool v) override { return Put(v); }
  bool number_integer(number_integer_t v) override { return Put(v); }
  bool number_unsigned(number_unsigned_t v) override { return Put(v); }
  bool number_float(number_float_t v, const string_t&) override { return Put(v); }
  bool string(string_t& v) override { return Put(std::move(v)); }
  bool binary(binary_t&) override { return Fail(Here(), "expected JSON text, got binary data"); }
  bool start_object(std::size_t) override { return Open(json::object()); }
  // The key is only remembered here; Insert() uses it once its value arrives. The duplicate test
  // works because Insert() has already stored the earlier keys of this object in the node.
  bool key(string_t& k) override {
    Level& l = levels_.back();
    if (l.node->contains(k))
      return Fail(Here() + "/" + PointerEscape(k),
                  fmt::format("expected each key once in an object, got \"{}\" twice", k));
    l.key = std::move(k);
    keyPending_ = true;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::detail::exception& e) override {
    // Inside an array or after a key, the value being read is where it went wrong.
    const bool inValue = !levels_.empty() && (levels_.back().node->is_array() || keyPending_);
    // Next() names the value being read and Here() the container around it. In {"a": [1, x]} the
    // error is placed at /a/1, while a fault where a key should stand is placed at the object.
    const std::string at = levels_.empty() ? std::string() : (inValue ? Next() : Here());
    if (e.id == 406)  // number overflow
      return Fail(at, fmt::format("expected a finite number, got {}", token));
    // The library quotes the bytes it read; keep the message plain ASCII.
    std::string what;
    for (char c : std::string_view(e.what())) {
      if (static_cast<unsigned char>(c) < 0x80)
        what += c;
      else
        what += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
    }
    return Fail(at, "not valid JSON: " + what);
  }

 private:
  struct Level {
    // Points into the document. Only the innermost open container gets new values, so an array
    // that holds an open container does not grow and these pointers stay valid.
    json* node;
    std::string segment;  ///< this level's pointer segment in its parent
    std::string key;      ///< objects: the key whose value comes next
  };

  /// Pointer of the innermost open container.
  std::string Here() const {
    // Level 0 is the root, whose pointer is empty, so the segments start at 1: with the root,
    // "items" and "0" open the result is "/items/0".
    std::string p;
    for (std::size_t i = 1; i < levels_.size(); ++i) p += "/" + levels_[i].segment;
    return p;
  }
  /// Pointer of the value about to be read.
  std::string Next() const {
    if (levels_.empty()) return {};
    const Level& l = levels_.back();
    // An array's size is the index its next element will get, so this has to be called before the
    // value is inserted.
    return Here() + "/" +
           (l.node->is_array() ? std::to_string(l.node->size()) : PointerEscape(l.key));
  }
  // Keeps the first failure. The false it returns travels back through the callback and makes the
  // parser stop.
  bool Fail(std::string pointer, std::string message) {
    if (message_.empty()) {
      pointer_ = std::move(pointer);
      message_ = std::move(message);
    }
    return false;
  }
  // Stores a value where the parser stands: as the root, at the end of the open array, or under
  // the key read last. Returns its place in the document, which Open() needs as the parent of what
  // follows, and hands back its pointer segment; the root leaves the segment empty.
  json* Insert(json&& v, std::string* segment) {
    keyPending_ = false;
    if (levels_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Level& l = levels_.back();
    if (l.node->is_array()) {
      *segment = std::to_string(l.node->size());
      l.node->push_back(std::move(v));
      return &l.node->back();
    }
    *segment = PointerEscape(l.key);
    json& slot = (*l.node)[l.key];
    slot = std::move(v);
    return &slot;
  }
  bool Put(json&& v) {
    // A scalar opens no level, so its segment and its place are dropped.
    std::string segment;
    Insert(std::move(v), &segment);
    return true;
  }
  bool Open(json&& container) {
    if (levels_.size() >= kMaxJsonDepth)
      return Fail(Next(), fmt::format("expected at most {} levels of nested arrays and objects, "
                                      "got more",
                                      kMaxJsonDepth));
    std::string segment;
    // The empty container goes into the document first and is then filled in place through the
    // level's node.
    json* node = Insert(std::move(container), &segment);
    levels_.push_back({node, std::move(segment), {}});
    return true;
  }
  bool Close() {
    levels_.pop_back();
    return true;
  }

  json& root_;
  std::vector<Level> levels_;
  bool keyPending_ = false;  ///< a key was read and its value has not begun
  std::string pointer_;
  std::string message_;
};

/// The numbers a range lets through, as an expectation: "from 0 to 1" when the field names both
/// ends, else the end `value` is beyond ("of 0 or more", "of at most 2147483647").
struct Range {
  double lo, hi;
  bool loExclusive, hiExclusive;
  bool bothNamed;  ///< the field's limit gives both ends (not the type or the default)

  // Both comparisons ask whether v is inside, so NaN fails whichever kind of end is in force.
  bool Accepts(double v) const {
    return (loExclusive ? v > lo : v >= lo) && (hiExclusive ? v < hi : v <= hi);
  }
  std::string Text(double value) const {
    // Whole numbers are printed without fraction or exponent, so a limit of 1000000 reads as such;
    // the 1e15 bound keeps the cast well within long long.
    auto num = [](double x) {
      if (x == std::floor(x) && std::fabs(x) < 1e15)
        return fmt::format("{}", static_cast<long long>(x));
      return fmt::format("{}", x);
    };
    if (bothNamed && !loExclusive && !hiExclusive)
      return fmt::format("from {} to {}", num(lo), num(hi));
    // At least one end is exclusive here: above 0 and up to 1 reads "greater than 0 and at most
    // 1".
    if (bothNamed)
      return fmt::format("{} {} and {} {}", loExclusive ? "greater than" : "of at least", num(lo),
                         hiExclusive ? "less than" : "at most", num(hi));
    // Names just the end that the value breaks. For a range from 0 up, -3 gives "of 0 or more"; if
    // the value is not beyond the low end, the high end is taken to be the one broken.
    if (loExclusive ? !(value > lo) : !(value >= lo))
      return loExclusive ? fmt::format("greater than {}", num(lo))
                         : fmt::format("of {} or more", num(lo));
    return hiExclusive ? fmt::format("less than {}", num(hi))
                       : fmt::format("of at most {}", num(hi));
  }
};

// An object reference waiting for its tree to be complete. It holds bare addresses of the field
// and of its type, so the field's owner must stay where it is until ResolveRefs() has run.
struct PendingRef {
  RefBase* ref;
  const RefType* type;
  std::string path;
  std::string file;
  std::string pointer;
};

}  // namespace

class ContentLoader;

/// Reads one component's, asset's or record's fields from JSON, reporting precise errors.
class JsonFieldReader final : public FieldVisitor {
 public:
  // Starts with one frame for node, which must outlive the reader. refs collects object references
  // for later; null means they are refused here. ignoredKeys are the keys the caller handles
  // itself: Finish() passes over them and Value() refuses them as field names.
  JsonFieldReader(ContentLoader& loader, std::string file, const json& node, std::string pointer,
                  std::vector<PendingRef>* refs, std::set<std::string> ignoredKeys);
  ~JsonFieldReader() override;

  /// Reports keys of the top object that no field consumed.
  void Finish(std::string_view ownerDescription);

  void Leaf(std::string_view name, bool& v) override {
    if (auto* j = Value(name)) {
      if (j->is_boolean())
        v = j->get<bool>();
      else
        Expected("true or false", *j);
    }
  }
  void Leaf(std::string_view name, int& v) override { Integer(name, v); }
  void Leaf(std::string_view name, std::uint32_t& v) override { Integer(name, v); }
  void Leaf(std::string_view name, std::int64_t& v) override { Integer(name, v); }
  void Leaf(std::string_view name, float& v) override { Number(name, v); }
  void Leaf(std::string_view name, double& v) override { Number(name, v); }
  void Leaf(std::string_view name, std::string& v) override {
    if (auto* j = Value(name)) {
      if (!j->is_string()) {
        Expected("a string", *j);
      } else if (j->get_ref<const std::string&>().size() > limit().maxCount) {
        ErrorAt(valuePointer_, fmt::format("expected a string of at most {} bytes, got {} bytes",
                                           limit().maxCount,
                                           j->get_ref<const std::string&>().size()));
      } else {
        v = j->get<std::string>();
      }
    }
  }
  void Leaf(std::string_view name, Vec2& v) override { Vector(name, &v.x, 2); }
  void Leaf(std::string_view name, Vec3& v) override { Vector(name, &v.x, 3); }
  void Leaf(std::string_view name, Vec4& v) override { Vector(name, &v.x, 4); }
  void Leaf(std::string_view name, Quat& v) override {
    if (auto* j = Value(name)) {
      float q[4];
      // Three numbers are taken as degrees under the default limit, not the field's own; four are
      // taken as a quaternion whose parts must each lie from -1 to 1.
      if (!j->is_array() || (j->size() != 3 && j->size() != 4) || !AllNumbers(*j)) {
        Expected("Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w]", *j);
      } else if (j->size() == 3) {
        if (Floats(*j, q, 3, FieldLimit{}))
          v = EulerDegrees(Vec3(q[0], q[1], q[2]));
      } else if (Floats(*j, q, 4, Between(-1, 1))) {
        // glm's constructor takes w first while the file gives it last. Any usable length is
        // accepted and normalised: [0, 0, 1, 1] has length 1.414 and becomes about 0.707 for both
        // z and w. One near zero has no direction to keep.
        const Quat r(q[3], q[0], q[1], q[2]);
        if (glm::length(r) < 1e-3f)
          ErrorAt(valuePointer_, "expected a quaternion [x, y, z, w] of length 1, got one of "
                                 "length 0");
        else
          v = glm::normalize(r);
      }
    }
  }
  void Leaf(std::string_view name, Color& v) override;
  void Enum(std::string_view name, int& v, std::span<const std::string_view> names) override;
  void Reference(std::string_view name, RefBase& ref, const RefType& type) override;
  void AssetReference(std::string_view name, AssetRefBase& ref, const AssetType& type) override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  std::size_t BeginArray(std::string_view name, std::size_t current) override;
  // While an array is open, Value() goes by this index and not by name, so it has to be set before
  // an element is visited.
  void Element(std::size_t index) override { frames_.back().element = index; }
  void EndArray() override { frames_.pop_back(); }

 private:
  // One open object or array of the walk. consumed gathers the keys that fields asked for and the
  // file had, so that what is left over can be reported as unknown; element matters only for
  // arrays.
  struct Frame {
    const json* node;  ///< object or array; null: the value is absent, keep defaults
    std::string pointer;
    std::set<std::string> consumed;
    std::size_t element = 0;
    std::set<std::string> ignored;
  };

  /// The JSON value of a field, or null when absent; sets valuePointer_.
  const json* Value(std::string_view name) {
    Frame& f = frames_.back();
    // A null node answers null for the fields below it, which is how the defaults in an absent or
    // refused list survive the visit.
    if (!f.node) return nullptr;
    if (f.node->is_array()) {
      valuePointer_ = f.pointer + "/" + std::to_string(f.element);
      return &(*f.node)[f.element];
    }
    if (frames_.size() == 1 && f.ignored.contains(std::string(name)) && !readingReserved_) {
      // A field may not share a name with the keys of the object around it ("type" would read
      // the component's type name): that is a fault of the code, reported where it shows.
      ErrorAt(f.pointer, fmt::format("field '{}' of this record clashes with a reserved key; "
                                     "rename the field in the code",
                                     name));
      return nullptr;
    }
    auto it = f.node->find(std::string(name));
    if (it == f.node->end()) return nullptr;
    // Marked before the type of the value is checked, so a field with a bad value gets its own
    // error and not an "unknown field" one as well.
    f.consumed.insert(std::string(name));
    valuePointer_ = f.pointer + "/" + PointerEscape(name);
    return &*it;
  }
  void Expected(std::string_view what, const json& got);
  void ErrorAt(const std::string& pointer, std::string_view message);
  static bool AllNumbers(const json& a) {
    return std::all_of(a.begin(), a.end(), [](const json& x) { return x.is_number(); });
  }
  /// The range a whole number of type T may take under the field's limit.
  template <class T>
  std::pair<std::int64_t, std::int64_t> WholeRange() const {
    const FieldLimit& l = limit();
    double lo = std::max(l.min, static_cast<double>(std::numeric_limits<T>::min()));
    // As a double, int64's largest value rounds up to 2^63, which no longer fits the type. The
    // returns below therefore put in the exact limit for an end near 9.2e18 instead of casting it.
    double hi = std::min(l.max, static_cast<double>(std::numeric_limits<T>::max()));
    // Turns the limit into whole numbers that are themselves allowed: above 0 starts at 1, at
    // least 0.5 starts at 1, and below 10 ends at 9. An exclusive end counts only where the
    // field's limit, and not the type's own end, is the one in force.
    lo = l.minExclusive && lo == l.min ? std::floor(lo) + 1 : std::ceil(lo);
    hi = l.maxExclusive && hi == l.max ? std::ceil(hi) - 1 : std::floor(hi);
    // Both ends are within T, and T is at most 32 bits wide or int64 itself.
    if (hi >= 9.2e18) return {static_cast<std::int64_t>(lo), std::numeric_limits<std::int64_t>::max()};
    if (lo <= -9.2e18) return {std::numeric_limits<std::int64_t>::min(), static_cast<std::int64_t>(hi)};
    return {static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)};
  }
  /// Reads a whole number that fits T and the field's limit; reports it otherwise.
  template <class T>
  bool Whole(const json& j, const std::string& pointer, T& out) {
    // The number forms of JSON are all brought to int64 first and tested against the range after
    // that, so out is written only with a value that fits T.
    const auto [lo, hi] = WholeRange<T>();
    const Range range{static_cast<double>(lo), static_cast<double>(hi), false, false,
                      std::isfinite(limit().min) && std::isfinite(limit().max)};
    auto fail = [&] {
      ErrorAt(pointer, fmt::format("expected a whole number {}, got {}",
                                   range.Text(j.get<double>()), Describe(j)));
      return false;
    };
    std::int64_t n = 0;
    if (j.is_number_unsigned()) {
      const auto u = j.get<std::uint64_t>();
      // nlohmann-json keeps a whole number without a minus sign as unsigned, so one beyond int64
      // must be refused before the cast could turn it negative.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fail();
      n = static_cast<std::int64_t>(u);
    } else if (j.is_number_integer()) {
      n = j.get<std::int64_t>();
    } else if (j.is_number_float()) {
      const double d = j.get<double>();
      // A float with nothing after the point is welcome: 3.0 and 1e3 are read as 3 and 1000, while
      // 2.5 is refused.
      if (d != std::floor(d)) {
        ErrorAt(pointer, fmt::format("expected a whole number, got {}", Describe(j)));
        return false;
      }
      // Casting a double that lies outside int64 is undefined behaviour, so this test has to come
      // before the cast.
      if (!(d >= -9.2e18 && d <= 9.2e18)) return fail();
      n = static_cast<std::int64_t>(d);
    } else {
      ErrorAt(pointer, fmt::format("expected a whole number, got {}", Describe(j)));
      return false;
    }
    if (n < lo || n > hi) return fail();
    out = static_cast<T>(n);
    return true;
  }
  template <class T>
  void Integer(std::string_view name, T& v) {
    // The result can be dropped, since Whole() leaves v alone when it fails.
    if (auto* j = Value(name)) Whole(*j, valuePointer_, v);
  }
  /// Reads a number within the field's limit (floats and doubles alike within the default
  /// magnitude when the limit leaves an end open); reports it otherwise.
  bool Real(const json& j, const std::string& pointer, double& out, const FieldLimit& l) {
    if (!j.is_number()) {
      ErrorAt(pointer, fmt::format("expected a number, got {}", Describe(j)));
      return false;
    }
    const double d = j.get<double>();
    const double lo = std::max(l.min, -FieldLimit::kDefaultMagnitude);
    const double hi = std::min(l.max, FieldLimit::kDefaultMagnitude);
    // An end is exclusive only if it is the field's own and not the default magnitude. For a field
    // whose one limit is to be above 0, the value 0 is refused with "expected a number greater
    // than 0, got 0".
    const Range range{lo, hi, l.minExclusive && lo == l.min, l.maxExclusive && hi == l.max,
                      std::isfinite(l.min) && std::isfinite(l.max)};
    if (!range.Accepts(d)) {
      ErrorAt(pointer, fmt::format("expected a number {}, got {}", range.Text(d), Describe(j)));
      return false;
    }
    out = d;
    return true;
  }
  template <class T>
  void Number(std::string_view name, T& v) {
    double d;
    // Real() sets d only when it returns true, so the cast has to stay behind that test.
    if (auto* j = Value(name); j && Real(*j, valuePointer_, d, limit())) v = static_cast<T>(d);
  }
  /// Each element of an array of numbers, checked against `l`; all or nothing.
  bool Floats(const json& a, float* out, std::size_t n, const FieldLimit& l) {
    const std::string base = valuePointer_;
    // Room for the longest kinds read here, a Vec4, a quaternion or a colour with alpha, so n must
    // not pass 4.
    float tmp[4];
    for (std::size_t i = 0; i < n; ++i) {
      double d;
      if (!Real(a[i], base + "/" + std::to_string(i), d, l)) return false;
      tmp[i] = static_cast<float>(d);
    }
    std::copy(tmp, tmp + n, out);
    return true;
  }
  void Vector(std::string_view name, float* out, std::size_t n) {
    if (auto* j = Value(name)) {
      // A wrong shape is reported once for the whole field. With the right shape, Floats() names
      // the first element that is out of range by its index, such as /position/1.
      if (j->is_array() && j->size() == n && AllNumbers(*j)) {
        Floats(*j, out, n, limit());
      } else {
        Expected(fmt::format("an array of {} numbers", n), *j);
      }
    }
  }

  ContentLoader& loader_;
  std::string file_;
  std::vector<Frame> frames_;
  // Set by Value() and read by the error helpers, so an error about a field must be reported
  // before another field is looked up.
  std::string valuePointer_;
  // Not owned; null where object references are refused.
  std::vector<PendingRef>* refs_;

 public:
  /// Lets the loader read a reserved key ("enabled") through the usual checks.
  bool readingReserved_ = false;
};

// Turns the texts of one load into assets, template trees and scene prototypes inside c_. Parse()
// runs once for each text and fills entries_, then Build() runs once. Build() and BuildTemplate()
// hold references into entries_ while templates build each other, so nothing may be added to it
// after parsing.
class ContentLoader {
 public:
  ContentLoader(Content& content, const TypeRegistry& types) : c_(content), types_(types) {}

  struct Entry {
    std::string file;
    std::string name;
    std::string kind;
    json doc;
    std::string pointer;  ///< where the entry starts in its file ("" or "/items/name")
    // Set for a finished template, and for an asset that is filled or has no usable type. building
    // is true only while a template is under way, which is how MakeObject() notices a cycle.
    bool built = false;
    bool building = false;
    // This and the object count are filled in near the end of BuildTemplate() and mean nothing
    // before that.
    int height = 0;           ///< templates: levels of objects, the root's included
    std::size_t objects = 0;  ///< templates: objects in the tree, copies included
  };

  // Adding a line here is what makes the load return false; nothing already built is taken back.
  // An empty pointer, the root of a file, is shown as "/".
  void Error(const std::string& file, const std::string& pointer, std::string_view message) {
    c_.errors_.push_back(fmt::format("{}: {}: {}", file, pointer.empty() ? "/" : pointer, message));
  }

  void Parse(const std::string& file, const std::string& text) {
    if (text.size() > kMaxFileBytes) {
      Error(file, "", fmt::format("expected a file of at most {} MiB, got {} bytes",
                                  kMaxFileBytes >> 20, text.size()));
      return;
    }
    json doc;
    StrictJsonBuilder builder(doc);
    // The return value can go unread: a failed parse leaves a message in the builder, which the
    // next test finds.
    json::sax_parse(text, &builder);
    if (builder.failed()) {
      Error(file, builder.pointer(), builder.message());
      return;
    }
    if (!doc.is_object()) {
      Error(file, "", fmt::format("expected an object, got {}", Describe(doc)));
      return;
    }
    auto kind = doc.find("kind");
    if (kind == doc.end() || !kind->is_string()) {
      Error(file, "/kind",
            fmt::format("expected \"template\", \"asset\", \"assets\" or \"scene\", got {}",
                        kind == doc.end() ? std::string("nothing") : Describe(*kind)));
      return;
    }
    std::string k = kind->get<std::string>();
    if (k != "template" && k != "asset" && k != "assets" && k != "scene") {
      Error(file, "/kind",
            fmt::format("expected \"template\", \"asset\", \"assets\" or \"scene\", got {}",
                        Describe(*kind)));
      return;
    }
    // The folder does not count: units/tank.json and props/tank.json both give the name tank,
    // which clashes when both are templates, for example.
    std::string stem = std::filesystem::path(file).stem().string();
    if (k == "assets") {
      auto items = doc.find("items");
      if (items == doc.end() || !items->is_object()) {
        Error(file, "/items",
              fmt::format("expected an object of named assets, got {}",
                          items == doc.end() ? std::string("nothing") : Describe(*items)));
        return;
      }
      for (auto& [name, item] : items->items()) {
        const std::string pointer = "/items/" + PointerEscape(name);
        if (!item.is_object()) {
          Error(file, pointer, fmt::format("expected an object, got {}", Describe(item)));
          continue;
        }
        // An item becomes an entry of its own, as if it stood in a file alone; the pointer keeps
        // its errors at /items/name in the shared file.
        AddEntry(file, name, "asset", item, pointer);
      }
      for (auto& [key, v] : doc.items())
        if (key != "kind" && key != "items") Error(file, "/" + PointerEscape(key), "unknown field");
      return;
    }
    AddEntry(file, stem, k, std::move(doc), "");
  }

  void AddEntry(const std::string& file, const std::string& name, const std::string& kind,
                json doc, const std::string& pointer) {
    // Scenes, templates and assets have separate sets of names, so a template and an asset may
    // both be called tank. Within one set the first entry keeps the name and a later one is
    // dropped with an error.
    auto& names = kind == "scene" ? sceneNames_ : (kind == "template" ? templateNames_ : assetNames_);
    if (auto it = names.find(name); it != names.end()) {
      Error(file, pointer, fmt::format("the {} name '{}' is already used by {}", kind, name, it->second));
      return;
    }
    names[name] = file;
    entries_.push_back({file, name, kind, std::move(doc), pointer});
  }

  void Build() {
    // Pass 2: allocate.
    for (Entry& e : entries_) {
      if (e.kind == "asset") {
        auto type = e.doc.find("type");
        if (type == e.doc.end() || !type->is_string()) {
          Error(e.file, e.pointer + "/type",
                fmt::format("expected the name of an asset type, got {}",
                            type == e.doc.end() ? std::string("nothing") : Describe(*type)));
          // Nothing was allocated for this entry, so the fill pass below must skip it.
          e.built = true;
          continue;
        }
        auto asset = types_.MakeAsset(type->get<std::string>());
        if (!asset) {
          Error(e.file, e.pointer + "/type",
                fmt::format("unknown asset type {}", Describe(*type)));
          e.built = true;
          continue;
        }
        asset->name = e.name;
        c_.assets_[e.name] = std::move(asset);
      } else if (e.kind == "template") {
        // References read later point at this very root, so BuildTemplate() fills it in place and
        // must not replace it.
        c_.templates_[e.name] = std::make_unique<GameObject>(e.name);
      }
    }
    // Pass 3: fill.
    for (Entry& e : entries_) {
      if (e.kind != "asset" || e.built) continue;
      e.built = true;
      Asset* asset = c_.assets_[e.name].get();
      std::vector<PendingRef> refs;
      JsonFieldReader reader(*this, e.file, e.doc, e.pointer, &refs, {"kind", "type"});
      asset->VisitFields(reader);
      reader.Finish(fmt::format("a {} asset", asset->TypeName()));
      // An asset stands outside any tree, so there is nothing a path could be resolved against.
      for (auto& r : refs) Error(r.file, r.pointer, "an asset cannot refer to scene objects");
    }
    // Cross-field checks wait until every asset is filled: a check may follow a name to another.
    for (Entry& e : entries_) {
      if (e.kind != "asset") continue;
      auto it = c_.assets_.find(e.name);
      if (it == c_.assets_.end()) continue;
      std::vector<ContentProblem> problems;
      it->second->CheckContent(problems);
      for (auto& p : problems) Error(e.file, e.pointer + p.at, p.message);
    }
    // A template may already have been built on demand by an earlier one, in which case the call
    // returns at once. Scenes come last, when the templates they copy are finished.
    for (Entry& e : entries_)
      if (e.kind == "template") BuildTemplate(e);
    for (Entry& e : entries_)
      if (e.kind == "scene") BuildScene(e);
  }

  Entry* FindEntry(std::string_view kind, std::string_view name) {
    for (Entry& e : entries_)
      if (e.kind == kind && e.name == name) return &e;
    return nullptr;
  }

  void BuildTemplate(Entry& e) {
    if (e.built) return;
    if (e.building) return;  // the cycle is reported by whoever asked
    e.building = true;
    GameObject* root = c_.templates_[e.name].get();
    std::vector<PendingRef> refs;
    std::vector<GameObject*> objects;
    // A template built on the way to another counts its own objects.
    const std::size_t outerObjects = treeObjects_;
    treeObjects_ = 0;
    // The root counts as level 1 and has the empty pointer, since a template file is itself the
    // object.
    FillObject(e.file, e.doc, "", *root, refs, objects, true, 1);
    e.objects = treeObjects_;
    e.height = Height(*root);
    // Goes back to the count of the tree that asked for this one: if that stood at 10 and this
    // template has 5 objects, it is 10 again here, and MakeObject() sees to the 5 of the copy.
    treeObjects_ = outerObjects;
    // Paths are looked up from the root, so the root itself is written as an empty path or as ".".
    ResolveRefs(refs, [&](std::string_view path) -> GameObject* {
      if (path.empty() || path == ".") return root;
      return root->Find(path);
    });
    // Comes after the references are resolved, so that content checks find them set.
    CheckNeeds(e.file, objects);
    e.building = false;
    e.built = true;
  }

  // Levels in a tree, counting the object itself: 1 for an object without children, 3 for one
  // whose deepest descendant is a grandchild.
  static int Height(const GameObject& o) {
    int h = 0;
    for (auto& c : o.children()) h = std::max(h, Height(*c));
    return h + 1;
  }

  void BuildScene(Entry& e) {
    // The scene is registered before its objects are read, so one with a bad object list still
    // exists, without roots.
    auto& proto = c_.scenes_[e.name];
    treeObjects_ = 0;
    std::vector<PendingRef> refs;
    std::vector<GameObject*> objects;
    for (auto& [key, v] : e.doc.items())
      if (key != "kind" && key != "objects")
        Error(e.file, "/" + PointerEscape(key), "unknown field (expected \"objects\")");
    auto list = e.doc.find("objects");
    if (list == e.doc.end() || !list->is_array()) {
      Error(e.file, "/objects",
            fmt::format("expected an array of objects, got {}",
                        list == e.doc.end() ? std::string("nothing") : Describe(*list)));
      return;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
      const json& o = (*list)[i];
      const std::string pointer = fmt::format("/objects/{}", i);
      if (!o.is_object()) {
        Error(e.file, pointer, fmt::format("expected an object, got {}", Describe(o)));
        continue;
      }
      auto made = MakeObject(e.file, o, pointer, refs, objects, 1);
      if (made) proto.roots.push_back(std::move(made));
    }
    ResolveRefs(refs, [&](std::string_view path) -> GameObject* {
      const auto slash = path.find('/');
      const auto head = path.substr(0, slash);
      // The first segment picks a root by name and the rest is searched below it. Roots may share
      // a name: for "Base/Gate" the search goes on to the next Base when the first has no Gate,
      // while plain "Base" gives the first one.
      for (auto& r : proto.roots)
        if (r->name() == head) {
          if (slash == std::string_view::npos) return r.get();
          if (GameObject* f = r->Find(path.substr(slash + 1))) return f;
        }
      return nullptr;
    });
    // Scene checks name a component by where this file gave it, else by its object.
    const auto components = filledComponents_;
    // Erases the entries it checks from filledComponents_, which is why the scene checks below
    // look in the copy taken above.
    CheckNeeds(e.file, objects);
    std::vector<GameObject*> roots;
    for (auto& r : proto.roots) roots.push_back(r.get());
    for (const auto& check : types_.sceneChecks())
      check(roots, [&](const Component& c, ContentProblem p) {
        if (auto it = components.find(&c); it != components.end()) {
          Error(e.file, it->second + p.at, p.message);
          return;
        }
        // A component copied unchanged from a template: the nearest object this file gave.
        std::string at;
        for (const GameObject* o = &c.gameObject(); o; o = o->parent())
          if (auto it = objectPointers_.find(o); it != objectPointers_.end()) {
            at = it->second;
            break;
          }
        Error(e.file, at, fmt::format("the {} of '{}'{}: {}", c.TypeName(), c.gameObject().name(),
                                      p.at, p.message));
      });
  }

  /// An object of a scene or a child: from a template copy when it names one.
  std::unique_ptr<GameObject> MakeObject(const std::string& file, const json& o,
                                         const std::string& pointer, std::vector<PendingRef>& refs,
                                         std::vector<GameObject*>& objects, int depth) {
    GameObject* proto = nullptr;
    // The size of an object made without a template: one level and one object.
    int height = 1;
    std::size_t count = 1;
    auto t = o.find("template");
    if (t != o.end()) {
      if (!t->is_string()) {
        Error(file, pointer + "/template",
              fmt::format("expected the name of a template, got {}", Describe(*t)));
        return nullptr;
      }
      const std::string name = t->get<std::string>();
      Entry* te = FindEntry("template", name);
      proto = c_.FindTemplate(name);
      if (!te || !proto) {
        Error(file, pointer + "/template",
              fmt::format("expected the name of a template, got {} (no such template)", Describe(*t)));
        return nullptr;
      }
      // The template is still being filled further up the call chain. If A has a child made from B
      // and B has one made from A, building A first triggers this inside B, which then goes on
      // without that child.
      if (te->building) {
        Error(file, pointer + "/template",
              fmt::format("template '{}' contains itself", name));
        return nullptr;
      }
      // Finished before it is copied, because the copy takes over what the tree holds at that
      // moment, and because height and objects are known only then.
      BuildTemplate(*te);
      // The object stands at level depth, so its tree reaches level depth - 1 + height. At depth
      // 30 a template of height 3 ends at level 32 and fits; one of height 4 would reach 33 and is
      // refused.
      height = te->height;
      count = te->objects;
    }
    // Template copies multiply: bound the tree they make, not only the text.
    if (depth - 1 + height > kMaxTreeDepth) {
      Error(file, pointer, fmt::format("expected at most {} levels of objects (template copies "
                                       "included), got more",
                                       kMaxTreeDepth));
      return nullptr;
    }
    if (treeObjects_ + count > kMaxTreeObjects) {
      // Once per tree: every later object is past the limit too.
      if (treeObjects_ <= kMaxTreeObjects)
        Error(file, pointer, fmt::format("expected at most {} objects in one template or scene "
                                         "(template copies included), got more",
                                         kMaxTreeObjects));
      // One past the limit marks the tree as over it, so later objects are left out without
      // another message. A template keeps this count in its entry, so copies of it are refused
      // too.
      treeObjects_ = kMaxTreeObjects + 1;
      return nullptr;
    }
    // For a template of 5 objects going into a tree of 10, this makes 14 and FillObject() then
    // makes it 15.
    treeObjects_ += count - 1;  // FillObject counts the object itself
    auto obj = proto ? CopyTree(*proto) : std::make_unique<GameObject>();
    FillObject(file, o, pointer, *obj, refs, objects, false, depth);
    return obj;
  }

  // Lays one JSON object over obj, which may be new, a template's empty root or a fresh copy of a
  // template: its own values first, then components, then children. objects collects what passed
  // through here for CheckNeeds(), and refs the paths for ResolveRefs().
  void FillObject(const std::string& file, const json& o, const std::string& pointer,
                  GameObject& obj, std::vector<PendingRef>& refs, std::vector<GameObject*>& objects,
                  bool isTemplateRoot, int depth) {
    ++treeObjects_;
    objectPointers_[&obj] = pointer;
    static const std::set<std::string> kObjectKeys = {"name",   "position", "rotation", "scale",
                                                      "active", "layer",    "tag",      "template",
                                                      "components", "children"};
    objects.push_back(&obj);
    for (auto& [key, v] : o.items()) {
      if (isTemplateRoot && key == "kind") continue;
      if (!kObjectKeys.contains(key))
        Error(file, pointer + "/" + PointerEscape(key),
              "unknown field (expected name, position, rotation, scale, active, layer, tag, "
              "template, components or children)");
    }
    if (isTemplateRoot && o.contains("template"))
      Error(file, pointer + "/template", "a template file cannot start from another template; "
                                         "use it as a child instead");
    // Object-level values are read through the same reader as fields, for the same errors.
    struct ObjectFields {
      std::string name;
      Vec3 position{0, 0, 0};
      Quat rotation{1, 0, 0, 0};
      Vec3 scale{1, 1, 1};
      bool active = true;
      int layer = 0;
      std::string tag;
      void Fields(FieldVisitor& v) {
        v("name", name, Count(256));
        v("position", position);
        v("rotation", rotation);
        v("scale", scale);
        v("active", active);
        v("layer", layer, Between(0, 31));
        v("tag", tag, Count(256));
      }
    } f;
    // The present values go in first, so a key the file lacks writes back what the object had. A
    // template copy keeps its layer and tag that way unless the file gives others.
    f.name = obj.name();
    f.position = obj.transform().localPosition();
    f.rotation = obj.transform().localRotation();
    f.scale = obj.transform().localScale();
    f.active = obj.activeSelf();
    f.layer = obj.layer();
    f.tag = obj.tag();
    {
      // No list for references is passed, as none of these values is one. Finish() is not called
      // either, as the loop over the keys above has already reported unknown ones.
      JsonFieldReader reader(*this, file, o, pointer, nullptr,
                             {"kind", "template", "components", "children"});
      f.Fields(reader);
    }
    // A template's root keeps the name it was allocated under, which is the name of its entry.
    if (!isTemplateRoot) obj.SetName(f.name);
    obj.transform().SetLocalPosition(f.position);
    obj.transform().SetLocalRotation(f.rotation);
    obj.transform().SetLocalScale(f.scale);
    obj.SetActive(f.active);
    obj.SetLayer(f.layer);
    obj.SetTag(f.tag);

    if (auto comps = o.find("components"); comps != o.end()) {
      if (!comps->is_array()) {
        Error(file, pointer + "/components",
              fmt::format("expected an array of components, got {}", Describe(*comps)));
      } else {
        for (std::size_t i = 0; i < comps->size(); ++i)
          FillComponent(file, (*comps)[i], fmt::format("{}/components/{}", pointer, i), obj, refs);
      }
    }
    if (auto kids = o.find("children"); kids != o.end()) {
      if (!kids->is_array()) {
        Error(file, pointer + "/children",
              fmt::format("expected an array of objects, got {}", Describe(*kids)));
      } else {
        for (std::size_t i = 0; i < kids->size(); ++i) {
          const json& k = (*kids)[i];
          const std::string kp = fmt::format("{}/children/{}", pointer, i);
          if (!k.is_object()) {
            Error(file, kp, fmt::format("expected an object, got {}", Describe(k)));
            continue;
          }
          // Children are added to those a template copy brought along and are not matched with
          // them by name, unlike components, which FillComponent() matches by type. A refused
          // child comes back null and is left out.
          if (auto child = MakeObject(file, k, kp, refs, objects, depth + 1))
            obj.AdoptChild(std::move(child));
        }
      }
    }
  }

  void FillComponent(const std::string& file, const json& c, const std::string& pointer,
                     GameObject& obj, std::vector<PendingRef>& refs) {
    if (!c.is_object()) {
      Error(file, pointer, fmt::format("expected a component object, got {}", Describe(c)));
      return;
    }
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) {
      Error(file, pointer + "/type",
            fmt::format("expected the name of a component type, got {}",
                        type == c.end() ? std::string("nothing") : Describe(*type)));
      return;
    }
    const std::string typeName = type->get<std::string>();
    // The type is looked for on the object before a component is made. An entry whose type is
    // already there, from the template copy or from earlier in the list, changes the fields it
    // names on that component and leaves the rest as they were.
    Component* target = nullptr;
    for (auto& existing : obj.components())
      if (typeName == existing->TypeName()) {
        target = existing.get();
        break;
      }
    if (!target) {
      const auto* t = types_.FindComponent(typeName);
      if (!t) {
        Error(file, pointer + "/type", fmt::format("unknown component type {}", Describe(*type)));
        return;
      }
      target = &obj.Attach(t->make());
    }
    JsonFieldReader reader(*this, file, c, pointer, &refs, {"type", "enabled"});
    bool enabled = target->enabled();
    // Value() refuses reserved keys as field names. The flag lifts that for this one read and must
    // be cleared again before VisitFields(), where the refusal is needed.
    reader.readingReserved_ = true;
    reader.Leaf("enabled", enabled);
    reader.readingReserved_ = false;
    target->SetEnabled(enabled);
    target->VisitFields(reader);
    reader.Finish(fmt::format("a {}", typeName));
    // Puts the component on the list of those CheckNeeds() has to look at, and keeps the pointer
    // for its errors.
    filledComponents_[target] = pointer;
  }

  template <class Find>
  void ResolveRefs(std::vector<PendingRef>& refs, Find find) {
    // find turns a path into an object by the rules of the tree at hand, which differ between
    // templates and scenes. A path that leads nowhere is reported and leaves the reference as it
    // was.
    for (auto& r : refs) {
      GameObject* o = find(r.path);
      if (!o) {
        Error(r.file, r.pointer,
              fmt::format("expected a path to an object, got \"{}\" (no such object)", r.path));
        continue;
      }
      if (r.type->isObject) {
        r.ref->SetRaw(o->handle(), HandleTable::Generation(o->handle()));
        continue;
      }
      // The path names an object, but the field wants a component on it. What is stored is then
      // that component's handle with its generation, not the object's.
      Component* comp = r.type->find(*o);
      if (!comp) {
        Error(r.file, r.pointer,
              fmt::format("expected a path to an object with a {}, got \"{}\" (it has none)",
                          r.type->typeName, r.path));
        continue;
      }
      r.ref->SetRaw(comp->handle(), HandleTable::Generation(comp->handle()));
    }
  }

  void CheckNeeds(const std::string& file, const std::vector<GameObject*>& objects) {
    for (GameObject* o : objects)
      for (auto& c : o->components()) {
        // Components this file filled check their own data; copies of other templates were
        // checked in their own file.
        // Objects only gain components in a copy, so a copy meets the needs its template met.
        auto it = filledComponents_.find(c.get());
        if (it == filledComponents_.end()) continue;
        // Copied out first, since the erase destroys the string. With its entry gone, the
        // component is not checked a second time.
        const std::string pointer = it->second;
        filledComponents_.erase(it);
        std::vector<ContentProblem> problems;
        c->CheckContent(problems);
        for (auto& p : problems) Error(file, pointer + p.at, p.message);
        const auto* t = types_.FindComponent(c->TypeName());
        if (!t) continue;
        // Needs are tested on the finished object, so the order of the components in the file does
        // not matter.
        for (auto& [need, has] : t->requires_)
          if (!has(*o))
            Error(file, pointer, fmt::format("object '{}': a {} needs a {} on the same object",
                                             o->name(), c->TypeName(), need));
      }
  }

  Content& c_;
  const TypeRegistry& types_;
  std::vector<Entry> entries_;
  /// Components filled from JSON whose CheckContent has not run yet, with their JSON pointer.
  std::map<const Component*, std::string> filledComponents_;
  /// Where each object built from this load's files starts in its file.
  std::map<const GameObject*, std::string> objectPointers_;
  /// Objects of the template or scene being built so far.
  std::size_t treeObjects_ = 0;
  // Each maps a name to the file that took it first, for the message about a duplicate.
  std::map<std::string, std::string, std::less<>> sceneNames_, templateNames_, assetNames_;
};

// --- JsonFieldReader ---------------------------------------------------------------------------

JsonFieldReader::JsonFieldReader(ContentLoader& loader, std::string file, const json& node,
                                 std::string pointer, std::vector<PendingRef>* refs,
                                 std::set<std::string> ignoredKeys)
    : loader_(loader), file_(std::move(file)), refs_(refs) {
  // The only frame with ignored keys; records and lists inside it push frames without any.
  frames_.push_back({&node, std::move(pointer), {}, 0, std::move(ignoredKeys)});
}

JsonFieldReader::~JsonFieldReader() = default;

void JsonFieldReader::ErrorAt(const std::string& pointer, std::string_view message) {
  loader_.Error(file_, pointer, message);
}

void JsonFieldReader::Expected(std::string_view what, const json& got) {
  ErrorAt(valuePointer_, fmt::format("expected {}, got {}", what, Describe(got)));
}

// Looks at the first frame alone, because EndRecord() reports the leftovers of nested records. It
// has to run after the fields have been visited, or the keys they read would look unknown.
void JsonFieldReader::Finish(std::string_view owner) {
  Frame& f = frames_.front();
  if (!f.node || !f.node->is_object()) return;
  for (auto& [key, v] : f.node->items())
    if (!f.consumed.contains(key) && !f.ignored.contains(key))
      ErrorAt(f.pointer + "/" + PointerEscape(key), fmt::format("unknown field of {}", owner));
}

void JsonFieldReader::Leaf(std::string_view name, Color& v) {
  const json* j = Value(name);
  if (!j) return;
  if (j->is_array() && (j->size() == 3 || j->size() == 4) && AllNumbers(*j)) {
    // Alpha starts at 1 and stays so when the array has three numbers.
    float c[4] = {0, 0, 0, 1};
    if (Floats(*j, c, j->size(), Between(0, 1))) v = {c[0], c[1], c[2], c[3]};
    return;
  }
  if (j->is_string()) {
    const std::string s = j->get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // The digits have been checked, so stoi cannot throw here. "#ff8000" gives 1, then 128 / 255
      // or about 0.502, then 0, with alpha 1.
      auto byte = [&](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.f; };
      v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
      return;
    }
  }
  Expected("a colour: [r, g, b] or [r, g, b, a] from 0 to 1, or \"#rrggbb\"", *j);
}

// Accepts one of the names or its index as a whole number. Without names there is nothing to
// match, so the value is read like any other int, under the field's limit.
void JsonFieldReader::Enum(std::string_view name, int& v, std::span<const std::string_view> names) {
  const json* j = Value(name);
  if (!j) return;
  if (j->is_string() && !names.empty()) {
    const std::string s = j->get<std::string>();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == s) {
        v = static_cast<int>(i);
        return;
      }
  } else if (names.empty()) {
    Whole(*j, valuePointer_, v);
    return;
  } else if (j->is_number_integer() || j->is_number_unsigned()) {
    // An unsigned value beyond int64 turns negative in this conversion, so the test for n >= 0
    // refuses it as well.
    const auto n = j->get<std::int64_t>();
    if (j->is_number_integer() && n >= 0 && n < static_cast<std::int64_t>(names.size())) {
      v = static_cast<int>(n);
      return;
    }
  }
  // Reached by a string that matches no name, an index out of range or a value of another type.
  // Three names are listed as "a", "b" or "c".
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += fmt::format("{}\"{}\"", i == 0 ? "" : (i + 1 == names.size() ? " or " : ", "), names[i]);
  Expected(fmt::format("one of {}", list), *j);
}

// null clears the reference at once, while a path is queued, as the object it names may not have
// been made yet; ResolveRefs() settles it when the tree is whole.
void JsonFieldReader::Reference(std::string_view name, RefBase& ref, const RefType& type) {
  const json* j = Value(name);
  if (!j) return;
  if (j->is_null()) {
    ref.Reset();
    return;
  }
  if (!j->is_string()) {
    Expected(fmt::format("a path to an object{}", type.isObject ? "" : fmt::format(" with a {}", type.typeName)), *j);
    return;
  }
  if (!refs_) {
    ErrorAt(valuePointer_, "expected no object reference here");
    return;
  }
  refs_->push_back({&ref, &type, j->get<std::string>(), file_, valuePointer_});
}

// Unlike an object path, a name can be resolved on the spot, because Build() allocates assets and
// templates before it reads fields. The target may still be unfilled at this point, so only its
// address and type can be relied on.
void JsonFieldReader::AssetReference(std::string_view name, AssetRefBase& ref,
                                     const AssetType& type) {
  const json* j = Value(name);
  if (!j) return;
  if (j->is_null()) {
    ref.SetRaw({}, nullptr);
    return;
  }
  const std::string what =
      type.isTemplate ? std::string("the name of a template")
                      : fmt::format("the name of a {} asset", type.typeName);
  if (!j->is_string()) {
    Expected(what, *j);
    return;
  }
  const std::string n = j->get<std::string>();
  if (type.isTemplate) {
    if (GameObject* t = loader_.c_.FindTemplate(n)) {
      ref.SetRaw(n, t);
      return;
    }
  } else if (Asset* a = loader_.c_.FindAsset(n)) {
    // Assets of different types share one set of names, so a name may be found and still belong to
    // the wrong type.
    if (type.accepts(a)) {
      ref.SetRaw(n, a);
      return;
    }
    ref.SetRaw(n, nullptr);  // named but unresolved: later checks know it was reported here
    ErrorAt(valuePointer_, fmt::format("expected {}, got \"{}\" (a {} asset)", what, n, a->TypeName()));
    return;
  }
  ref.SetRaw(n, nullptr);
  ErrorAt(valuePointer_, fmt::format("expected {}, got \"{}\" (no such {})", what, n,
                                     type.isTemplate ? "template" : "asset"));
}

// On false no frame has been pushed, so EndRecord() must not be called. That covers an absent key,
// a value that is not an object and a record inside an absent list; in each case the record keeps
// its values.
bool JsonFieldReader::BeginRecord(std::string_view name) {
  Frame& f = frames_.back();
  if (!f.node) return false;
  const json* j = Value(name);
  if (!j) return false;
  if (!j->is_object()) {
    Expected("an object", *j);
    return false;
  }
  frames_.push_back({j, valuePointer_, {}, 0, {}});
  return true;
}

// Must be paired with a BeginRecord() that returned true: it reads the innermost frame's node
// without a null test and then drops that frame.
void JsonFieldReader::EndRecord() {
  Frame& f = frames_.back();
  for (auto& [key, v] : f.node->items())
    if (!f.consumed.contains(key)) ErrorAt(f.pointer + "/" + PointerEscape(key), "unknown field");
  frames_.pop_back();
}

// Returns the number of elements the list is to have. A frame is pushed on each path, even for an
// absent or refused value, so that EndArray() has one to pop.
std::size_t JsonFieldReader::BeginArray(std::string_view name, std::size_t current) {
  const json* j = frames_.back().node ? Value(name) : nullptr;
  if (!j) {
    // Absent: keep the default list; its elements are visited against nothing.
    frames_.push_back({nullptr, {}, {}, 0, {}});
    return current;
  }
  if (!j->is_array()) {
    Expected("an array", *j);
    frames_.push_back({nullptr, {}, {}, 0, {}});
    return current;
  }
  // A list that is too long is refused as a whole, not cut to the limit.
  if (j->size() > limit().maxCount) {
    ErrorAt(valuePointer_, fmt::format("expected at most {} elements, got {}", limit().maxCount,
                                       j->size()));
    frames_.push_back({nullptr, {}, {}, 0, {}});
    return current;
  }
  frames_.push_back({j, valuePointer_, {}, 0, {}});
  return j->size();
}

// --- Content -----------------------------------------------------------------------------------

Content::Content() = default;
Content::~Content() = default;

bool Content::LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                        const TypeRegistry& types) {
  // errors_ is not cleared between loads, so success is judged by whether this call added to it.
  // What did load stays in place even when the result is false.
  const std::size_t before = errors_.size();
  ContentLoader loader(*this, types);
  for (auto& [name, text] : files) {
    files_.push_back(name);
    loader.Parse(name, text);
  }
  // Has to wait for the last Parse(), since an entry may name one from a later file.
  loader.Build();
  return errors_.size() == before;
}

namespace {

/// Every *.json file under `dir`; a folder or entry that cannot be read is an error, never a
/// silent gap. Symbolic links to folders are not followed (no loops).
void CollectFiles(const std::filesystem::path& dir, int depth,
                  std::vector<std::filesystem::path>& out, std::vector<std::string>& errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    errors.push_back(fmt::format("{}: cannot be read: {}", dir.string(), ec.message()));
    return;
  }
  std::vector<fs::path> folders;
  // Steps with an error code, since a range-based for would throw on a failed step; ec is kept for
  // the report after the loop.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    // symlink_status looks at the link itself, so a link to a folder is not taken for one. The
    // file test further down follows links, so a linked .json file is read.
    const fs::file_status st = it->symlink_status(sec);
    if (fs::is_directory(st)) {
      folders.push_back(it->path());
    } else if (it->path().extension() == ".json" && it->is_regular_file(sec)) {
      out.push_back(it->path());
    }
  }
  if (ec) errors.push_back(fmt::format("{}: cannot be read: {}", dir.string(), ec.message()));
  for (const fs::path& f : folders) {
    // The starting folder is depth 0, so files are read down to depth 16 and folders below that
    // are reported.
    if (depth >= 16) {
      errors.push_back(fmt::format("{}: expected at most 16 levels of folders, got more",
                                   f.string()));
      continue;
    }
    CollectFiles(f, depth + 1, out, errors);
  }
}

}  // namespace

bool Content::LoadDirectory(const std::filesystem::path& dir, const TypeRegistry& types) {
  const std::size_t before = errors_.size();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    errors_.push_back(fmt::format("{}: not a folder", dir.string()));
    return false;
  }
  std::vector<std::filesystem::path> paths;
  CollectFiles(dir, 0, paths, errors_);
  // Folders are listed in no set order. Sorting fixes which of two files with the same name comes
  // first and so keeps it, and also the order of the errors.
  std::sort(paths.begin(), paths.end());
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& p : paths) {
    // Checked before reading, so that an oversized file does not get into memory. If the size
    // cannot be had, the file goes on to the open below, which reports it when it fails.
    const auto size = std::filesystem::file_size(p, ec);
    if (!ec && size > kMaxFileBytes) {
      errors_.push_back(fmt::format("{}: /: expected a file of at most {} MiB, got {} bytes",
                                    p.string(), kMaxFileBytes >> 20, size));
      continue;
    }
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.is_open() || (!in && !in.eof())) {
      errors_.push_back(fmt::format("{}: cannot be read", p.string()));
      continue;
    }
    files.emplace_back(p.string(), text.str());
  }
  // Its result is not needed: the count taken at the start also covers errors from collecting and
  // reading the files.
  LoadTexts(files, types);
  return errors_.size() == before;
}

// The content still owns what the pointer leads to; null means there is no such name.
GameObject* Content::FindTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second.get();
}

Asset* Content::FindAsset(std::string_view name) const {
  auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : it->second.get();
}

bool Content::HasScene(std::string_view name) const { return scenes_.contains(name); }

std::vector<std::string> Content::SceneNames() const {
  std::vector<std::string> out;
  for (auto& [n, s] : scenes_) out.push_back(n);
  return out;
}

std::vector<std::string> Content::TemplateNames() const {
  std::vector<std::string> out;
  for (auto& [n, s] : templates_) out.push_back(n);
  return out;
}

bool Content::Populate(Scene& scene, std::string_view sceneName) const {
  auto it = scenes_.find(sceneName);
  if (it == scenes_.end()) {
    Log::Errorf("Scene '{}' couldn't be loaded: there is no such scene in the content", sceneName);
    return false;
  }
  // The prototype's roots stay with the content, which only lends their addresses. They are passed
  // in one call, as references may lead from one root to another.
  std::vector<GameObject*> roots;
  for (auto& r : it->second.roots) roots.push_back(r.get());
  scene.InstantiateAll(roots);
  return true;
}

// Takes over a tree made in code under its root's name, which must be set by then; root must not
// be null. An earlier template of that name is destroyed, so pointers to it must be gone. None of
// the loader's checks run here.
GameObject& Content::AddTemplate(std::unique_ptr<GameObject> root) {
  GameObject& ref = *root;
  templates_[ref.name()] = std::move(root);
  return ref;
}

// The name is read once, here, and changing it afterwards does not move the entry. As with
// templates, an earlier asset of the same name is destroyed.
Asset& Content::AddAsset(std::unique_ptr<Asset> asset) {
  Asset& ref = *asset;
  assets_[ref.name] = std::move(asset);
  return ref;
}

}  // namespace rts
