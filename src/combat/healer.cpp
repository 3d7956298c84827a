// Healer.
//
// The break condition also ends the work at full health and on a dead target: healing a corpse
// or a unit that needs nothing would hold the healer busy for ever.
#include "combat/healer.h"

#include <fmt/format.h>

#include "entities/unit_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"

namespace rts {

// Accepting an order, searching and breaking off all use this one test, so a target taken here is
// not dropped by it a frame later unless something changed. The null checks come first because the
// later terms dereference the unit and the health component.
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
  // The work ticks with a period of 1, which makes healthPerSecond a per-second figure. OutOfReach
  // is true only while work is in progress, so a healer still walking from 20 metres away is not
  // stopped by a maxDistance of 7.
  OnActiveUpdate(1, UnitAnimState::healing, healingAudio, CannotHeal(*t) || OutOfReach(*t), true,
                 true);
}

void Healer::SetTargetLocal(Unit* newTarget) {
  // The current target is refused because Approach begins with Stop, so repeating the order would
  // interrupt healing already under way.
  if (!newTarget || newTarget == target.get() || CannotHeal(*newTarget)) return;
  Approach(*newTarget);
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
  // Read before the base class stops the work, so the event can still name the target that was
  // being healed.
  Unit* former = target.get();
  if (!UnitComponent::Stop()) return false;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitStopHealing(unit.get(), former);
  return true;
}

void Healer::OnTargetSearch() {
  const Unit* u = unit.get();
  if (const FactionManager* fm = u ? u->FactionMgr.get() : nullptr)
    SearchAmong(fm->Units, [this](const Unit& candidate) { return !CannotHeal(candidate); });
}

void Healer::VisitFields(FieldVisitor& v) {
  UnitAid::VisitFields(v);
  v("healthPerSecond", healthPerSecond, AtLeast(0));
  v("healingAudio", healingAudio);
}


}  // namespace rts
