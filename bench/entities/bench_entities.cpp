// Group movement figures on one core, on the proving-ground map: one order of N units to a point
// (ring search, spot assignment and path requests), and the average frame while they walk there
// and settle. Prints "name: value unit", one a line.
#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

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
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void GroupMove(const Content& content, int count) {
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
  nav.Build(in);
  const Unit* worker = content.FindTemplate("worker")->GetComponent<Unit>();
  const Unit* soldier = content.FindTemplate("soldier")->GetComponent<Unit>();
  for (int i = 0; i < count - 20; ++i)
    UnitManager::Instance->CreateUnit(i % 2 ? soldier : worker,
                                      {-40.f + (i % 20) * 2.f, 0, -10.f + (i / 20) * 2.f}, 0,
                                      nullptr, false);
  scene->Tick(1.f / 30);
  const std::vector<Ref<Unit>> units = GameManager::Instance->Factions[0].FactionMgr->Units;

  const auto t0 = Clock::now();
  MovementManager::Instance->Move(units, {10, 0, 15}, 0, nullptr, InputMode::movement);
  const auto t1 = Clock::now();
  const int frames = 30 * 30;
  for (int f = 0; f < frames; ++f) scene->Tick(1.f / 30);
  const auto t2 = Clock::now();
  int moving = 0;
  for (const Ref<Unit>& u : units) moving += u && u->MovementComp && u->MovementComp->IsMoving();

  fmt::print("group_move_order_{}: {:.3f} ms\n", units.size(), Ms(t0, t1));
  fmt::print("group_move_frame_{}: {:.3f} ms\n", units.size(), Ms(t1, t2) / frames);
  fmt::print("group_move_still_moving_after_30s_{}: {} units\n", units.size(), moving);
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
  return 0;
}
