// Healer.
//
// The break condition also ends the work at full health and on a dead target: healing a corpse
// or a unit that needs nothing would hold the healer busy for ever.
#include "combat/healer.h"

#include <fmt/format.h>

#include "entities/unit_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "orders/movement_manager.h"

namespace rts {

namespace {
bool SameFaction(const Unit& a, const Unit& b) {
  return !a.IsFree() && !b.IsFree() && a.FactionID() == b.FactionID();
}
}  // namespace

bool Healer::CannotHeal(const Unit& t) const {
  const Unit* u = unit.get();
  const UnitHealth* health = t.HealthComp.get();
  return !u || !SameFaction(*u, t) || !health || health->IsDead() ||
         health->CurrHealth >= health->MaxHealth() || !t.gameObject().activeInHierarchy();
}

void Healer::Update() {
  Unit* t = target.get();
  if (!t) {
    OnInactiveUpdate();
    return;
  }
  const Unit* u = unit.get();
  const bool tooFar =
      inProgress && u &&
      glm::distance(u->transform().position(), t->transform().position()) > maxDistance;
  OnActiveUpdate(1, UnitAnimState::healing, healingAudio, CannotHeal(*t) || tooFar, true, true);
}

void Healer::SetTarget(Unit* newTarget, InputMode /*targetMode*/) { SetTargetLocal(newTarget); }

void Healer::SetTargetLocal(Unit* newTarget) {
  if (!newTarget || newTarget == target.get() || CannotHeal(*newTarget)) return;
  Unit* u = unit.get();
  if (!u) return;
  Stop();
  AssignTarget(newTarget);
  if (MovementManager* mvt = MovementManager::Instance.get())
    mvt->Move(*u, newTarget->transform().position(), 0, &newTarget->gameObject(), InputMode::unit);
}

void Healer::OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                                 const std::vector<AssetRef<AudioClip>>& inProgressAudio) {
  UnitComponent::OnInProgressEnabled(reloadTime, activeAnimState, inProgressAudio);
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitStartHealing(unit.get(), target.get());
}

void Healer::OnInProgress() {
  if (Unit* t = target.get())
    if (UnitHealth* health = t->HealthComp.get()) health->AddHealth(healthPerSecond, unit.get());
}

bool Healer::Stop() {
  Unit* former = target.get();
  if (!UnitComponent::Stop()) return false;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitStopHealing(unit.get(), former);
  return true;
}

void Healer::OnTargetSearch() {
  const Unit* u = unit.get();
  const FactionManager* fm = u ? u->FactionMgr.get() : nullptr;
  if (!fm) return;
  const float range = autoBehavior.GetSearchRange();
  for (const Ref<Unit>& ref : fm->Units) {
    Unit* candidate = ref.get();
    if (!candidate || CannotHeal(*candidate)) continue;
    if (glm::distance(candidate->transform().position(), u->transform().position()) < range) {
      SetTarget(candidate, InputMode::none);
      return;
    }
  }
}

void Healer::VisitFields(FieldVisitor& v) {
  UnitComponent::VisitFields(v);
  v("stoppingDistance", stoppingDistance, AtLeast(0));
  v("maxDistance", maxDistance, AtLeast(0));
  v("healthPerSecond", healthPerSecond, AtLeast(0));
  v("healingAudio", healingAudio);
}


}  // namespace rts
