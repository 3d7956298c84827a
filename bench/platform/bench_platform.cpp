// Benchmarks of the engine services: navigation build, carving and crowds; physics queries.
// Plain timing on one core; every scenario is fixed by a seed, so runs compare.
//
//   bench_platform [--quick] [--avoidance none|low|medium|good|high]
//                  [--only build|carve|crowd|physics] [--agents 250|1000|2000]
//
// --quick runs shorter scenarios (for a smoke test); the figures are then rougher.
// --avoidance sets the crowd agents' obstacle avoidance quality (default: the agents' default).
// --only runs one group of benchmarks.
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nav/nav_world.h"
#include "platform/physics/physics_world.h"
#include "platform/random.h"
#include "platform/terrain.h"

using namespace rts;

namespace {

// Thread CPU time: the machines these run on are shared, and time spent descheduled is not the
// work's. (Cache and frequency effects of neighbours still show.)
struct Clock {
  using time_point = double;  // milliseconds
  static time_point now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
  }
};

double Ms(Clock::time_point a, Clock::time_point b) { return b - a; }

void Print(const char* name, double value, const char* unit) {
  std::printf("%s: %.3f %s\n", name, value, unit);
  std::fflush(stdout);
}

bool g_quick = false;
int g_agents = 0;  // 0: every crowd size
ObstacleAvoidanceType g_avoidance = NavAgentConfig{}.avoidance;

/// A 130 × 130 m map: rolling ground, two hills, a plateau with cliffs.
HeightField MakeGround() {
  GameObject holder("Ground");
  Terrain t;
  t.size = {130, 130};
  t.resolution = 131;
  t.noiseAmplitude = 1.5f;
  t.hills.push_back({{30, 100}, 12, 4});
  t.hills.push_back({{100, 30}, 10, 3});
  t.plateaus.push_back({{65, 110}, {16, 10}, 5, 0.5f});
  holder.Attach(std::make_unique<Terrain>(t));
  return holder.GetComponent<Terrain>()->heightField();
}

/// Static map obstacles (rocks, trees) baked into the mesh.
void AddRocks(NavInputGeometry& g) {
  Random::InitState(7);
  for (int i = 0; i < 40; ++i) {
    NavVolume v;
    v.cylinder = i % 2 == 0;
    v.center = Vec3(Random::Range(10.f, 120.f), 0, Random::Range(10.f, 120.f));
    v.radius = Random::Range(0.5f, 1.5f);
    v.height = 3;
    v.halfExtents = Vec3(Random::Range(0.5f, 2.f), 2, Random::Range(0.5f, 2.f));
    v.yaw = Random::Range(0.f, 3.f);
    g.volumes.push_back(v);
  }
}

/// Buildings placed after the build, in the middle band the crowds cross.
void PlaceBuildings(NavWorld& w) {
  Random::InitState(11);
  for (int i = 0; i < 12; ++i) {
    Vec3 c(Random::Range(45.f, 85.f), 0, 10.f + i * 9.5f + Random::Range(-1.f, 1.f));
    w.AddBoxObstacle(c, Vec3(Random::Range(2.f, 4.f), 3, Random::Range(2.f, 3.5f)),
                     Random::Range(0.f, 1.5f));
  }
  w.UpdateObstacles();
}

void BenchBuild(const HeightField& ground) {
  NavInputGeometry g;
  g.AddHeightField(ground, Vec3(0));
  AddRocks(g);
  const int reps = g_quick ? 1 : 5;
  double best = 1e30;
  for (int i = 0; i < reps; ++i) {
    NavWorld w;
    auto t0 = Clock::now();
    w.Build(g, NavBuildSettings{});
    best = std::min(best, Ms(t0, Clock::now()));
  }
  Print("nav_build_130x130", best, "ms");
}

void BenchCarve(const HeightField& ground) {
  NavInputGeometry g;
  g.AddHeightField(ground, Vec3(0));
  AddRocks(g);
  NavWorld w;
  w.Build(g, NavBuildSettings{});
  const int n = g_quick ? 20 : 200;
  double carve = 0, uncarve = 0, worst = 0;
  Random::InitState(3);
  for (int i = 0; i < n; ++i) {
    // A building of the game's usual size: 10 × 8 m, turned.
    Vec3 c(Random::Range(15.f, 115.f), 0, Random::Range(15.f, 115.f));
    auto t0 = Clock::now();
    int id = w.AddBoxObstacle(c, Vec3(5, 3, 4), Random::Range(0.f, 3.f));
    w.UpdateObstacles();
    auto t1 = Clock::now();
    w.RemoveObstacle(id);
    w.UpdateObstacles();
    auto t2 = Clock::now();
    carve += Ms(t0, t1);
    uncarve += Ms(t1, t2);
    worst = std::max(worst, Ms(t0, t1));
  }
  Print("nav_carve_one_obstacle", carve / n, "ms");
  Print("nav_carve_one_obstacle_max", worst, "ms");
  Print("nav_uncarve_one_obstacle", uncarve / n, "ms");
}

void BenchCrowd(const HeightField& ground, int agents) {
  NavInputGeometry g;
  g.AddHeightField(ground, Vec3(0));
  AddRocks(g);
  NavBuildSettings s;
  s.maxAgents = agents;
  NavWorld w;
  w.Build(g, s);
  PlaceBuildings(w);

  // Groups of 20 in 4 × 5 blocks with 1.6 m spacing, in five columns of blocks on each side of
  // the map; each group crosses to the mirrored block on the other side, so the groups meet
  // among the buildings in the middle.
  NavAgentConfig cfg;
  cfg.radius = 0.5f;
  cfg.speed = 5;
  cfg.acceleration = 20;
  cfg.avoidance = g_avoidance;
  const int perGroup = 20;
  const int groups = (agents + perGroup - 1) / perGroup;
  const int perSide = (groups + 1) / 2;
  const int columns = 5;
  const int rows = (perSide + columns - 1) / columns;
  const float rowStep = 120.f / rows;
  std::vector<int> ids;
  std::vector<Vec3> targets;
  for (int i = 0; i < agents; ++i) {
    int group = i / perGroup, k = i % perGroup;
    bool west = group % 2 == 0;
    int slot = group / 2, col = slot % columns, row = slot / columns;
    Vec3 offset((k % 4) * 1.6f - 2.4f, 0, (k / 4) * 1.6f - 3.2f);
    float z = 5.f + rowStep * (row + 0.5f);
    Vec3 start(west ? 8.f + col * 8.f : 122.f - col * 8.f, 0, z);
    Vec3 goal(west ? 122.f - col * 8.f : 8.f + col * 8.f, 0, 130.f - z);
    ids.push_back(w.AddAgent(start + offset, cfg));
    targets.push_back(goal + offset);
  }
  auto t0 = Clock::now();
  for (int i = 0; i < agents; ++i) w.SetDestination(ids[i], targets[i]);
  double plan = Ms(t0, Clock::now());

  const int frames = g_quick ? 60 : 450;
  std::vector<double> times;
  // Visible overlap, sampled every 15 frames outside the timing: pairs closer than 80% of the
  // sum of their radii, and the deepest overlap as a share of that sum.
  double overlapPairs = 0, worstOverlap = 0;
  int samples = 0;
  std::vector<Vec3> pos(agents);
  for (int f = 0; f < frames; ++f) {
    auto a = Clock::now();
    w.Update(1.0f / 30.0f);
    times.push_back(Ms(a, Clock::now()));
    if (f % 15 != 14) continue;
    ++samples;
    for (int i = 0; i < agents; ++i) pos[i] = w.position(ids[i]);
    const float sum = 2 * cfg.radius;
    for (int i = 0; i < agents; ++i)
      for (int j = i + 1; j < agents; ++j) {
        float d = DistanceXZ(pos[i], pos[j]);
        if (d >= sum) continue;
        double depth = (sum - d) / sum;
        worstOverlap = std::max(worstOverlap, depth);
        if (depth > 0.2) overlapPairs += 1;
      }
  }
  overlapPairs /= std::max(samples, 1);
  double mean = 0;
  for (double t : times) mean += t;
  mean /= times.size();
  std::sort(times.begin(), times.end());
  double p95 = times[static_cast<std::size_t>(times.size() * 0.95)];
  double median = times[times.size() / 2];
  int moving = 0;
  for (int id : ids)
    if (w.hasPath(id) && !w.arrived(id)) ++moving;

  std::string base = "crowd_" + std::to_string(agents);
  Print((base + "_frame").c_str(), mean, "ms");
  Print((base + "_frame_median").c_str(), median, "ms");
  Print((base + "_frame_p95").c_str(), p95, "ms");
  Print((base + "_plan_all_paths").c_str(), plan, "ms");
  Print((base + "_still_moving_at_end").c_str(), moving, "agents");
  Print((base + "_overlapping_pairs").c_str(), overlapPairs, "pairs");
  Print((base + "_deepest_overlap").c_str(), worstOverlap * 100, "percent");
}

void BenchPhysics(const HeightField& ground) {
  PhysicsWorld w;
  BodyDesc t;
  t.shape.kind = ShapeKind::HeightField;
  t.shape.samplesX = ground.samplesX;
  t.shape.samplesZ = ground.samplesZ;
  t.shape.cellSize = ground.cellSize;
  t.shape.heights = ground.heights;
  t.layer = 8;
  w.Add(t);
  // 2,000 colliders: units (capsules and their selection spheres) and buildings (boxes).
  Random::InitState(5);
  std::vector<std::pair<BodyId, BodyDesc>> movers;
  for (int i = 0; i < 2000; ++i) {
    BodyDesc b;
    Vec3 p(Random::Range(2.f, 128.f), 0, Random::Range(2.f, 128.f));
    p.y = ground.Sample(p.x, p.z);
    int kind = i % 10;
    if (kind < 5) {
      b.shape.kind = ShapeKind::Capsule;
      b.shape.radius = 0.5f;
      b.shape.height = 2;
      b.position = p + Vec3(0, 1, 0);
      b.layer = 9;
      b.rigidbody = i + 1;
    } else if (kind < 9) {
      b.shape.kind = ShapeKind::Sphere;
      b.shape.radius = 0.8f;
      b.position = p + Vec3(0, 1, 0);
      b.trigger = true;
      b.layer = 0;
      b.rigidbody = i + 1;
    } else {
      b.shape.kind = ShapeKind::Box;
      b.shape.size = Vec3(Random::Range(4.f, 10.f), 4, Random::Range(4.f, 10.f));
      b.position = p + Vec3(0, 2, 0);
      b.rotation = EulerDegrees({0, Random::Range(0.f, 90.f), 0});
      b.layer = 10;
    }
    BodyId id = w.Add(b);
    if (b.rigidbody) movers.emplace_back(id, b);
  }
  const int n = 10000;
  std::vector<Vec3> centres;
  std::vector<Vec3> origins, dirs;
  for (int i = 0; i < n; ++i) {
    Vec3 c(Random::Range(2.f, 128.f), 0, Random::Range(2.f, 128.f));
    c.y = ground.Sample(c.x, c.z) + 1;
    centres.push_back(c);
    // Click rays: from a camera 30 m up and behind, at about 45 degrees, onto the map.
    Vec3 o = c + Vec3(-20, 30, -20);
    origins.push_back(o);
    dirs.push_back(glm::normalize(c - o));
  }
  const LayerMask units = LayerMask::Of(9) | LayerMask::Of(10) | LayerMask::Of(0);
  std::vector<BodyId> found;
  std::size_t total = 0;
  const int reps = g_quick ? 1 : 5;
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    total = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      found.clear();
      w.OverlapSphere(centres[i], 1.f, units, QueryTriggerInteraction::Collide, found);
      total += found.size();
    }
    best = std::min(best, Ms(t0, Clock::now()));
  }
  Print("physics_overlap_sphere_r1_among_2000", best * 1000.0 / n, "us");
  Print("physics_overlap_sphere_r1_hits_per_query", static_cast<double>(total) / n, "colliders");

  int hits = 0;
  best = 1e30;
  for (int r = 0; r < reps; ++r) {
    hits = 0;
    auto t0 = Clock::now();
    PhysicsHit h;
    for (int i = 0; i < n; ++i)
      hits += w.Raycast(origins[i], dirs[i], PhysicsWorld::kMaxRayDistance, LayerMask::All(),
                        QueryTriggerInteraction::Collide, &h);
    best = std::min(best, Ms(t0, Clock::now()));
  }
  Print("physics_raycast_among_2000_and_terrain", best * 1000.0 / n, "us");
  Print("physics_raycast_hit_share", static_cast<double>(hits) / n, "fraction");

  best = 1e30;
  std::vector<PhysicsHit> all;
  for (int r = 0; r < reps; ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      all.clear();
      w.RaycastAll(origins[i], dirs[i], PhysicsWorld::kMaxRayDistance, LayerMask::All(),
                   QueryTriggerInteraction::Collide, all);
    }
    best = std::min(best, Ms(t0, Clock::now()));
  }
  Print("physics_raycast_all_among_2000_and_terrain", best * 1000.0 / n, "us");

  // A fixed step with every unit walking (1,800 bodies moved, each 0.1 m) and their trigger
  // contacts found again.
  std::vector<ContactEvent> events;
  w.UpdateContacts(events);
  const int steps = g_quick ? 5 : 50;
  double moved = 0;
  for (int i = 0; i < steps; ++i) {
    auto t0 = Clock::now();
    float dx = (i % 2 ? -0.1f : 0.1f);
    for (auto& [id, d] : movers) {
      d.position.x += dx;
      d.position.y = ground.Sample(d.position.x, d.position.z) + 1;
      w.SetPose(id, d.position, d.rotation, d.scale);
    }
    events.clear();
    w.UpdateContacts(events);
    moved += Ms(t0, Clock::now());
  }
  Print("physics_contacts_step_1800_moving_of_2000", moved / steps, "ms");
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) g_quick = true;
    if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    if (!std::strcmp(argv[i], "--agents") && i + 1 < argc) g_agents = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--avoidance") && i + 1 < argc) {
      std::string q = argv[++i];
      g_avoidance = q == "none"     ? ObstacleAvoidanceType::NoObstacleAvoidance
                    : q == "low"    ? ObstacleAvoidanceType::LowQualityObstacleAvoidance
                    : q == "good"   ? ObstacleAvoidanceType::GoodQualityObstacleAvoidance
                    : q == "high"   ? ObstacleAvoidanceType::HighQualityObstacleAvoidance
                    : q == "medium" ? ObstacleAvoidanceType::MedQualityObstacleAvoidance
                                    : g_avoidance;
    }
  }
  HeightField ground = MakeGround();
  auto want = [&only](const char* what) { return only.empty() || only == what; };
  if (want("build")) BenchBuild(ground);
  if (want("carve")) BenchCarve(ground);
  if (want("crowd"))
    for (int n : {250, 1000, 2000})
      if (g_agents == 0 || g_agents == n) BenchCrowd(ground, n);
  if (want("physics")) BenchPhysics(ground);
  return 0;
}
