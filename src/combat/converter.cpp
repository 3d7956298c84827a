// Converter.
//
// A dead target breaks the work and is never accepted: a corpse that changed sides would release
// population in a faction that never paid it.
#include "combat/converter.h"

#include <fmt/format.h>

#include "combat/effect_obj_pool.h"
#include "entities/unit_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"

namespace rts {

namespace {
// A unit without a health component counts as alive.
bool Dead(const Unit& u) { return u.HealthComp && u.HealthComp->IsDead(); }
}  // namespace

void Converter::Update() {
  Unit* t = target.get();
  if (!t) {
    OnInactiveUpdate();
    return;
  }
  const Unit* u = unit.get();
  // Rechecked on every update, since a target can change faction, die or move away after it was
  // accepted. The null test on u must stay first, because SameFaction dereferences it.
  const bool broken = !u || SameFaction(*u, *t) || Dead(*t) || OutOfReach(*t);
  OnActiveUpdate(duration, UnitAnimState::converting, conversionAudio, broken, true, true);
}

void Converter::SetTargetLocal(Unit* newTarget) {
  const Unit* u = unit.get();
  // Both pointers are tested before they are dereferenced. Returning on the current target keeps a
  // repeated order from starting the approach again.
  if (!u || !newTarget || newTarget == target.get() || SameFaction(*u, *newTarget) ||
      Dead(*newTarget))
    return;
  Approach(*newTarget);
}

void Converter::OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                                    const std::vector<AssetRef<AudioClip>>& inProgressAudio) {
  UnitComponent::OnInProgressEnabled(reloadTime, activeAnimState, inProgressAudio);
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitStartConverting(unit.get(), target.get());
}

void Converter::OnInProgress() {
  Unit* u = unit.get();
  Unit* t = target.get();
  // Stop follows whether or not the conversion took place, so work that has run its course is also
  // ended when either unit is gone.
  if (u && t) t->Convert(*u);
  Stop();
}

bool Converter::Stop() {
  // Read before the base Stop, so the event can still name the target if that call clears it. When
  // the base reports false, no stop event is raised.
  Unit* former = target.get();
  if (!UnitComponent::Stop()) return false;
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitStopConverting(unit.get(), former);
  return true;
}

void Converter::EnableConvertEffect() {
  Unit* t = target.get();
  if (!t) return;
  // The effect is parented to the target and so moves with it. Its lifetime is the template's
  // default, which makes the final 0 unused.
  EffectObjPool::SpawnEffectObj(effect.get(), EffectObjTypes::damageEffect,
                                t->transform().position(), IdentityQuat(), &t->gameObject(), true,
                                true, 0);
}

void Converter::OnTargetSearch() {
  const Unit* u = unit.get();
  if (const FactionManager* fm = u ? u->FactionMgr.get() : nullptr)
    SearchAmong(fm->EnemyUnits, [](const Unit& candidate) {
      return candidate.gameObject().activeInHierarchy() && candidate.CanBeConverted() &&
             !Dead(candidate);
    });
}

void Converter::VisitFields(FieldVisitor& v) {
  UnitAid::VisitFields(v);
  v("duration", duration, AtLeast(0));
  v("conversionAudio", conversionAudio);
  v("effect", effect);
}


}  // namespace rts
