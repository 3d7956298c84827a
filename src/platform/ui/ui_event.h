#pragma once
// Widget events: designer-bound calls (from content, copied with templates) and listeners added
// in code (std::function, never copied).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace rts {

/// A call bound in content: the named invokable operation (RTS_INVOKABLES) of the first component
/// of that type on the target object. JSON: {"target": "Menu/Manager", "component":
/// "SinglePlayerManager", "method": "AddFaction"}; without a target, the widget's own object.
struct UiCall {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  void Fields(FieldVisitor& v) {
    v("target", target);
    v("component", component);
    v("method", method);
  }
};

/// Calls each in order. A target destroyed meanwhile is skipped; a missing component or
/// operation is logged with `owner` (a widget type) and skipped.
void InvokeUiCalls(const std::vector<UiCall>& calls, GameObject& self, std::string_view owner);
/// Content check of the calls of the field `field` ("/onClick") of a widget on `self`.
void CheckUiCalls(const std::vector<UiCall>& calls, const GameObject& self, std::string_view field,
                  std::vector<ContentProblem>& out);

/// An event: designer calls first, then code listeners, in the order they were added.
///
/// Copying an event (a widget copied from a template) copies the designer calls and not the
/// listeners: a listener usually captures the component that added it, and a copy's own
/// component adds its own.
template <class... A>
class UiEvent {
 public:
  using Listener = std::function<void(A...)>;

  UiEvent() = default;
  UiEvent(const UiEvent& other) : calls(other.calls) {}
  UiEvent& operator=(const UiEvent& other) {
    calls = other.calls;
    return *this;
  }

  std::vector<UiCall> calls;  ///< designer data

  /// Returns an id for RemoveListener.
  int AddListener(Listener listener) {
    listeners_.emplace_back(++lastId_, std::move(listener));
    return lastId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  /// A listener may add or remove listeners, or destroy the widget: this call works on a copy.
  void Invoke(GameObject& self, std::string_view owner, A... args) const {
    const std::vector<UiCall> boundCalls = calls;
    const auto listeners = listeners_;
    InvokeUiCalls(boundCalls, self, owner);
    for (const auto& l : listeners) l.second(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int lastId_ = 0;
};

}  // namespace rts
