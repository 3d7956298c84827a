// Group movement figures on one core, on the proving-ground map: one order of N units to a point
// (ring search, spot assignment and path requests), and the average frame while they walk there
// and settle. Prints "name: value unit", one a line, in this thread's CPU time.
#include <fmt/core.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../bench_clock.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "entities/unit_movement.h"
#include "game/content_check.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/nav/nav_world.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/statics.h"
#include "platform/terrain.h"
#include "platform/time.h"

using namespace rts;
using rts::bench::ThreadMs;

namespace {

/// The proving ground as a fresh active scene, its mesh built with the extra obstacles given.
std::unique_ptr<Scene> BenchScene(const Content& content, std::vector<NavBox> obstacles = {}) {
  MatchStatics::ResetAll();
  Random::InitState(1);
  auto scene = std::make_unique<Scene>("Bench");
  scene->MakeActive();
  content.Populate(*scene, "proving_ground");
  const Terrain* terrain = scene->FindObjectOfType<Terrain>();
  NavWorld& nav = scene->AddSystem(std::make_unique<NavWorld>(*scene));
  NavBuildInput in;
  in.minXZ = {terrain->origin().x, terrain->origin().z};
  in.maxXZ = in.minXZ + terrain->size;
  in.height = [terrain](float x, float z) { return terrain->SampleHeight({x, 0, z}); };
  in.staticObstacles = std::move(obstacles);
  nav.Build(in);
  return scene;
}

void GroupMove(const Content& content, int count) {
  auto scene = BenchScene(content);
  const Unit* worker = content.FindTemplate("worker")->GetComponent<Unit>();
  const Unit* soldier = content.FindTemplate("soldier")->GetComponent<Unit>();
  for (int i = 0; i < count - 20; ++i)
    UnitManager::Instance->CreateUnit(i % 2 ? soldier : worker,
                                      {-40.f + (i % 20) * 2.f, 0, -10.f + (i / 20) * 2.f}, 0,
                                      nullptr, false);
  scene->Tick(1.f / 30);
  const std::vector<Ref<Unit>> units = GameManager::Instance->Factions[0].FactionMgr->Units;

  const double t0 = ThreadMs();
  MovementManager::Instance->Move(units, {10, 0, 15}, 0, nullptr, InputMode::movement);
  const double t1 = ThreadMs();
  const int frames = 30 * 30;
  for (int f = 0; f < frames; ++f) scene->Tick(1.f / 30);
  const double t2 = ThreadMs();
  int moving = 0;
  for (const Ref<Unit>& u : units) moving += u && u->MovementComp && u->MovementComp->IsMoving();

  fmt::print("group_move_order_{}: {:.3f} ms\n", units.size(), t1 - t0);
  fmt::print("group_move_frame_{}: {:.3f} ms\n", units.size(), (t2 - t1) / frames);
  fmt::print("group_move_still_moving_after_30s_{}: {} units\n", units.size(), moving);
  scene.reset();
  MatchStatics::ResetAll();
}

/// One unit ordered into the middle of a wide blocked area (a 50 x 50 m block cut out of the
/// mesh): the ring search has to reach 25 m out. Beside it, the same order to open ground.
void RingSearch(const Content& content) {
  NavBox block;
  block.center = {20, 0, 20};
  block.halfExtents = {25, 5, 25};
  auto scene = BenchScene(content, {block});
  const Unit* worker = content.FindTemplate("worker")->GetComponent<Unit>();
  Unit* unit = UnitManager::Instance->CreateUnit(worker, {-40, 0, -40}, 0, nullptr, false);
  scene->Tick(1.f / 30);
  auto order = [&](Vec3 to) {
    const int repeats = 20;
    const double t0 = ThreadMs();
    for (int i = 0; i < repeats; ++i)
      MovementManager::Instance->Move(*unit, to, 0, nullptr, InputMode::movement);
    return (ThreadMs() - t0) / repeats;
  };
  const double open = order({-20, 0, -30});
  const double blocked = order({20, 0, 20});
  fmt::print("move_order_into_50m_block: {:.3f} ms\n", blocked);
  fmt::print("move_order_into_50m_block_open_ground_baseline: {:.3f} ms\n", open);
  scene.reset();
  MatchStatics::ResetAll();
}

}  // namespace

int main() {
  LogCapture quiet;  // the map logs nothing it should; keep the figures clean either way
  auto content = LoadGameContent(RTS_SOURCE_DIR "/content");
  if (!content->errors().empty()) {
    std::fprintf(stderr, "bench_entities: the content has errors\n");
    return 1;
  }
  for (int count : {20, 100, 250}) GroupMove(*content, count);
  RingSearch(*content);
  return 0;
}
