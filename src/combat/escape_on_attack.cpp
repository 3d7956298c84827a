// Escape on attack.
//
// The escape point is drawn on the ring between the range's ends (a distance drawn in the range
// and a direction), then snapped to the navigation mesh within a metre and checked free; a draw
// that misses is retried a few times before the unit stays where it is. The escape speed goes to
// the agent too (the movement only hands its speed to the agent at creation), and the unit's own
// speed and animation set come back once it stops.
#include "combat/escape_on_attack.h"

#include <fmt/format.h>

#include <cmath>

#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_movement.h"
#include "orders/movement_manager.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace rts {

namespace {
constexpr int kDraws = 8;          ///< ring draws before the unit gives up and stays
constexpr float kSnapDistance = 1;  ///< metres a drawn point may move to reach the mesh
}  // namespace

void EscapeOnAttack::Awake() { unit = GetComponent<Unit>(); }

Vec3 EscapeOnAttack::EscapePosition(Vec3 origin) const {
  const Unit* u = unit.get();
  if (!u) return origin;
  const MovementManager* mgr = MovementManager::Instance.get();
  const Scene* s = scene();
  const NavWorld* nav = s ? s->GetSystem<NavWorld>() : nullptr;
  if (!mgr || !nav) return u->transform().position();
  const UnitMovement* mvt = u->MovementComp.get();
  const NavMeshAgent* agent = mvt ? mvt->navAgent.get() : nullptr;
  const std::uint32_t areas = agent ? agent->areaMask : kAllNavAreas;
  const bool flies = mvt && mvt->canFly;
  for (int i = 0; i < kDraws; ++i) {
    const float distance = range.getRandomValue();
    const float angle = Random::Range(0.f, 6.2831853f);
    const Vec3 candidate = origin + Vec3(std::cos(angle), 0, std::sin(angle)) * distance;
    const std::optional<NavHit> hit = nav->SamplePosition(candidate, kSnapDistance, areas, flies);
    Vec3 clear;
    if (hit && mgr->IsDestinationClear(hit->position, *u, clear)) return clear;
  }
  return u->transform().position();
}

void EscapeOnAttack::Trigger() {
  const Unit* u = unit.get();
  if (!u || !isActive || (u->HealthComp && u->HealthComp->IsDead())) return;
  TriggerLocal(EscapePosition(u->transform().position()));
}

void EscapeOnAttack::TriggerLocal(Vec3 targetPosition) {
  Unit* u = unit.get();
  MovementManager* mgr = MovementManager::Instance.get();
  UnitMovement* mvt = u ? u->MovementComp.get() : nullptr;
  if (!u || !mgr || !mvt) return;
  if (!escaping) normalSpeed = mvt->GetSpeed();
  mgr->MoveLocal(*u, targetPosition, 0, nullptr, InputMode::none);
  if (!mvt->IsMoving()) {
    if (escaping) EndEscape();
    return;
  }
  escaping = true;
  ApplySpeed(speed);
  if (escapeAnimatorOverride) u->SetAnimatorOverrideController(escapeAnimatorOverride.get());
}

void EscapeOnAttack::ApplySpeed(float value) {
  Unit* u = unit.get();
  UnitMovement* mvt = u ? u->MovementComp.get() : nullptr;
  if (!mvt) return;
  mvt->SetSpeed(value);
  if (NavMeshAgent* agent = mvt->navAgent.get()) {
    agent->speed = value;
    agent->ApplyParameters();
  }
}

void EscapeOnAttack::EndEscape() {
  escaping = false;
  ApplySpeed(normalSpeed);
  if (Unit* u = unit.get())
    if (escapeAnimatorOverride) u->ResetAnimatorOverrideController();
}

void EscapeOnAttack::Update() {
  if (!escaping) return;
  const Unit* u = unit.get();
  const UnitMovement* mvt = u ? u->MovementComp.get() : nullptr;
  if (!mvt || !mvt->IsMoving()) EndEscape();
}

void EscapeOnAttack::VisitFields(FieldVisitor& v) {
  v("isActive", isActive);
  v("range", range);
  v("speed", speed, AtLeast(0));
  v("escapeAnimatorOverride", escapeAnimatorOverride);
}

void EscapeOnAttack::VisitState(FieldVisitor& v) {
  v("unit", unit);
  v("escaping", escaping);
  v("normalSpeed", normalSpeed);
}

void EscapeOnAttack::CheckContent(std::vector<ContentProblem>& out) const {
  if (range.min < 0 || range.max < range.min)
    out.push_back({"/range", fmt::format("expected 0 <= min <= max, got {} to {}", range.min,
                                         range.max)});
}

}  // namespace rts
