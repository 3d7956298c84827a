// The one list of the engine's component and asset types that content files may name.
#include "platform/content/type_registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"

namespace rts {

void RegisterPlatformTypes(TypeRegistry& registry) {
  registry.Component<NavMeshAgent>();
  registry.Component<NavMeshObstacle>();
}

}  // namespace rts
