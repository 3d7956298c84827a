// The economy's cost on one core, on green_valley: 100 collectors and 10 builders per faction
// (400 and 40) gathering from their own groves and carrying to their storehouses, or building.
// The average frame of the whole game is printed beside the crowd's own step over the same
// frames, so what the economy adds to moving the same agents can be judged. Prints
// "name: value unit", one a line, in this thread's CPU time.
#include <fmt/core.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../bench_clock.h"
#include "economy/builder.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "game/content_check.h"
#include "game/match_report.h"
#include "game/scene_setup.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/statics.h"

using namespace rts;
using rts::bench::ThreadMs;

namespace {

/// Times the systems' update between two markers: the crowd is the one system in between.
struct Stopwatch {
  double started = 0;
  double total = 0;
  bool on = false;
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
  void Update(float) override {
    if (w_.on) w_.total += ThreadMs() - w_.started;
  }

 private:
  Stopwatch& w_;
};

constexpr int kCollectorsPerFaction = 100;
constexpr int kBuildersPerFaction = 10;

}  // namespace

int main() {
  LogCapture quiet;
  auto content = LoadGameContent(RTS_SOURCE_DIR "/content");
  if (!content->errors().empty()) {
    std::fprintf(stderr, "bench_economy: the content has errors\n");
    return 1;
  }
  // Groves anyone may gather from, and houses that take long enough to keep builders busy.
  GameObject& treeTemplate = *content->FindTemplate("tree");
  treeTemplate.GetComponent<Resource>()->canCollectOutsideBorder = true;
  treeTemplate.GetComponent<Resource>()->amount = 100000;
  GameObject& houseTemplate = *content->FindTemplate("house");
  houseTemplate.GetComponent<BuildingHealth>()->maxHealth = 100000;

  MatchStatics::ResetAll();
  Random::InitState(1);
  auto scene = std::make_unique<Scene>("Bench");
  scene->MakeActive();
  Stopwatch watch;
  AddEngineSystems(*scene);
  scene->AddSystem(std::make_unique<StopwatchStart>(watch));
  content->Populate(*scene, "green_valley");
  BuildSceneNavigation(*scene);
  scene->AddSystem(std::make_unique<StopwatchStop>(watch));
  scene->Tick(1.f / 30);

  GameManager& gm = *GameManager::Instance;
  const Unit* worker = content->FindTemplate("worker")->GetComponent<Unit>();
  const Building* store = content->FindTemplate("storehouse")->GetComponent<Building>();
  const Building* house = houseTemplate.GetComponent<Building>();
  std::vector<std::pair<Unit*, Resource*>> collectors;
  std::vector<std::pair<Unit*, Building*>> builders;
  for (int f = 0; f < static_cast<int>(gm.Factions.size()); ++f) {
    const Vec3 cap = gm.Factions[f].CapitalPos;
    const float sx = cap.x < 65 ? 1.f : -1.f, sz = cap.z < 65 ? 1.f : -1.f;
    auto at = [&](float dx, float dz) { return Vec3(cap.x + sx * dx, 0, cap.z + sz * dz); };
    // A storehouse on each side of the grove: a hundred workers at one door jam it.
    for (Vec3 d : {Vec3(32, 0, -2), Vec3(32, 0, 40), Vec3(12, 0, 20), Vec3(52, 0, 20)})
      BuildingManager::CreatePlacedInstance(store, at(d.x, d.z), f, true);
    std::vector<Resource*> trees;
    for (int i = 0; i < 25; ++i)
      trees.push_back(ResourceManager::CreateResource(treeTemplate.GetComponent<Resource>(),
                                                      at(20 + 6.f * (i % 5), 8 + 6.f * (i / 5))));
    std::vector<Building*> houses;
    for (int i = 0; i < kBuildersPerFaction / 2; ++i)
      houses.push_back(BuildingManager::CreatePlacedInstance(house, at(4 + 7.f * i, 26), f, false));
    for (int i = 0; i < kCollectorsPerFaction + kBuildersPerFaction; ++i) {
      Unit* u = UnitManager::Instance->CreateUnit(worker, at(8 + 1.5f * (i % 10), 8 + 1.5f * (i / 10)),
                                                  f, nullptr, false);
      if (i < kCollectorsPerFaction)
        collectors.emplace_back(u, trees[i % trees.size()]);
      else
        builders.emplace_back(u, houses[(i - kCollectorsPerFaction) / 2]);
    }
  }
  scene->Tick(1.f / 30);
  for (auto& [u, tree] : collectors) {
    u->CollectorComp->autoBehavior.Toggle(false);
    u->CollectorComp->SetTarget(tree, InputMode::collect);
  }
  for (auto& [u, b] : builders) u->BuilderComp->SetTarget(b, InputMode::builder);

  for (int f = 0; f < 10 * 30; ++f) scene->Tick(1.f / 30);  // everybody on their way and at work
  int woodBefore = 0;
  for (std::size_t f = 0; f < gm.Factions.size(); ++f)
    woodBefore += ResourceManager::instance->GetResourceAmount(static_cast<int>(f), "wood");
  const int frames = 30 * 30;
  watch.on = true;
  const double t0 = ThreadMs();
  for (int f = 0; f < frames; ++f) scene->Tick(1.f / 30);
  const double t1 = ThreadMs();
  watch.on = false;

  int collecting = 0, building = 0, wood = -woodBefore;
  for (auto& [u, tree] : collectors) collecting += u->CollectorComp->IsActive();
  for (auto& [u, b] : builders) building += u->BuilderComp->IsInProgress();
  for (std::size_t f = 0; f < gm.Factions.size(); ++f)
    wood += ResourceManager::instance->GetResourceAmount(static_cast<int>(f), "wood");
  const int agents = static_cast<int>(collectors.size() + builders.size());

  fmt::print("economy_frame_{}_workers: {:.3f} ms\n", agents, (t1 - t0) / frames);
  fmt::print("economy_crowd_step_{}_workers: {:.3f} ms\n", agents, watch.total / frames);
  fmt::print("economy_collectors_at_work: {} of {} units\n", collecting, collectors.size());
  fmt::print("economy_builders_building: {} of {} units\n", building, builders.size());
  fmt::print("economy_wood_delivered_30s: {} units\n", wood);
  scene.reset();
  MatchStatics::ResetAll();
  return 0;
}
