#pragma once
// The navigation world: a tiled Recast/Detour mesh built once at scene load, carved at run time by
// NavMeshObstacle components (DetourTileCache), and the DetourCrowd that moves NavMeshAgents.
// A second flat mesh over the whole map, never carved, carries flying agents.
//
// Frame: NavWorld::Update (scene step 5) first rebuilds the tiles that obstacles changed, re-plans
// the agents those changes touch, steps the crowds, then writes every agent's pose back to its
// transform. Agents and obstacles register themselves in OnEnable and leave in OnDisable.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace rts {

class NavMeshAgent;
class NavMeshObstacle;
class NavLayer;

/// Area index 0 is "Walkable"; an area mask has bit i set for area i. At most kMaxNavAreas areas.
inline constexpr int kMaxNavAreas = 16;
inline constexpr std::uint32_t kAllNavAreas = 0xFFFF;
/// The largest agent radius a crowd is made for (metres). The crowd's proximity queries grow
/// with the square of the radius, so content is held to this.
inline constexpr float kMaxAgentRadius = 2;

struct NavArea {
  std::string name;
  float cost = 1;        ///< path cost multiplier [> 0]
  bool walkable = true;  ///< false: the area is cut out of the mesh (water, cliffs)
};

/// A box on the ground plane, turned by `yawDegrees` about y.
struct NavBox {
  Vec3 center{0, 0, 0};
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  float yawDegrees = 0;
};

/// A convex polygon (x/z of each point) over a height range, tagged with an area.
struct NavAreaVolume {
  std::vector<Vec2> polygonXZ;
  float minY = -1000, maxY = 1000;
  int area = 0;
  static NavAreaVolume Box(const NavBox& box, int area);
};

/// The geometry a mesh is built from. Give a height sampler, a triangle list, or both.
struct NavBuildInput {
  Vec2 minXZ{0, 0};                               ///< map rectangle, metres
  Vec2 maxXZ{0, 0};
  std::function<float(float x, float z)> height;  ///< ground height at (x, z); null: no height field
  float sampleSpacing = 1;                        ///< metres between height samples [> 0]
  std::vector<Vec3> vertices;                     ///< extra walkable triangles (bridges, ramps)
  std::vector<int> triangles;                     ///< three indices per triangle, counter-clockwise seen from above
  std::vector<NavBox> staticObstacles;            ///< cut out, widened by the agent radius
  std::vector<NavAreaVolume> areas;               ///< unwalkable areas are widened too; others are not
};

struct NavBuildSettings {
  float cellSize = 0.3f;       ///< metres [> 0]
  float cellHeight = 0.2f;     ///< metres [> 0]
  float agentRadius = 0.5f;    ///< the mesh keeps this far from walls and obstacles
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.9f;
  float agentMaxSlope = 45;    ///< degrees
  int tileSize = 48;           ///< cells per tile side [16, 255]
  int maxObstacles = 2048;     ///< carving obstacle pieces alive at once
  int maxAgents = 2048;        ///< most agents a crowd grows to (it starts smaller)
  float maxAgentRadius = kMaxAgentRadius;  ///< largest agent radius the crowds handle
  bool buildFlyingMesh = true;
  float flyingPlaneY = 0;      ///< height of the flying mesh; flyers add their baseOffset
  /// Obstacle avoidance preset given to the crowds (see NavWorld::SetAvoidance).
  int avoidanceQuality = 1;
  /// Leaves avoidance out for the agents that want to stand (NavLayer::FindStill), which
  /// changes nothing but the time taken: off only to check just that.
  bool spareStillAgents = true;
};

enum class NavPathStatus { PathComplete, PathPartial, PathInvalid };

struct NavPath {
  NavPathStatus status = NavPathStatus::PathInvalid;
  std::vector<Vec3> corners;  ///< start, turning points, end
  float Length() const;
};

struct NavHit {
  Vec3 position;
  float distance = 0;
};

class NavWorld : public SceneSystem {
 public:
  explicit NavWorld(Scene& scene);
  ~NavWorld() override;

  // --- Areas (define before Build) ------------------------------------------------------------
  /// Defines a new area or redefines an existing one by name; returns its index, -1 when full.
  int DefineArea(const NavArea& area);
  /// The area's index, -1 when unknown.
  int AreaIndex(std::string_view name) const;
  /// Mask of the named areas; unknown names are left out.
  std::uint32_t AreaMask(std::initializer_list<std::string_view> names) const;
  const std::vector<NavArea>& areas() const { return areas_; }

  // --- Building -------------------------------------------------------------------------------
  /// Builds the meshes (replacing any earlier ones) and registers the scene's enabled agents and
  /// obstacles. Returns false, with a logged reason, when the input cannot be built.
  bool Build(const NavBuildInput& input, const NavBuildSettings& settings = {});
  bool built() const;
  const NavBuildSettings& settings() const { return settings_; }
  /// The map rectangle the meshes cover (x/z, metres).
  Vec2 minXZ() const { return minXZ_; }
  Vec2 maxXZ() const { return maxXZ_; }

  // --- Queries (ground mesh unless `flying`) ---------------------------------------------------
  /// The nearest navigable point within maxDistance (metres) on an area of areaMask.
  std::optional<NavHit> SamplePosition(Vec3 point, float maxDistance,
                                       std::uint32_t areaMask = kAllNavAreas,
                                       bool flying = false) const;
  /// A path from `from` to `to` (each snapped to the mesh within a few metres). Partial: the
  /// end is not reachable and the path leads to the closest reachable point.
  NavPath CalculatePath(Vec3 from, Vec3 to, std::uint32_t areaMask = kAllNavAreas,
                        bool flying = false) const;

  /// Obstacle avoidance for both crowds. quality 0: none (separation only); 1: low
  /// (adaptive 5 divisions, 1 ring, depth 1); 2: medium (5, 2, 2); 3: high (7, 2, 3).
  void SetAvoidance(int quality);
  int avoidanceQuality() const { return settings_.avoidanceQuality; }

  /// Agents currently on a crowd (both layers).
  int agentCount() const;

  // --- SceneSystem ----------------------------------------------------------------------------
  void Update(float dt) override;
  void OnComponentRemoved(Component& c) override;
  /// Scene end: the crowds and the tile cache go whole, not agent by agent.
  void OnSceneUnload() override;
  void HashState(std::uint64_t& hash) const override;

  /// Rebuilds every tile that obstacles changed and re-plans the agents concerned. Update does
  /// this each frame; call it to see a change before the next frame.
  void ApplyObstacleChanges();

 private:
  friend class NavMeshAgent;
  friend class NavMeshObstacle;

  // Agent side (NavMeshAgent calls these).
  bool AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  // Obstacle side.
  void AddObstacle(NavMeshObstacle& obstacle);
  void RemoveObstacle(NavMeshObstacle& obstacle);

  NavLayer* LayerFor(bool flying) const;
  void RegisterSceneComponents();
  void ReplanTouchedAgents();
  /// Puts the agents and obstacles enabled since the last call on the mesh, in enable order.
  void FlushPending();
  bool AddAgentNow(NavMeshAgent& agent);
  void AddObstacleNow(NavMeshObstacle& obstacle);

  Scene& scene_;
  NavBuildSettings settings_;
  Vec2 minXZ_{0, 0}, maxXZ_{0, 0};
  std::vector<NavArea> areas_;
  std::unique_ptr<NavLayer> ground_;
  std::unique_ptr<NavLayer> flying_;
  /// World-space x/z rectangles of tiles changed since the last re-plan (min x, min z, max x, max z).
  std::vector<Vec4> changedRects_;
  /// Carving obstacles in registration order (checked each frame for moves).
  std::vector<Ref<NavMeshObstacle>> obstacles_;
  /// Enabled since the last flush. Registration waits for it because OnEnable runs inside
  /// AddComponent, before the caller has set the component's fields.
  std::vector<Ref<NavMeshAgent>> pendingAgents_;
  std::vector<Ref<NavMeshObstacle>> pendingObstacles_;
  bool obstaclesDirty_ = false;
};

}  // namespace rts
