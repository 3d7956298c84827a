// Two armies of the shipped soldiers and archers (half and half, soldiers in front) fighting on
// open ground until one is gone, at 125, 250, 500 and 1000 a side, on one core. For each size:
// the mean and 99th-percentile frame, the crowd's own step over the same frames and what the
// rest of the game adds to it; then the cost exponent from 250 to 2000 units. Prints
// "name: value unit", one a line, each beside its target, in this thread's CPU time.
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "../bench_clock.h"
#include "combat/unit_attack.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "game/content_check.h"
#include "game/match_report.h"
#include "orders/movement_manager.h"
#include "game/scene_setup.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/statics.h"
#include "platform/terrain.h"

using namespace rts;
using rts::bench::ThreadMs;

namespace {

/// Times the systems' update between two markers: the crowd is the one system in between.
struct Stopwatch {
  double started = 0;
  double frame = 0;  ///< the crowd's time in the current frame
};
class StopwatchStart : public SceneSystem {
 public:
  explicit StopwatchStart(Stopwatch& w) : w_(w) {}
  void Update(float) override { w_.started = ThreadMs(); }

 private:
  Stopwatch& w_;
};
class StopwatchStop : public SceneSystem {
 public:
  explicit StopwatchStop(Stopwatch& w) : w_(w) {}
  void Update(float) override { w_.frame += ThreadMs() - w_.started; }

 private:
  Stopwatch& w_;
};

constexpr float kFieldSize = 360;     ///< metres of open ground
constexpr float kSpacing = 1.6f;      ///< metres between units in a rank
constexpr float kGap = 12;            ///< metres between the two fronts
constexpr int kMaxSeconds = 150;      ///< a fight not over by then is reported as such

struct Result {
  double meanMs = 0, p99Ms = 0, crowdMs = 0;
  float seconds = 0;
  int left[2] = {0, 0};
};

Result Battle(const Content& content, int perSide) {
  MatchStatics::ResetAll();
  Random::InitState(1);
  auto scene = std::make_unique<Scene>("Bench");
  scene->MakeActive();
  Stopwatch watch;
  AddEngineSystems(*scene);
  scene->AddSystem(std::make_unique<StopwatchStart>(watch));
  content.Populate(*scene, "proving_ground");
  // Open ground far larger than the map's own, with the map's services and capitals.
  GameObject* ground = scene->Find("Ground");
  Terrain& terrain = *ground->GetComponent<Terrain>();
  ground->transform().SetPosition(Vec3(-kFieldSize / 2, 0, -kFieldSize / 2));
  terrain.size = Vec2(kFieldSize, kFieldSize);
  terrain.resolution = 61;
  terrain.Rebuild();
  if (auto* collider = ground->GetComponent<TerrainCollider>()) collider->Refresh();
  BuildSceneNavigation(*scene);
  scene->AddSystem(std::make_unique<StopwatchStop>(watch));
  scene->Tick(1.f / 30);

  GameManager& gm = *GameManager::Instance;
  for (int f = 0; f < 2; ++f) {
    gm.Factions[f].maxPopulation = 100000;
    for (const Ref<Unit>& u : std::vector<Ref<Unit>>(gm.Factions[f].FactionMgr->Units))
      if (u) u->HealthComp->DestroyFactionEntity(false);
  }
  scene->Tick(1.f / 30);
  const Unit* soldier = content.FindTemplate("soldier")->GetComponent<Unit>();
  const Unit* archer = content.FindTemplate("archer")->GetComponent<Unit>();
  const int width = std::max(10, static_cast<int>(std::sqrt(perSide * 2.0)));
  std::vector<Ref<Unit>> armies[2];
  for (int side = 0; side < 2; ++side) {
    const float dir = side == 0 ? -1.f : 1.f;
    for (int i = 0; i < perSide; ++i) {
      const int rank = i / width, file = i % width;
      // Soldiers fill the front ranks, archers the ranks behind them.
      const Unit* kind = i < perSide / 2 ? soldier : archer;
      const Vec3 at((file - width / 2.f) * kSpacing, 0, dir * (kGap / 2 + rank * kSpacing));
      armies[side].push_back(UnitManager::Instance->CreateUnit(kind, at, side, nullptr, false));
    }
  }
  // Each army marches on the other's centre; the attacks take over once enemies are in range.
  scene->Tick(1.f / 30);
  for (int side = 0; side < 2; ++side)
    for (const Ref<Unit>& u : armies[side])
      if (u && u->MovementComp)
        if (MovementManager* mvt = MovementManager::Instance.get())
          mvt->Move(*u, Vec3(u->transform().position().x, 0, side == 0 ? kGap : -kGap), 0,
                    nullptr, InputMode::movement);

  Result r;
  std::vector<double> frames;
  double crowd = 0;
  auto standing = [&](int side) {
    int n = 0;
    for (const Ref<Unit>& u : armies[side])
      if (u && !u->HealthComp->IsDead()) ++n;
    return n;
  };
  for (int frame = 0; frame < kMaxSeconds * 30; ++frame) {
    watch.frame = 0;
    const double t0 = ThreadMs();
    scene->Tick(1.f / 30);
    frames.push_back(ThreadMs() - t0);
    crowd += watch.frame;
    r.left[0] = standing(0);
    r.left[1] = standing(1);
    r.seconds = (frame + 1) / 30.f;
    if (r.left[0] == 0 || r.left[1] == 0) break;
  }
  r.meanMs = std::accumulate(frames.begin(), frames.end(), 0.0) / frames.size();
  r.crowdMs = crowd / frames.size();
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  r.p99Ms = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * 0.99))];
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  LogCapture quiet;
  auto content = LoadGameContent(RTS_SOURCE_DIR "/content");
  if (!content->errors().empty()) {
    std::fprintf(stderr, "bench_battle: the content has errors\n");
    return 1;
  }
  double mean250 = 0, mean2000 = 0;
  // One size alone (a number of units a side) for profiling; all four otherwise.
  std::vector<int> sizes = {125, 250, 500, 1000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  for (int perSide : sizes) {
    const Result r = Battle(*content, perSide);
    const int units = 2 * perSide;
    fmt::print("battle_{}_units_frame_mean: {:.3f} ms\n", units, r.meanMs);
    fmt::print("battle_{}_units_frame_p99: {:.3f} ms\n", units, r.p99Ms);
    fmt::print("battle_{}_units_crowd_step: {:.3f} ms\n", units, r.crowdMs);
    fmt::print("battle_{}_units_logic_outside_crowd: {:.3f} ms (target: at most the crowd step)\n",
               units, r.meanMs - r.crowdMs);
    fmt::print("battle_{}_units_fight_length: {:.1f} s (cap {} s)\n", units, r.seconds,
               kMaxSeconds);
    fmt::print("battle_{}_units_left: {} and {} units\n", units, r.left[0], r.left[1]);
    if (perSide == 1000) fmt::print("battle_2000_units_frame_target: 2.000 ms\n");
    if (units == 250) mean250 = r.meanMs;
    if (units == 2000) mean2000 = r.meanMs;
  }
  if (sizes.size() > 1)
    fmt::print("battle_cost_exponent_250_to_2000: {:.2f} (target: at most 1.20)\n",
             std::log(mean2000 / mean250) / std::log(8.0));
  return 0;
}
