#pragma once
// Typed handler lists for the event bus.
//
// A handler is a free function (or a captureless lambda) or a member function bound to an object;
// two handlers are the same handler when they call the same function on the same object, which
// is what unsubscribing matches. A list always starts with a no-op handler, so a raise never
// meets an empty list and the no-op runs first.
//
// Subscribing and unsubscribing build a new list and swap it in. A raise holds on to the list it
// started with, so a handler that subscribes or unsubscribes during a raise changes what the next
// raise calls, never the one in progress. (Everything runs on the game-loop thread, so the swap
// needs no compare-and-retry.)
#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace rts {

template <class... Args>
class EventHandler {
 public:
  using Function = void (*)(Args...);

  /// A free function, a static member function or a captureless lambda.
  template <class F>
  requires std::is_convertible_v<F, Function> EventHandler(
      F function)  // NOLINT: implicit on purpose, like a delegate
      : function_(static_cast<Function>(function)) {}

  /// `object->*Method(args...)`: EventHandler<Unit*>::Bind<&NPCUnitRegulator::OnUnitCreated>(this)
  template <auto Method, class T>
  static EventHandler Bind(T* object) {
    EventHandler h;
    h.object_ = object;
    h.thunk_ = &CallMember<T, Method>;
    return h;
  }

  void operator()(Args... args) const {
    if (function_)
      function_(args...);
    else
      thunk_(object_, args...);
  }

  bool operator==(const EventHandler& o) const {
    return function_ == o.function_ && object_ == o.object_ && thunk_ == o.thunk_;
  }

 private:
  EventHandler() = default;

  template <class T, auto Method>
  static void CallMember(void* object, Args... args) {
    (static_cast<T*>(object)->*Method)(args...);
  }

  Function function_ = nullptr;
  void* object_ = nullptr;
  void (*thunk_)(void*, Args...) = nullptr;
};

/// One event's handler list. Constant-initialised, so it exists before any code can subscribe.
template <class... Args>
class Event {
 public:
  using Handler = EventHandler<Args...>;

  constexpr Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Appends a registration; a handler subscribed twice runs twice.
  void Subscribe(Handler handler) {
    auto next = std::make_shared<std::vector<Handler>>(Current());
    next->push_back(handler);
    list_ = std::move(next);
  }

  /// Removes the last registration of the handler; nothing happens when it has none.
  void Unsubscribe(Handler handler) {
    const std::vector<Handler>& current = Current();
    // Index 0 is the no-op, which callers cannot name.
    for (std::size_t i = current.size(); i-- > 1;) {
      if (current[i] == handler) {
        auto next = std::make_shared<std::vector<Handler>>(current);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return;
      }
    }
  }

  /// Calls every handler in subscription order, the no-op first. A handler that throws stops the
  /// raise and the exception reaches the raiser.
  void Raise(Args... args) const {
    if (!list_) return;  // only the no-op
    std::shared_ptr<const std::vector<Handler>> list = list_;
    for (const Handler& h : *list) h(args...);
  }

  /// Registrations including the no-op.
  std::size_t HandlerCount() const { return list_ ? list_->size() : 1; }

  /// Back to the no-op alone (tests, and a program that wants a clean slate).
  void Clear() { list_.reset(); }

 private:
  static void Noop(Args...) {}

  const std::vector<Handler>& Current() const {
    static const std::vector<Handler> onlyNoop{Handler(&Noop)};
    return list_ ? *list_ : onlyNoop;
  }

  std::shared_ptr<const std::vector<Handler>> list_;
};

}  // namespace rts
