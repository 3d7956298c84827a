/*
 * Moves a unit around a centre: Trigger orders one walk to a random movable point and draws the
 * next pause, and Update calls it again when that pause has run out. Start and Toggle set a fixed
 * centre and take the first step at once. With fixedCenter off, Trigger moves the centre to the
 * unit before each step, so the unit can drift away.
 */
#include "combat/wander.h"

#include <fmt/format.h>

#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_movement.h"
#include "orders/movement_manager.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/time.h"

namespace rts {

void Wander::Start() {
  unit = GetComponent<Unit>();
  if (!isActive || !activeByDefault) return;
  if (fixedCenter) center = transform().position();
  Trigger();
}

void Wander::Toggle() {
  isActive = !isActive;
  if (!isActive) return;
  if (fixedCenter) center = transform().position();
  Trigger();
}

void Wander::Trigger() {
  Unit* u = unit.get();
  MovementManager* mgr = MovementManager::Instance.get();
  if (!isActive || !u || !mgr) return;
  if (!fixedCenter) center = u->transform().position();
  const UnitMovement* mvt = u->MovementComp.get();
  const NavMeshAgent* agent = mvt ? mvt->navAgent.get() : nullptr;
  // The agent's own area mask limits the draw; a unit without an agent may be given a point in any
  // nav area.
  const Vec3 point = MovementManager::GetRandomMovablePosition(
      center, range.getRandomValue(), *u, agent ? agent->areaMask : kAllNavAreas);
  mgr->Move(*u, point, 0, nullptr, InputMode::movement);
  timer = reloadRange.getRandomValue();
}

void Wander::Update() {
  const Unit* u = unit.get();
  if (!isActive || !u) return;
  if (const UnitHealth* h = u->HealthComp.get(); h && (h->IsDead() || h->IsDamageAnimationActive()))
    return;
  // The timer, already set when the walk was ordered, stands still until the unit is idle, so
  // walking time never shortens the pause.
  if (!u->IsIdle()) return;
  if (timer > 0) timer -= Time::deltaTime;
  if (timer <= 0) Trigger();
}

void Wander::VisitFields(FieldVisitor& v) {
  v("isActive", isActive);
  v("activeByDefault", activeByDefault);
  v("fixedCenter", fixedCenter);
  v("range", range);
  v("reloadRange", reloadRange);
}

void Wander::VisitState(FieldVisitor& v) {
  v("unit", unit);
  v("center", center);
  v("timer", timer);
}

void Wander::CheckContent(std::vector<ContentProblem>& out) const {
  auto check = [&](const char* at, const FloatRange& r) {
    // Equal ends pass, so {0, 0} is accepted while {15, 10} is reported.
    if (r.min < 0 || r.max < r.min)
      out.push_back({at, fmt::format("expected 0 <= min <= max, got {} to {}", r.min, r.max)});
  };
  check("/range", range);
  check("/reloadRange", reloadRange);
}

}  // namespace rts
