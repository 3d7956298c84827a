#pragma once
// One navigation mesh with its tile cache, query and crowd. Internal to src/platform/nav.
#include <memory>
#include <utility>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include "platform/nav/nav_world.h"

namespace rts {

struct NavDtDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
  void operator()(dtTileCache* p) const { dtFreeTileCache(p); }
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

class NavLayer {
 public:
  NavLayer();
  ~NavLayer();

  /// `carvable` layers keep a tile cache for obstacles.
  bool Build(const NavBuildInput& input, const NavBuildSettings& settings,
             const std::vector<NavArea>& areas);

  /// Replaces a full crowd by one with room for `capacity` agents. Every agent keeps its index
  /// and its state; a path search the old crowd had under way starts again in the new one.
  bool GrowCrowd(int capacity);
  /// Query filter for an area mask; the crowd keeps up to 16 of them.
  int CrowdFilterFor(std::uint32_t areaMask);
  void SetAvoidance(int quality);
  /// Pushes apart walking agents that still overlap after the crowd step. The crowd resolves
  /// collisions only with the few neighbours its coarse grid hands it, which in a dense group are
  /// often not the nearest ones.
  void SeparateOverlaps();
  /// Fills `still` (by crowd index) for the coming step: 1 marks an agent that wants to stand
  /// (no move target, a desired velocity of zero). Obstacle avoidance samples its velocities
  /// round the desired one along the desired direction: for a zero desired velocity every
  /// sample is zero, whatever its neighbours and walls, so its answer is the one the agent gets
  /// without it.
  void FindStill();

  std::unique_ptr<dtTileCacheAlloc> alloc;
  std::unique_ptr<dtTileCacheCompressor> compressor;
  std::unique_ptr<dtTileCacheMeshProcess> meshProcess;
  std::unique_ptr<dtTileCache, NavDtDeleter> tileCache;
  std::unique_ptr<dtNavMesh, NavDtDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, NavDtDeleter> query;
  std::unique_ptr<dtCrowd, NavDtDeleter> crowd;
  /// Which agent sits on each crowd index.
  std::vector<NavMeshAgent*> agents;
  int agentCount = 0;  ///< agents on the crowd now
  /// One past the highest crowd index in use: the crowd hands out the lowest free index, so the
  /// slots above stay empty and the per-frame passes stop here.
  int slotsInUse = 0;
  std::vector<std::uint32_t> filterMasks;  ///< crowd filter index -> area mask
  float areaCosts[kMaxNavAreas] = {};
  /// Scratch for SeparateOverlaps, kept to spare the allocations each frame.
  struct Body {
    int index;  ///< crowd index
    float x, y, z, radius, height, weight;
    float dx, dz;  ///< push gathered in one round
    float x0, z0;  ///< where the crowd left it
    bool moving;   ///< has a move target and may move
  };
  std::vector<Body> bodies;
  std::vector<int> cellStart, cellBodies;
  std::vector<std::pair<int, int>> pairs;
  /// FindStill's answer, by crowd index.
  std::vector<unsigned char> still;
  float maxAgentRadius = kMaxAgentRadius;  ///< the crowd's, kept for a bigger one
  float tileWorldSize = 0;
  Vec3 origin{0, 0, 0};
  int tilesX = 0, tilesZ = 0;
};

/// Recast area id for our area index (Recast keeps 0 for "not walkable").
inline unsigned char RecastArea(int area) { return static_cast<unsigned char>(area + 1); }

}  // namespace rts
