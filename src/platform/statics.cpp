#include "platform/statics.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"

namespace rts {
namespace {
// Constructed on first use, so it exists before any static registers, whatever the order of
// static initialisation across files.
std::vector<MatchStaticBase*>& Registry() {
  static std::vector<MatchStaticBase*> r;
  return r;
}
}  // namespace

void MatchStatics::Add(MatchStaticBase* s) { Registry().push_back(s); }

void MatchStatics::Remove(MatchStaticBase* s) { std::erase(Registry(), s); }

std::size_t MatchStatics::Count() { return Registry().size(); }

void MatchStatics::ResetAll() {
  Time::Reset();
  for (MatchStaticBase* s : Registry()) s->ResetToDeclared();
}

void LogSecondInstance(std::string_view typeName, const Component& refused) {
  Log::Errorf("[{}] '{}' is a second {} in the scene and removes itself; the first stays.",
              typeName, refused.gameObject().name(), typeName);
}

}  // namespace rts
