#pragma once
// Field tables. Every component, data asset and designer record lists its designer-set fields once:
//
//   void VisitFields(FieldVisitor& v) override {
//     Base::VisitFields(v);
//     v("speed", speed);          // float, int, bool, string, vectors, colours
//     v("targets", targets);      // std::vector of anything visitable
//     v("mode", mode);            // enums, by the names given with RTS_ENUM_NAMES
//     v("capital", capital);      // Ref<T>: an object of the same tree or scene, by path
//     v("unitTemplate", tmpl);    // AssetRef<T>: a template or data asset, by name
//     v("radius", radius, Above(0).AtMost(50));   // with the limit the header documents
//   }
//
// A limit bounds every number of the field (each component of a vector, each element of a
// list) and, with Count, the length of a list or string. Without one a field still has to fit
// its type, and numbers, lists and strings have the generous defaults of FieldLimit; the loader
// rejects anything outside as a content error, so code may rely on the limits it declares.
//
// Records nested in fields define `void Fields(FieldVisitor& v)` the same way. One table drives
// content loading (with precise errors), state hashing and debug dumps; template copies use the
// copy constructor and then the table to remap references.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

namespace rts {

class Asset;

/// A problem a loaded record finds in itself after loading, beyond one field's type: a name that
/// points nowhere in its own tables, a method its target does not have. `at` is a JSON pointer
/// relative to the record ("/states/2/transitions/0/to"); the loader prefixes file and owner.
struct ContentProblem {
  std::string at;
  std::string message;
};

/// What a designer value may be beyond its type. Build with AtLeast, Above, Between, AtMost.
/// Unset bounds mean: whole numbers may take their type's whole range; floats and doubles stay
/// within kDefaultMagnitude either way.
struct FieldLimit {
  static constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  /// No designer value (metres, seconds, costs) is meaningful beyond this, and every
  /// float-to-int conversion in the engine is safe below it.
  static constexpr double kDefaultMagnitude = 1e6;
  /// Lists and strings without a count of their own.
  static constexpr std::size_t kDefaultCount = 4096;

  double min = -kUnbounded;
  double max = kUnbounded;
  bool minExclusive = false;  ///< value > min rather than >= min
  bool maxExclusive = false;
  std::size_t maxCount = kDefaultCount;  ///< elements of a list, bytes of a string

  constexpr FieldLimit AtMost(double m) const {
    FieldLimit l = *this;
    l.max = m;
    l.maxExclusive = false;
    return l;
  }
  constexpr FieldLimit Below(double m) const {
    FieldLimit l = AtMost(m);
    l.maxExclusive = true;
    return l;
  }
  constexpr FieldLimit Count(std::size_t n) const {
    FieldLimit l = *this;
    l.maxCount = n;
    return l;
  }
};

/// [m, ...]
constexpr FieldLimit AtLeast(double m) {
  FieldLimit l;
  l.min = m;
  return l;
}
/// (m, ...]
constexpr FieldLimit Above(double m) {
  FieldLimit l = AtLeast(m);
  l.minExclusive = true;
  return l;
}
/// [a, b]
constexpr FieldLimit Between(double a, double b) { return AtLeast(a).AtMost(b); }
/// [..., m]
constexpr FieldLimit AtMost(double m) { return FieldLimit{}.AtMost(m); }
/// Only a length for a list or string; its numbers keep the defaults.
constexpr FieldLimit Count(std::size_t n) { return FieldLimit{}.Count(n); }

/// Names of an enum's values, in value order from 0. Specialise with RTS_ENUM_NAMES.
template <class E>
struct EnumNames {
  static constexpr bool defined = false;
};

#define RTS_ENUM_NAMES(E, ...)                                              \
  template <>                                                               \
  struct rts::EnumNames<E> {                                                \
    static constexpr bool defined = true;                                   \
    static constexpr std::string_view names[] = {__VA_ARGS__};              \
  }

/// What an AssetRef<T> accepts, for the loader's type check.
struct AssetType {
  const char* typeName;
  bool isTemplate;  ///< AssetRef<GameObject>: a template
  bool (*accepts)(const Asset*);
};

/// Type-erased part of AssetRef<T>: a name, resolved by the content loader to a target that
/// lives for the whole program (templates and data assets are never destroyed in play).
class AssetRefBase {
 public:
  const std::string& name() const { return name_; }
  bool IsSet() const { return target_ != nullptr; }
  void SetRaw(std::string name, void* target) {
    name_ = std::move(name);
    target_ = target;
  }
  bool operator==(const AssetRefBase& o) const { return target_ == o.target_; }

 protected:
  std::string name_;
  void* target_ = nullptr;
};

class FieldVisitor;

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Leaf(std::string_view name, bool& v) = 0;
  virtual void Leaf(std::string_view name, int& v) = 0;
  virtual void Leaf(std::string_view name, std::uint32_t& v) = 0;
  virtual void Leaf(std::string_view name, std::int64_t& v) = 0;
  virtual void Leaf(std::string_view name, float& v) = 0;
  virtual void Leaf(std::string_view name, double& v) = 0;
  virtual void Leaf(std::string_view name, std::string& v) = 0;
  virtual void Leaf(std::string_view name, Vec2& v) = 0;
  virtual void Leaf(std::string_view name, Vec3& v) = 0;
  virtual void Leaf(std::string_view name, Vec4& v) = 0;
  virtual void Leaf(std::string_view name, Quat& v) = 0;
  virtual void Leaf(std::string_view name, Color& v) = 0;
  /// An enum stored as its underlying int; `names` may be empty (then it is a plain number).
  virtual void Enum(std::string_view name, int& v, std::span<const std::string_view> names) = 0;
  virtual void Reference(std::string_view name, RefBase& ref, const RefType& type) = 0;
  virtual void AssetReference(std::string_view name, AssetRefBase& ref, const AssetType& type) = 0;
  /// Returns false when the visitor wants the record skipped.
  virtual bool BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() = 0;
  /// Returns the element count to visit: the reader's count, or `current` for the others.
  virtual std::size_t BeginArray(std::string_view name, std::size_t current) = 0;
  /// Called before each element; elements are then visited with an empty name.
  virtual void Element(std::size_t index) = 0;
  virtual void EndArray() = 0;

  template <class T>
  void operator()(std::string_view name, T& value) {
    Visit(name, value);
  }
  template <class T>
  void operator()(std::string_view name, T& value, const FieldLimit& limit) {
    const FieldLimit* outer = limit_;
    limit_ = &limit;
    Visit(name, value);
    limit_ = outer;
  }

 protected:
  /// The limit of the field being visited: for a list, of each element (and of the list's
  /// length); inside a record, of the record's own field.
  const FieldLimit& limit() const {
    static constexpr FieldLimit kNone{};
    return limit_ ? *limit_ : kNone;
  }

 private:
  const FieldLimit* limit_ = nullptr;

  template <class T>
  void Visit(std::string_view name, T& value) {
    if constexpr (std::is_enum_v<T>) {
      int raw = static_cast<int>(value);
      if constexpr (EnumNames<T>::defined) {
        Enum(name, raw, std::span<const std::string_view>(EnumNames<T>::names));
      } else {
        Enum(name, raw, {});
      }
      value = static_cast<T>(raw);
    } else if constexpr (std::is_base_of_v<RefBase, T>) {
      Reference(name, value, T::Type());
    } else if constexpr (std::is_base_of_v<AssetRefBase, T>) {
      AssetReference(name, value, T::Type());
    } else if constexpr (HasFields<T>) {
      if (BeginRecord(name)) {
        // The record's fields carry their own limits, not the one of the field holding it.
        const FieldLimit* outer = limit_;
        limit_ = nullptr;
        value.Fields(*this);
        limit_ = outer;
        EndRecord();
      }
    } else {
      Leaf(name, value);
    }
  }

  template <class T, class A>
  void Visit(std::string_view name, std::vector<T, A>& list) {
    std::size_t n = BeginArray(name, list.size());
    if constexpr (std::is_same_v<T, bool>) {
      // vector<bool> has no bool&: go through a temporary.
      list.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        Element(i);
        bool b = list[i];
        Visit(std::string_view(), b);
        list[i] = b;
      }
    } else {
      list.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        Element(i);
        Visit(std::string_view(), list[i]);
      }
    }
    EndArray();
  }

  template <class T, std::size_t N>
  void Visit(std::string_view name, std::array<T, N>& list) {
    std::size_t n = BeginArray(name, N);
    for (std::size_t i = 0; i < N && i < n; ++i) {
      Element(i);
      Visit(std::string_view(), list[i]);
    }
    EndArray();
  }
};

}  // namespace rts
