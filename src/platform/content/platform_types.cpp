// The one list of the engine's component and asset types that content files may name.
#include "platform/content/type_registry.h"

namespace rts {

void RegisterPlatformTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace rts
