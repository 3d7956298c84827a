#pragma once
// Program-wide state that belongs to one match.
//
// A few statics are part of the game's design (the game manager's `PlayerFactionID`, the event
// bus's handler lists, each scene service's `instance`). They live as long as the program, but
// nothing in them may carry over from one match to the next. Each is declared with one of the
// wrappers below, which registers it on construction; `MatchStatics::ResetAll` puts every
// registered static back to the value it was declared with, and the clock back to zero. The
// scene manager calls it when a scene loads and when it ends; test fixtures call it around each
// case. A new static of this kind needs nothing more than its declaration.
//
//   static inline MatchStatic<int> PlayerFactionID{-1};
//   static inline SceneSingleton<UIManager> instance;   // instance.Claim(*this) in Awake
#include <string_view>
#include <utility>

#include "platform/scene.h"

namespace rts {

class MatchStaticBase;

class MatchStatics {
 public:
  /// Every registered static back to its declared value, Time back to its start values.
  static void ResetAll();
  /// Registered statics (the wrappers register and unregister themselves).
  static std::size_t Count();

 private:
  friend class MatchStaticBase;
  static void Add(MatchStaticBase* s);
  static void Remove(MatchStaticBase* s);
};

class MatchStaticBase {
 public:
  MatchStaticBase(const MatchStaticBase&) = delete;
  MatchStaticBase& operator=(const MatchStaticBase&) = delete;
  virtual void ResetToDeclared() = 0;

 protected:
  MatchStaticBase() { MatchStatics::Add(this); }
  ~MatchStaticBase() { MatchStatics::Remove(this); }
};

/// A match-wide static value: reads and writes like a T, starts every match at its declared value.
template <class T>
class MatchStatic final : public MatchStaticBase {
 public:
  MatchStatic() : initial_{}, value_{} {}
  explicit MatchStatic(T initial) : initial_(initial), value_(std::move(initial)) {}

  operator const T&() const { return value_; }  // NOLINT: reads like the value on purpose
  MatchStatic& operator=(T value) {
    value_ = std::move(value);
    return *this;
  }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

  void ResetToDeclared() override { value_ = initial_; }

 private:
  T initial_;
  T value_;
};

/// Logs that a second scene service of one kind was refused (kept out of the template below).
void LogSecondInstance(std::string_view typeName, const Component& refused);

/// The one live instance of a scene service. The first component to `Claim` it in its Awake
/// holds it until it is destroyed (the handle then empties itself); a second one claiming while
/// the first lives is refused: it logs the fact and removes its own component, keeping its
/// object and the first instance.
template <class T>
class SceneSingleton final : public MatchStaticBase {
 public:
  T* get() const { return ref_.get(); }
  T* operator->() const { return ref_.get(); }
  T& operator*() const { return *ref_.get(); }
  explicit operator bool() const { return static_cast<bool>(ref_); }
  operator Ref<T>() const { return ref_; }  // NOLINT: services keep it in a Ref field
  bool operator==(const T* p) const { return ref_.get() == p; }

  /// True when `self` is (now) the instance. False, with `self` scheduled for removal, when
  /// another live instance holds it.
  bool Claim(T& self) {
    if (ref_ && ref_.get() != &self) {
      LogSecondInstance(T::kTypeName, self);
      if (Scene* s = self.scene()) s->Destroy(self);
      return false;
    }
    ref_ = &self;
    return true;
  }
  /// Gives the instance up early (a service that leaves play before it is destroyed).
  void Release(const T& self) {
    if (ref_.get() == &self) ref_ = nullptr;
  }

  void ResetToDeclared() override { ref_ = nullptr; }

 private:
  Ref<T> ref_;
};

}  // namespace rts
