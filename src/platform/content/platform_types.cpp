// The one list of the engine's component and asset types that content files may name.
#include "platform/camera.h"
#include "platform/content/type_registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/terrain.h"

namespace rts {

void RegisterPlatformTypes(TypeRegistry& registry) {
  registry.Component<SphereCollider>();
  registry.Component<BoxCollider>();
  registry.Component<CapsuleCollider>();
  registry.Component<TerrainCollider>().Requires<Terrain>();
  registry.Component<Rigidbody>();
  registry.Component<Terrain>();
  registry.Component<Camera>();
  registry.Component<NavMeshAgent>();
  registry.Component<NavMeshObstacle>();
  registry.Component<NavMeshModifierVolume>();
  registry.Component<NavMeshSettings>();
}

}  // namespace rts
