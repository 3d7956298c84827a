// Benchmarks of the physics queries and trigger contacts among 2,000 colliders on a 130 × 130 m
// map. Plain timing on one core (thread CPU time); the scene is fixed by a seed, so runs compare.
// Prints "name: value unit", one a line; a figure with a target is followed by
// `<name>_target_max`, which it must stay under.
//
//   bench_physics [--quick]
//
// --quick runs fewer repetitions (a smoke test); the figures are then rougher.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../bench_clock.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/terrain.h"

using namespace rts;

namespace {

struct Clock {
  using time_point = double;  // milliseconds of this thread's CPU time
  static time_point now() { return rts::bench::ThreadMs(); }
};

double Ms(Clock::time_point a, Clock::time_point b) { return b - a; }

/// A sphere overlap among 2,000 colliders must stay under this.
constexpr double kOverlapTargetUs = 2;

void Print(const char* name, double value, const char* unit) {
  std::printf("%s: %.3f %s\n", name, value, unit);
  std::fflush(stdout);
}

bool g_quick = false;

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
  Print("physics_overlap_sphere_r1_among_2000_target_max", kOverlapTargetUs, "us");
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

/// The same queries through the scene: 2,000 collider components, Physics's static front.
void BenchScene(const HeightField& ground) {
  Scene scene("Bench");
  scene.MakeActive();
  Random::InitState(5);
  for (int i = 0; i < 2000; ++i) {
    GameObject& o = scene.CreateObject("Body");
    Vec3 p(Random::Range(2.f, 128.f), 0, Random::Range(2.f, 128.f));
    p.y = ground.Sample(p.x, p.z) + 1;
    o.transform().SetPosition(p);
    if (i % 10 < 5) {
      o.SetLayer(Layers::kUnit);
      o.AddComponent<CapsuleCollider>();
      o.AddComponent<Rigidbody>();
    } else if (i % 10 < 9) {
      o.AddComponent<SphereCollider>().SetRadius(0.8f);
      o.GetComponent<SphereCollider>()->SetTrigger(true);
      o.AddComponent<Rigidbody>();
    } else {
      o.SetLayer(Layers::kBuilding);
      o.AddComponent<BoxCollider>().SetSize({6, 4, 6});
    }
  }
  const int n = 10000;
  std::vector<Vec3> centres;
  for (int i = 0; i < n; ++i) {
    Vec3 c(Random::Range(2.f, 128.f), 0, Random::Range(2.f, 128.f));
    c.y = ground.Sample(c.x, c.z) + 1;
    centres.push_back(c);
  }
  PhysicsSystem& physics = PhysicsSystem::Of(scene);
  physics.SyncTransforms();
  std::vector<Collider*> found;
  const LayerMask mask = LayerMask::Of(Layers::kUnit) | LayerMask::Of(Layers::kBuilding) |
                         LayerMask::Of(Layers::kDefault);
  double best = 1e30;
  for (int r = 0; r < (g_quick ? 1 : 5); ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) physics.OverlapSphereNonAlloc(centres[i], 1.f, found, mask);
    best = std::min(best, Ms(t0, Clock::now()));
  }
  Print("physics_scene_overlap_sphere_r1_among_2000", best * 1000.0 / n, "us");
  Print("physics_scene_overlap_sphere_r1_among_2000_target_max", kOverlapTargetUs, "us");
  best = 1e30;
  for (int r = 0; r < (g_quick ? 1 : 5); ++r) {
    auto t0 = Clock::now();
    RaycastHit hit;
    for (int i = 0; i < n; ++i)
      Physics::Raycast(centres[i] + Vec3(-20, 30, -20), Vec3(20, -30, 20), hit);
    best = std::min(best, Ms(t0, Clock::now()));
  }
  Print("physics_scene_raycast_among_2000", best * 1000.0 / n, "us");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--quick")) g_quick = true;
  HeightField ground = MakeGround();
  BenchPhysics(ground);
  BenchScene(ground);
  return 0;
}
