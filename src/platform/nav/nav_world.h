#pragma once
// One navigation mesh with its carving obstacles and its crowd of agents, on plain vectors:
// Recast builds tile layers, DetourTileCache keeps them compressed and rebuilds the tiles that
// obstacles touch, Detour answers queries and DetourCrowd moves the agents. The scene binding
// (navigation.h) owns one NavWorld for ground agents and one for flying agents. Long notes are at
// the top of nav_world.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
class dtCrowd;
class dtQueryFilter;

namespace rts {

struct HeightField;

/// Navigation areas. Every polygon of the mesh has one; an area mask has bit i for area i.
namespace NavAreas {
inline constexpr int kWalkable = 0;
inline constexpr int kNotWalkable = 1;  ///< never in the mesh: marks what is cut out
inline constexpr int kJump = 2;
inline constexpr int kCount = 16;       ///< areas 3 to 15 are free for the game to name
inline constexpr int kAllAreas = -1;
/// The area's number by name ("Walkable", "Not Walkable", "Jump"), or -1.
int FromName(std::string_view name);
}  // namespace NavAreas

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

enum class ObstacleAvoidanceType {
  NoObstacleAvoidance,
  LowQualityObstacleAvoidance,
  MedQualityObstacleAvoidance,
  GoodQualityObstacleAvoidance,
  HighQualityObstacleAvoidance,
};

}  // namespace rts
RTS_ENUM_NAMES(rts::ObstacleAvoidanceType, "NoObstacleAvoidance", "LowQualityObstacleAvoidance",
               "MedQualityObstacleAvoidance", "GoodQualityObstacleAvoidance",
               "HighQualityObstacleAvoidance");
namespace rts {

/// How a mesh is built. The defaults suit the game's maps (about 130 m square) and its units
/// (about half a metre in radius).
struct NavBuildSettings {
  float cellSize = 0.3f;         ///< metres per voxel across [> 0]
  float cellHeight = 0.2f;       ///< metres per voxel up [> 0]
  float agentRadius = 0.5f;      ///< metres the mesh keeps from walls and obstacles [>= 0]
  float agentHeight = 2.0f;      ///< metres of headroom needed [> 0]
  float agentMaxClimb = 0.6f;    ///< metres of step an agent walks up [>= 0]
  float agentMaxSlope = 45.f;    ///< degrees; steeper ground (cliffs) is cut out [0, 90]
  int tileSize = 48;             ///< voxels per tile side [16, 128]; an obstacle spans few tiles
  float maxSimplificationError = 1.3f;  ///< voxels of contour error allowed
  int minRegionSize = 8;         ///< voxels: smaller islands are dropped (side of the square)
  int mergeRegionSize = 20;      ///< voxels: smaller regions merge into neighbours
  int maxObstacles = 2048;       ///< carving pieces at once (a large building uses several)
  int maxAgents = 256;           ///< crowd capacity to start with; it grows when full
  float maxAgentRadius = 1.0f;   ///< metres; the crowd's neighbour grid is sized by it
  /// Metres around a requested destination in which the nearest navigable point is looked for.
  float destinationSearchRadius = 10.f;
  /// Metres around an agent's position in which it is placed on the mesh.
  float agentPlacementRadius = 3.f;
  /// Synchronous path replans after carving, per update; the rest wait for later updates.
  int replansPerUpdate = 32;

  void Fields(FieldVisitor& v);
};

/// A volume applied to the mesh at build: a box (turned about y) or an upright cylinder whose
/// footprint becomes `area`. Not-walkable volumes are widened by the agent radius.
struct NavVolume {
  bool cylinder = false;
  Vec3 center{0, 0, 0};     ///< box centre; cylinder base centre
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  float yaw = 0;            ///< radians about +y (box)
  float radius = 0.5f;      ///< cylinder
  float height = 2;         ///< cylinder
  int area = NavAreas::kNotWalkable;
};

/// Triangles to build a mesh from, in world space, with one navigation area per triangle.
struct NavInputGeometry {
  std::vector<float> verts;  ///< x, y, z per vertex
  std::vector<int> tris;     ///< three vertex indices per triangle, faces pointing up
  std::vector<int> areas;    ///< per triangle: a NavAreas number (kNotWalkable cuts it out)
  std::vector<NavVolume> volumes;

  /// Appends a height field whose origin is `origin`; triangles whose three corners lie below
  /// `waterLevel` (world y) get `waterArea`.
  void AddHeightField(const HeightField& field, Vec3 origin, bool hasWater = false,
                      float waterLevel = 0, int waterArea = NavAreas::kNotWalkable);
  void AddTriangle(Vec3 a, Vec3 b, Vec3 c, int area = NavAreas::kWalkable);
};

struct NavAgentConfig {
  float radius = 0.5f;        ///< metres [> 0]
  float height = 2.f;         ///< metres [> 0]
  float speed = 3.5f;         ///< metres per second [>= 0]
  float acceleration = 8.f;   ///< metres per second² [>= 0]
  float stoppingDistance = 0; ///< metres from the destination at which it counts as arrived
  bool autoBraking = true;    ///< slow down to stop at the stopping distance
  int avoidancePriority = 50; ///< 0 most important .. 99 least; see NavWorld::Update
  int areaMask = NavAreas::kAllAreas;
  /// Low quality by default: what a 1000-unit crowd can afford within a frame (see the notes).
  ObstacleAvoidanceType avoidance = ObstacleAvoidanceType::LowQualityObstacleAvoidance;
  bool operator==(const NavAgentConfig&) const = default;
};

class NavWorld {
 public:
  using ObstacleId = int;
  using AgentId = int;

  NavWorld();
  ~NavWorld();
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  /// Builds the mesh (any previous one, its obstacles and agents are dropped). False when the
  /// input or the settings cannot make a mesh; error() says why.
  bool Build(const NavInputGeometry& geometry, const NavBuildSettings& settings);
  bool built() const { return navMesh_ != nullptr; }
  const std::string& error() const { return error_; }
  const NavBuildSettings& settings() const { return settings_; }
  /// Number of polygons in the mesh (tests and tools).
  int polygonCount() const;

  /// Heights of what agents stand on, when the mesh's own (coarser) heights should be refined:
  /// given world x and z and the mesh's height y, sets y to the ground's and returns true.
  /// Positions the world reports go through it.
  void SetHeightSampler(std::function<bool(float x, float z, float& y)> sampler) {
    heightSampler_ = std::move(sampler);
  }

  // --- Queries ------------------------------------------------------------------------------
  /// The nearest point of the mesh, on an area in `areaMask`, within maxDistance of p.
  bool SamplePosition(Vec3 p, float maxDistance, int areaMask, Vec3* out) const;
  /// A path between the points nearest to `from` and `to`; corners include both ends.
  NavMeshPathStatus CalculatePath(Vec3 from, Vec3 to, int areaMask,
                                  std::vector<Vec3>* corners) const;
  void SetAreaCost(int area, float cost);
  float AreaCost(int area) const;

  // --- Obstacles (carving) --------------------------------------------------------------------
  /// A box turned `yaw` radians about y. It takes effect at the next UpdateObstacles (or Update).
  /// Returns -1 when the obstacle store is full.
  ObstacleId AddBoxObstacle(Vec3 center, Vec3 halfExtents, float yaw);
  /// An upright cylinder standing on `base`.
  ObstacleId AddCylinderObstacle(Vec3 base, float radius, float height);
  void RemoveObstacle(ObstacleId id);
  /// Rebuilds every tile that pending obstacle changes touch. Returns true if any tile changed.
  bool UpdateObstacles();
  bool obstaclesPending() const { return obstacleChanges_; }
  int obstacleCount() const;

  // --- Agents -------------------------------------------------------------------------------
  /// An agent at the mesh point nearest to `position` (within the placement radius). When there
  /// is none the agent still exists but is off the mesh (isOnMesh false) until a Warp places it.
  AgentId AddAgent(Vec3 position, const NavAgentConfig& config);
  void RemoveAgent(AgentId id);
  void SetAgentConfig(AgentId id, const NavAgentConfig& config);
  const NavAgentConfig& agentConfig(AgentId id) const;
  /// Computes the path now. False when the agent is off the mesh or no navigable point lies
  /// within the destination search radius of `target` (the agent then has no path); true
  /// otherwise, with pathStatus telling complete, partial (the reachable point nearest to it)
  /// or invalid.
  bool SetDestination(AgentId id, Vec3 target);
  void ResetPath(AgentId id);
  void SetStopped(AgentId id, bool stopped);
  bool isStopped(AgentId id) const;
  /// Moves the agent to the mesh point nearest to `position` at once; its path is dropped.
  bool Warp(AgentId id, Vec3 position);

  bool isOnMesh(AgentId id) const;
  Vec3 position(AgentId id) const;
  Vec3 velocity(AgentId id) const;
  Vec3 desiredVelocity(AgentId id) const;
  bool hasPath(AgentId id) const;
  /// A replan is under way in the crowd's queue (after the mesh changed under the path).
  bool pathPending(AgentId id) const;
  NavMeshPathStatus pathStatus(AgentId id) const;
  /// The point the agent is heading for (the navigable point chosen for its destination).
  Vec3 destination(AgentId id) const;
  /// Along the path; exact within the next four corners, beyond them the straight line from the
  /// fourth corner to the destination is counted. 0 without a path.
  float remainingDistance(AgentId id) const;
  /// Within the stopping distance of its destination (and holding there).
  bool arrived(AgentId id) const;
  int agentCount() const { return liveAgents_; }

  /// Processes obstacle changes, replans paths they broke, moves every agent by dt seconds.
  /// Agents standing still (no path, stopped or arrived) are pushed aside only by an agent whose
  /// avoidance priority is at least as important as theirs (a number no greater).
  void Update(float dt);

  void HashState(std::uint64_t& hash) const;

 private:
  struct Agent;
  struct Obstacle;
  struct CacheParts;

  Agent* GetAgent(AgentId id);
  const Agent* GetAgent(AgentId id) const;
  bool InitCrowd(int capacity);
  void GrowCrowd();
  int FilterFor(int areaMask);
  void FillFilter(dtQueryFilter& f, int areaMask) const;
  void ApplyParams(Agent& a, float remaining);
  bool Place(Agent& a, Vec3 position);
  bool PlanPath(Agent& a, Vec3 target, bool keepRequested);
  bool Extend(Agent& a);
  void Revalidate();
  void Separate();
  Vec3 Refine(Vec3 p) const;
  float RemainingRaw(const Agent& a) const;

  NavBuildSettings settings_;
  std::string error_;
  dtNavMesh* navMesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtTileCache* tileCache_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  std::unique_ptr<CacheParts> parts_;  ///< allocator, compressor and mesh process of the tile cache
  int crowdCapacity_ = 0;
  float areaCost_[NavAreas::kCount];
  std::vector<int> filterMasks_;  ///< crowd filter slot -> area mask
  std::vector<std::unique_ptr<Agent>> agents_;
  std::vector<int> freeAgents_;
  int liveAgents_ = 0;
  std::vector<std::unique_ptr<Obstacle>> obstacles_;
  std::vector<int> freeObstacles_;
  bool obstacleChanges_ = false;
  bool meshChanged_ = false;
  std::function<bool(float, float, float&)> heightSampler_;
};

}  // namespace rts
