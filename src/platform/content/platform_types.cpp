// The one list of the engine's component and asset types that content files may name.
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/content/type_registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/physics/collider.h"
#include "platform/terrain.h"
#include "platform/render.h"
#include "platform/ui/ui.h"

namespace rts {

// Only stores factories and needs under each type's kTypeName; no component or asset is built
// here. Run it once per registry: a second run would replace the factories but append the needs
// again, so TerrainCollider would list Terrain twice.
void RegisterPlatformTypes(TypeRegistry& registry) {
  // Physics and ground
  registry.Component<SphereCollider>();
  registry.Component<BoxCollider>();
  registry.Component<CapsuleCollider>();
  // Terrain is registered further down, which is fine: a need holds a name and a GetComponent
  // test, and does not look the type up in the registry.
  registry.Component<TerrainCollider>().Requires<Terrain>();
  registry.Component<Rigidbody>();
  registry.Component<Terrain>();
  registry.Component<Camera>();
  // Rendering
  registry.AssetType<Texture>();
  registry.AssetType<Sprite>();
  registry.Component<MeshRenderer>();
  // Animation
  registry.AssetType<AnimationClip>();
  registry.AssetType<AnimatorController>();
  registry.AssetType<AnimatorOverrideController>();
  registry.Component<Animator>();
  registry.Component<AnimatedPart>();
  // Audio
  registry.AssetType<AudioClip>();
  registry.Component<AudioSource>();
  // UI widgets: every one lives in a rectangle
  registry.Component<RectTransform>();
  registry.Component<LayoutGroup>().Requires<RectTransform>();
  registry.Component<Canvas>().Requires<RectTransform>();
  registry.Component<Image>().Requires<RectTransform>();
  registry.Component<Text>().Requires<RectTransform>();
  registry.Component<Button>().Requires<RectTransform>();
  registry.Component<Dropdown>().Requires<RectTransform>();
  registry.Component<InputField>().Requires<RectTransform>();
  // Unlike the widgets above, it declares no need, so an object can carry it without a
  // RectTransform.
  registry.Component<EventSystem>();
  // Navigation
  registry.Component<NavMeshAgent>();
  registry.Component<NavMeshObstacle>();
}

}  // namespace rts
