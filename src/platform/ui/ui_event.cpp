/*
 * Runs and checks the designer-bound calls of widget events. Both entry points resolve a call the
 * same way: the bound target, or the widget's own object when no target is set, then a component
 * by type name, then an operation by name. InvokeUiCalls does this at event time and logs what it
 * can't find. CheckUiCalls runs nothing and turns the same misses into content problems.
 */
#include "platform/ui/ui_event.h"

#include <fmt/format.h>

#include "platform/log.h"

namespace rts {
namespace {

// Exact, case-sensitive match in component order. A destroyed component still in the list is
// passed over, so a live one of the same type behind it can answer.
Component* FindByTypeName(const GameObject& o, std::string_view type) {
  for (auto& c : o.components())
    if (!c->destroyed() && type == c->TypeName()) return c.get();
  return nullptr;
}

std::string InvokableList(const Component& c) {
  std::string out;
  for (const auto& entry : c.Invokables())
    out += fmt::format("{}{}", out.empty() ? "" : ", ", entry.name);
  return out.empty() ? std::string("none") : out;
}

}  // namespace

void InvokeUiCalls(const std::vector<UiCall>& calls, GameObject& self, std::string_view owner) {
  for (const UiCall& call : calls) {
    // IsSet separates "no target bound" from "target bound but gone": only the first falls back to
    // self, so a call meant for a lost object never lands on the widget.
    GameObject* target = call.target.IsSet() ? call.target.get() : &self;
    if (!target || target->destroyed()) continue;  // the bound object is gone: nothing to tell
    Component* c = FindByTypeName(*target, call.component);
    if (!c) {
      Log::Errorf("[{}]: '{}' has no {} to call {} on", owner, target->name(), call.component, call.method);
      continue;
    }
    bool called = false;
    for (const auto& entry : c->Invokables())
      if (entry.name == call.method) {
        entry.call(*c);
        called = true;
        break;
      }
    if (!called)
      Log::Errorf("[{}]: {} on '{}' has no operation {}", owner, call.component, target->name(), call.method);
  }
}

void CheckUiCalls(const std::vector<UiCall>& calls, const GameObject& self, std::string_view field,
                  std::vector<ContentProblem>& out) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const UiCall& call = calls[i];
    const GameObject* target = call.target.IsSet() ? call.target.get() : &self;
    if (!target) continue;  // an unresolved path is reported by the loader
    // The index makes the path precise: the second call of "/onClick" with a wrong method is
    // reported at "/onClick/1/method".
    const std::string at = fmt::format("{}/{}", field, i);
    const Component* c = FindByTypeName(*target, call.component);
    if (!c) {
      out.push_back({at + "/component", fmt::format("expected a component of '{}', got \"{}\" (it has none)",
                                                   target->name(), call.component)});
      continue;
    }
    bool found = false;
    for (const auto& entry : c->Invokables()) found = found || entry.name == call.method;
    if (!found)
      out.push_back({at + "/method", fmt::format("expected an operation of {} ({}), got \"{}\"",
                                                call.component, InvokableList(*c), call.method)});
  }
}

}  // namespace rts
