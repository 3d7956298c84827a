// Navigation figures on one core: mesh build, carving one building, and crowds of 250, 1000 and
// 2000 agents crossing a 130 x 130 map in groups. Prints "name: value unit", one a line; a figure
// with a target is followed by `<name>_target_max` (the figure must stay under it), and each crowd
// by the same agents on a bare DetourCrowd with its default settings (`crowd_<n>_raw_detour_*`),
// stepped on the same mesh in the same run, so the cost of the game's crowd can be judged.
//
//   NAV_AVOIDANCE=0..3 bench_nav   the game crowd's avoidance preset (0 none, 1 low, 2 medium,
//                                  3 high; default 1, the game's)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "../bench_clock.h"
#include "platform/nav/nav_layer.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/nav_world.h"
#include "platform/scene.h"
#include "platform/time.h"

using namespace rts;
using rts::bench::ThreadMs;

namespace {

void Print(const std::string& name, double value, const char* unit, int decimals = 3) {
  fmt::print("{}: {:.{}f} {}\n", name, value, decimals, unit);
  std::fflush(stdout);
}

NavBuildInput Map() {
  NavBuildInput in;
  in.minXZ = {0, 0};
  in.maxXZ = {130, 130};
  in.height = [](float x, float z) { return 0.6f * std::sin(x * 0.05f) * std::cos(z * 0.04f); };
  in.sampleSpacing = 2;
  // A town in the middle: rows of 8 x 8 buildings with 6 m streets, and a lake.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      in.staticObstacles.push_back({{43.0f + i * 14, 2, 43.0f + j * 14}, {4, 2, 4}, 0});
  in.areas.push_back(NavAreaVolume::Box({{100, 0, 20}, {10, 3, 8}, 0}, 2));
  return in;
}

/// Where agent i of `count` starts: groups of 25 in 5 x 5 blocks, half starting west going east,
/// half the other way; and where it is sent.
struct Walker {
  Vec3 start, goal;
};
std::vector<Walker> Walkers(int count) {
  std::vector<Walker> walkers;
  const int groups = (count + 24) / 25;
  const int rows = (groups + 1) / 2;
  for (int i = 0; i < count; ++i) {
    int g = i / 25, k = i % 25;
    bool west = g % 2 == 0;
    int row = g / 2;
    float z = 5 + (120.0f * (row + 0.5f)) / rows;
    float x = west ? 4 + (k % 5) * 1.2f : 120 + (k % 5) * 1.2f;
    Vec3 start{x, 0, z + ((k / 5) - 2) * 1.2f * std::min(1.0f, 4.0f / rows)};
    walkers.push_back({start, {west ? 122.0f : 6.0f, 0, 130 - start.z}});
  }
  return walkers;
}

/// Share of sampled agents (every fifth) with a neighbour closer than 0.6 m: agents of radius 0.5
/// that close visibly overlap.
struct OverlapCount {
  int overlaps = 0, samples = 0;
  void Sample(const std::vector<Vec3>& at) {
    for (std::size_t a = 0; a < at.size(); a += 5) {
      ++samples;
      for (std::size_t b = 0; b < at.size(); ++b)
        if (a != b && DistanceXZ(at[a], at[b]) < 0.6f) {
          ++overlaps;
          break;
        }
    }
  }
  double Percent() const { return samples ? 100.0 * overlaps / samples : 0.0; }
};

struct CrowdFigures {
  double frame = 0, worst = 0, overlapping = 0;
};

constexpr int kFrames = 300;
constexpr float kDt = 1.0f / 30;

/// The game's crowd: NavMeshAgent components on a NavWorld, stepped by the scene.
CrowdFigures GameCrowd(int count, int quality) {
  Time::Reset();
  Scene scene("Bench");
  scene.MakeActive();
  auto& nav = scene.AddSystem(std::make_unique<NavWorld>(scene));
  NavBuildSettings settings;
  settings.avoidanceQuality = quality;
  nav.Build(Map(), settings);
  const std::vector<Walker> walkers = Walkers(count);
  std::vector<NavMeshAgent*> agents;
  for (const Walker& w : walkers) {
    GameObject& o = scene.CreateObject("Unit");
    o.transform().SetPosition(w.start);
    agents.push_back(&o.AddComponent<NavMeshAgent>());
  }
  scene.Tick(kDt);
  for (int i = 0; i < count; ++i) agents[i]->SetDestination(walkers[i].goal);
  CrowdFigures fig;
  OverlapCount overlaps;
  std::vector<Vec3> at(count);
  for (int f = 0; f < kFrames; ++f) {
    const double t0 = ThreadMs();
    scene.Tick(kDt);
    const double ms = ThreadMs() - t0;
    fig.frame += ms / kFrames;
    fig.worst = std::max(fig.worst, ms);
    if (f % 60 == 59) {
      for (int i = 0; i < count; ++i) at[i] = agents[i]->transform().position();
      overlaps.Sample(at);
    }
  }
  fig.overlapping = overlaps.Percent();
  return fig;
}

/// The same agents on a bare DetourCrowd over the same mesh, with the library's defaults: the
/// avoidance parameters dtCrowd::init sets, and the agent settings of Recast's own demo
/// (collision query range 12 radii, path optimisation range 30 radii, separation weight 2, every
/// steering flag). Only dtCrowd::update is timed; nothing else runs.
CrowdFigures RawCrowd(int count) {
  Time::Reset();
  Scene scene("Raw");
  auto& nav = scene.AddSystem(std::make_unique<NavWorld>(scene));
  NavBuildSettings settings;
  settings.buildFlyingMesh = false;
  NavLayer layer;
  CrowdFigures fig;
  if (!layer.Build(Map(), settings, nav.areas())) return fig;
  std::unique_ptr<dtCrowd, NavDtDeleter> crowd(dtAllocCrowd());
  if (!crowd || !crowd->init(settings.maxAgents, settings.maxAgentRadius, layer.mesh.get()))
    return fig;
  const NavMeshAgent defaults;  // the game agent's radius, height, speed and acceleration
  dtCrowdAgentParams p{};
  p.radius = defaults.radius;
  p.height = defaults.height;
  p.maxAcceleration = defaults.acceleration;
  p.maxSpeed = defaults.speed;
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  const std::vector<Walker> walkers = Walkers(count);
  const dtNavMeshQuery* query = crowd->getNavMeshQuery();
  const float* extents = crowd->getQueryHalfExtents();
  std::vector<int> ids;
  for (const Walker& w : walkers) {
    const int id = crowd->addAgent(&w.start.x, &p);
    if (id < 0) continue;
    dtPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(&w.goal.x, extents, crowd->getFilter(0), &ref, nearest);
    if (ref) crowd->requestMoveTarget(id, ref, nearest);
    ids.push_back(id);
  }
  OverlapCount overlaps;
  std::vector<Vec3> at(ids.size());
  for (int f = 0; f < kFrames; ++f) {
    const double t0 = ThreadMs();
    crowd->update(kDt, nullptr);
    const double ms = ThreadMs() - t0;
    fig.frame += ms / kFrames;
    fig.worst = std::max(fig.worst, ms);
    if (f % 60 == 59) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const float* pos = crowd->getAgent(ids[i])->npos;
        at[i] = {pos[0], pos[1], pos[2]};
      }
      overlaps.Sample(at);
    }
  }
  fig.overlapping = overlaps.Percent();
  if (static_cast<int>(ids.size()) != count)
    std::fprintf(stderr, "bench_nav: the bare crowd took %zu of %d agents\n", ids.size(), count);
  return fig;
}

void Crowd(int count, int quality, double targetMs) {
  const CrowdFigures game = GameCrowd(count, quality);
  const CrowdFigures raw = RawCrowd(count);
  const std::string name = fmt::format("crowd_{}", count);
  Print(name + "_frame", game.frame, "ms");
  if (targetMs > 0) Print(name + "_frame_target_max", targetMs, "ms");
  Print(name + "_raw_detour_frame", raw.frame, "ms");
  Print(name + "_worst_frame", game.worst, "ms");
  Print(name + "_raw_detour_worst_frame", raw.worst, "ms");
  Print(name + "_overlapping_agents", game.overlapping, "%", 1);
  Print(name + "_raw_detour_overlapping_agents", raw.overlapping, "%", 1);
}

}  // namespace

int main() {
  {
    Time::Reset();
    Scene scene("Build");
    scene.MakeActive();
    auto& nav = scene.AddSystem(std::make_unique<NavWorld>(scene));
    double t0 = ThreadMs();
    if (!nav.Build(Map())) return 1;
    Print("mesh_build_130x130_ground_and_flying", ThreadMs() - t0, "ms", 1);
    NavBuildSettings groundOnly;
    groundOnly.buildFlyingMesh = false;
    t0 = ThreadMs();
    nav.Build(Map(), groundOnly);
    Print("mesh_build_130x130_ground", ThreadMs() - t0, "ms", 1);

    // One 10 x 10 building dropped on open ground, then removed; average of 20 tries each.
    double carve = 0, uncarve = 0;
    for (int i = 0; i < 20; ++i) {
      GameObject& o = scene.CreateObject("Building");
      o.transform().SetPosition({20.0f + (i % 5) * 20, 2, 20.0f + (i / 5) * 25});
      auto& ob = o.AddComponent<NavMeshObstacle>();
      ob.size = {10, 4, 10};
      t0 = ThreadMs();
      nav.ApplyObstacleChanges();
      carve += ThreadMs() - t0;
      t0 = ThreadMs();
      scene.DestroyImmediate(o);
      nav.ApplyObstacleChanges();
      uncarve += ThreadMs() - t0;
    }
    Print("carve_one_building_10x10", carve / 20, "ms");
    Print("carve_one_building_10x10_target_max", 1, "ms");
    Print("uncarve_one_building_10x10", uncarve / 20, "ms");
  }
  int quality = 1;
  if (const char* q = std::getenv("NAV_AVOIDANCE")) quality = std::clamp(std::atoi(q), 0, 3);
  Print("crowd_avoidance_quality", quality, "preset", 0);
  Crowd(250, quality, 0);
  Crowd(1000, quality, 3);  // the frame budget for a thousand agents moving in groups
  Crowd(2000, quality, 0);
  return 0;
}
