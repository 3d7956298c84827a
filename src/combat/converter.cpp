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
#include "orders/movement_manager.h"

namespace rts {

namespace {
bool SameFaction(const Unit& a, const Unit& b) {
  return !a.IsFree() && !b.IsFree() && a.FactionID() == b.FactionID();
}
bool Dead(const Unit& u) { return u.HealthComp && u.HealthComp->IsDead(); }
}  // namespace

void Converter::Update() {
  Unit* t = target.get();
  if (!t) {
    OnInactiveUpdate();
    return;
  }
  const Unit* u = unit.get();
  const bool tooFar =
      inProgress && u &&
      glm::distance(u->transform().position(), t->transform().position()) > maxDistance;
  const bool broken = !u || SameFaction(*u, *t) || Dead(*t) || tooFar;
  OnActiveUpdate(duration, UnitAnimState::converting, conversionAudio, broken, true, true);
}

void Converter::SetTarget(Unit* newTarget, InputMode /*targetMode*/) { SetTargetLocal(newTarget); }

void Converter::SetTargetLocal(Unit* newTarget) {
  Unit* u = unit.get();
  if (!u || !newTarget || newTarget == target.get() || SameFaction(*u, *newTarget) ||
      Dead(*newTarget))
    return;
  Stop();
  AssignTarget(newTarget);
  if (MovementManager* mvt = MovementManager::Instance.get())
    mvt->Move(*u, newTarget->transform().position(), 0, &newTarget->gameObject(), InputMode::unit);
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
  if (u && t) t->Convert(*u);
  Stop();
}

bool Converter::Stop() {
  Unit* former = target.get();
  if (!UnitComponent::Stop()) return false;
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitStopConverting(unit.get(), former);
  return true;
}

void Converter::EnableConvertEffect() {
  Unit* t = target.get();
  if (!t) return;
  EffectObjPool::SpawnEffectObj(effect.get(), EffectObjTypes::damageEffect,
                                t->transform().position(), IdentityQuat(), &t->gameObject(), true,
                                true, 0);
}

void Converter::OnTargetSearch() {
  const Unit* u = unit.get();
  const FactionManager* fm = u ? u->FactionMgr.get() : nullptr;
  if (!fm) return;
  const float range = autoBehavior.GetSearchRange();
  for (const Ref<Unit>& ref : fm->EnemyUnits) {
    Unit* candidate = ref.get();
    if (!candidate || !candidate->gameObject().activeInHierarchy() ||
        !candidate->CanBeConverted() || Dead(*candidate))
      continue;
    if (glm::distance(candidate->transform().position(), u->transform().position()) < range) {
      SetTarget(candidate, InputMode::none);
      return;
    }
  }
}

void Converter::VisitFields(FieldVisitor& v) {
  UnitComponent::VisitFields(v);
  v("stoppingDistance", stoppingDistance, AtLeast(0));
  v("maxDistance", maxDistance, AtLeast(0));
  v("duration", duration, AtLeast(0));
  v("conversionAudio", conversionAudio);
  v("effect", effect);
}


}  // namespace rts
