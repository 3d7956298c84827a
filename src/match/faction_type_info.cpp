#include "match/faction_type_info.h"

#include <fmt/format.h>

namespace rts {

void FactionTypeInfo::CheckContent(std::vector<ContentProblem>& out) const {
  // An empty entry would give the NPC building creator a regulator for nothing.
  for (std::size_t i = 0; i < extraBuildings.size(); ++i)
    if (!extraBuildings[i])
      out.push_back(
          {fmt::format("/extraBuildings/{}", i), "expected the name of a building template"});
}

}  // namespace rts
