// Navigation figures on one core: mesh build, carving one building, and crowds of 250, 1000 and
// 2000 agents crossing a 130 x 130 map in groups. Prints "name: value unit", one a line.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/nav_world.h"
#include "platform/scene.h"
#include "platform/time.h"

using namespace rts;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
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

void Crowd(int count, int quality, const char* label) {
  Time::Reset();
  Scene scene("Bench");
  scene.MakeActive();
  auto& nav = scene.AddSystem(std::make_unique<NavWorld>(scene));
  NavBuildSettings settings;
  settings.avoidanceQuality = quality;
  nav.Build(Map(), settings);
  // Groups of 25 in 5 x 5 blocks, half starting west going east, half the other way.
  std::vector<NavMeshAgent*> agents;
  int groups = (count + 24) / 25;
  for (int i = 0; i < count; ++i) {
    int g = i / 25, k = i % 25;
    bool west = g % 2 == 0;
    int row = g / 2;
    int rows = (groups + 1) / 2;
    float z = 5 + (120.0f * (row + 0.5f)) / rows;
    float x = west ? 4 + (k % 5) * 1.2f : 120 + (k % 5) * 1.2f;
    GameObject& o = scene.CreateObject("Unit");
    o.transform().SetPosition({x, 0, z + ((k / 5) - 2) * 1.2f * std::min(1.0f, 4.0f / rows)});
    agents.push_back(&o.AddComponent<NavMeshAgent>());
  }
  scene.Tick(1.0f / 30);
  for (int i = 0; i < count; ++i) {
    int g = i / 25;
    Vec3 p = agents[i]->transform().position();
    agents[i]->SetDestination({g % 2 == 0 ? 122 : 6, 0, 130 - p.z});
  }
  const int frames = 300;
  double total = 0, worst = 0;
  int overlaps = 0, samples = 0;
  for (int f = 0; f < frames; ++f) {
    auto t0 = Clock::now();
    scene.Tick(1.0f / 30);
    double ms = Ms(t0, Clock::now());
    total += ms;
    worst = std::max(worst, ms);
    if (f % 60 == 59) {
      // Agents (radius 0.5) with a neighbour closer than 0.6 m count as visibly overlapping.
      for (std::size_t a = 0; a < agents.size(); a += 5) {
        ++samples;
        for (std::size_t b = 0; b < agents.size(); ++b)
          if (a != b && DistanceXZ(agents[a]->transform().position(),
                                   agents[b]->transform().position()) < 0.6f) {
            ++overlaps;
            break;
          }
      }
    }
  }
  fmt::print("crowd_{}_{}_frame: {:.3f} ms\n", count, label, total / frames);
  fmt::print("crowd_{}_{}_worst_frame: {:.3f} ms\n", count, label, worst);
  fmt::print("crowd_{}_{}_overlapping_agents: {:.1f} %\n", count, label,
             samples ? 100.0 * overlaps / samples : 0.0);
}

}  // namespace

int main() {
  {
    Time::Reset();
    Scene scene("Build");
    scene.MakeActive();
    auto& nav = scene.AddSystem(std::make_unique<NavWorld>(scene));
    auto t0 = Clock::now();
    bool ok = nav.Build(Map());
    auto t1 = Clock::now();
    if (!ok) return 1;
    fmt::print("mesh_build_130x130_ground_and_flying: {:.1f} ms\n", Ms(t0, t1));
    NavBuildSettings groundOnly;
    groundOnly.buildFlyingMesh = false;
    t0 = Clock::now();
    nav.Build(Map(), groundOnly);
    t1 = Clock::now();
    fmt::print("mesh_build_130x130_ground: {:.1f} ms\n", Ms(t0, t1));

    // One 10 x 10 building dropped on open ground, then removed; average of 20 tries each.
    double carve = 0, uncarve = 0;
    for (int i = 0; i < 20; ++i) {
      GameObject& o = scene.CreateObject("Building");
      o.transform().SetPosition({20.0f + (i % 5) * 20, 2, 20.0f + (i / 5) * 25});
      auto& ob = o.AddComponent<NavMeshObstacle>();
      ob.size = {10, 4, 10};
      t0 = Clock::now();
      nav.ApplyObstacleChanges();
      t1 = Clock::now();
      carve += Ms(t0, t1);
      t0 = Clock::now();
      scene.DestroyImmediate(o);
      nav.ApplyObstacleChanges();
      t1 = Clock::now();
      uncarve += Ms(t0, t1);
    }
    fmt::print("carve_one_building_10x10: {:.3f} ms\n", carve / 20);
    fmt::print("uncarve_one_building_10x10: {:.3f} ms\n", uncarve / 20);
  }
  int quality = 1;
  if (const char* q = std::getenv("NAV_AVOIDANCE")) quality = std::atoi(q);
  fmt::print("avoidance_quality: {} (0 none, 1 low, 2 medium, 3 high)\n", quality);
  Crowd(250, quality, "q");
  Crowd(1000, quality, "q");
  Crowd(2000, quality, "q");
  return 0;
}
