#pragma once
// Navigation for a scene: the ground mesh and the flying mesh, built from the scene, and the
// static `NavMesh` front that game code queries.
//
// What the build reads (at the first need: an agent's first update, a query, or Build()):
//   - every active Terrain (its height field; ground below its water level is cut out of the
//     ground mesh, flying agents cross it), and every active, enabled, solid BoxCollider on a
//     layer in `groundLayers` (its top face: flat ground planes);
//   - static obstacles: active, enabled, solid Box/Sphere/Capsule colliders without a Rigidbody
//     on a layer in `obstacleLayers`; their footprints are cut out of the ground mesh, widened by
//     the agent radius;
//   - NavMeshModifierVolume components: boxes that give the ground beneath them an area type.
// NavMeshObstacle components (buildings) carve the ground mesh whenever they are enabled, before
// or after the build. The flying mesh follows the ground surfaces with no slope limit, no water,
// no obstacles and no carving.
//
// A frame: NavigationSystem::Update runs after every component's Update. It applies obstacle
// changes, copies each agent's fields and isStopped into the crowd, moves the agents, and writes
// their transforms (position plus base offset; rotation towards the velocity at the angular
// speed). An agent whose transform was moved by code since the last write is warped there first.
#include <vector>

#include "platform/nav/nav_world.h"
#include "platform/object.h"
#include "platform/physics/layers.h"
#include "platform/scene.h"

namespace rts {

class NavMeshAgent;
class NavMeshObstacle;
class Terrain;

enum class NavAgentType { Ground, Flying };

}  // namespace rts
RTS_ENUM_NAMES(rts::NavAgentType, "Ground", "Flying");
namespace rts {

struct NavMeshHit {
  Vec3 position{0, 0, 0};
  float distance = 0;
  bool hit = false;
};

struct NavMeshPath {
  std::vector<Vec3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners() { corners.clear(); }
};

/// The scene's navigation build settings (optional; the defaults apply without one).
class NavMeshSettings : public Component {
  RTS_COMPONENT(NavMeshSettings)
 public:
  NavBuildSettings ground;
  NavBuildSettings flying = FlyingDefaults();
  bool buildFlyingMesh = true;
  std::uint32_t groundLayers = LayerMask::Of(Layers::kTerrain).value;     ///< layer mask
  std::uint32_t obstacleLayers = LayerMask::Of(Layers::kObstacle).value;  ///< layer mask

  void VisitFields(FieldVisitor& v) override {
    v("ground", ground);
    v("flying", flying);
    v("buildFlyingMesh", buildFlyingMesh);
    v("groundLayers", groundLayers);
    v("obstacleLayers", obstacleLayers);
  }
  static NavBuildSettings FlyingDefaults();
};

/// Gives the ground mesh beneath a box an area type at build.
class NavMeshModifierVolume : public Component {
  RTS_COMPONENT(NavMeshModifierVolume)
 public:
  Vec3 size{4, 4, 4};    ///< metres, scaled by the object
  Vec3 center{0, 0, 0};  ///< local offset
  int area = NavAreas::kWalkable;  ///< 0..15; 1 (Not Walkable) cuts the box out

  void VisitFields(FieldVisitor& v) override {
    v("size", size);
    v("center", center);
    v("area", area);
  }
};

class NavigationSystem : public SceneSystem {
 public:
  explicit NavigationSystem(Scene& scene);
  ~NavigationSystem() override;

  /// The scene's navigation, added on first use.
  static NavigationSystem& Of(Scene& scene);

  /// Builds both meshes from the scene as it is now (again, if built before); registered agents
  /// and obstacles are put back on the new meshes. False, with an error logged, when no mesh
  /// could be built (no ground).
  bool Build();
  bool built() const { return built_; }
  /// Builds once, at the first call.
  bool EnsureBuilt();

  NavWorld& world(NavAgentType type) { return type == NavAgentType::Flying ? flying_ : ground_; }

  void Update(float dt) override;
  void HashState(std::uint64_t& hash) const override;

 private:
  friend class NavMeshAgent;
  friend class NavMeshObstacle;
  friend class NavMesh;

  void Register(NavMeshAgent& a);
  void Unregister(NavMeshAgent& a);
  void Place(NavMeshAgent& a);
  void Register(NavMeshObstacle& o);
  void Unregister(NavMeshObstacle& o);
  void Carve(NavMeshObstacle& o);
  void SyncAgentIn(NavMeshAgent& a);
  void SyncAgentOut(NavMeshAgent& a, float dt);

  Scene& scene_;
  NavWorld ground_;
  NavWorld flying_;
  bool built_ = false;
  bool triedBuild_ = false;
  std::vector<NavMeshAgent*> agents_;
  std::vector<NavMeshObstacle*> obstacles_;
  std::vector<Ref<Terrain>> terrains_;
};

/// The active scene's ground (or flying) mesh, as game code queries it.
class NavMesh {
 public:
  static constexpr int AllAreas = NavAreas::kAllAreas;

  /// The nearest navigable point within maxDistance of `source` on an area in `areaMask`.
  static bool SamplePosition(Vec3 source, NavMeshHit& hit, float maxDistance, int areaMask,
                             NavAgentType type = NavAgentType::Ground);
  static bool CalculatePath(Vec3 source, Vec3 target, int areaMask, NavMeshPath& path,
                            NavAgentType type = NavAgentType::Ground);
  static int GetAreaFromName(std::string_view name) { return NavAreas::FromName(name); }
  /// Cost per metre of walking an area (>= 1), for both meshes.
  static void SetAreaCost(int area, float cost);
  static float GetAreaCost(int area);
};

}  // namespace rts
