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
//
// A subscription ends with its listener: a handler bound to a component is skipped from the
// moment the component is being destroyed (also in the middle of a raise) and dropped from the
// list at the next change, so a listener that never unsubscribed is never called on a dead
// object. Every list is a match-wide static (platform/statics.h): it is emptied when a scene
// loads and when it ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/object.h"
#include "platform/statics.h"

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
    if constexpr (std::is_base_of_v<Component, T>)
      if (object) h.listener_ = Ref<Component>(static_cast<Component*>(object));
    return h;
  }

  void operator()(Args... args) const {
    if (function_)
      function_(args...);
    else if (Live())
      thunk_(object_, args...);
  }

  /// False once a component listener is being destroyed; other handlers are always live.
  bool Live() const {
    if (!listener_.IsSet()) return true;
    const Component* c = listener_.AnyComponent();
    return c && !c->destroyed();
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
  RefBase listener_;  ///< the component the handler is bound to, if it is one
};

/// One event's handler list.
template <class... Args>
class Event final : public MatchStaticBase {
 public:
  using Handler = EventHandler<Args...>;

  Event() = default;

  /// Appends a registration; a handler subscribed twice runs twice.
  void Subscribe(Handler handler) {
    auto next = LiveCopy();
    next->push_back(handler);
    list_ = std::move(next);
  }

  /// Removes the last registration of the handler; nothing happens when it has none.
  void Unsubscribe(Handler handler) {
    const std::vector<Handler>& current = Current();
    // Index 0 is the no-op, which callers cannot name.
    for (std::size_t i = current.size(); i-- > 1;) {
      if (current[i] == handler) {
        list_ = LiveCopy(i);
        return;
      }
    }
  }

  /// Subscribe when `on`, else unsubscribe: one call for a component's enable and disable paths.
  void SetSubscribed(Handler handler, bool on) {
    if (on)
      Subscribe(handler);
    else
      Unsubscribe(handler);
  }

  /// Calls every handler in subscription order, the no-op first. A handler that throws stops the
  /// raise and the exception reaches the raiser.
  void Raise(Args... args) const {
    if (!list_) return;  // only the no-op
    std::shared_ptr<const std::vector<Handler>> list = list_;
    for (const Handler& h : *list) h(args...);
  }

  /// Live registrations including the no-op.
  std::size_t HandlerCount() const {
    const std::vector<Handler>& current = Current();
    return static_cast<std::size_t>(
        std::count_if(current.begin(), current.end(), [](const Handler& h) { return h.Live(); }));
  }

  /// Back to the no-op alone.
  void Clear() { list_.reset(); }
  void ResetToDeclared() override { Clear(); }

 private:
  static void Noop(Args...) {}

  /// The current list without the registrations of dead listeners and without entry `skip`.
  std::shared_ptr<std::vector<Handler>> LiveCopy(std::size_t skip = SIZE_MAX) const {
    const std::vector<Handler>& current = Current();
    auto next = std::make_shared<std::vector<Handler>>();
    next->reserve(current.size() + 1);
    for (std::size_t i = 0; i < current.size(); ++i)
      if (i != skip && current[i].Live()) next->push_back(current[i]);
    return next;
  }

  const std::vector<Handler>& Current() const {
    static const std::vector<Handler> onlyNoop{Handler(&Noop)};
    return list_ ? *list_ : onlyNoop;
  }

  std::shared_ptr<const std::vector<Handler>> list_;
};

}  // namespace rts
