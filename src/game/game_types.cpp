#include "game/game_types.h"

#include "platform/content/type_registry.h"

namespace rts {

void RegisterGameTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace rts
