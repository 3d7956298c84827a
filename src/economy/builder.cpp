// Builder.
//
// A building that is dead (destroyed, or on its way out) is no target: an order onto it is
// refused and work on it breaks off, so a builder never completes a building that has already
// left its faction's lists.
#include "economy/builder.h"

#include <fmt/format.h>

#include "economy/worker_manager.h"
#include "entities/building_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "orders/movement_manager.h"

namespace rts {
namespace {

constexpr float kBuildTick = 1;  ///< seconds

// A building without a health component counts as full, so it is never accepted as work.
bool IsFull(const Building& b) {
  const BuildingHealth* h = b.HealthComp.get();
  return !h || h->CurrHealth >= h->MaxHealth();
}

// Either flag is enough. A missing health component counts as dead too, which makes both helpers
// turn such a building away.
bool IsDead(const Building& b) {
  const BuildingHealth* h = b.HealthComp.get();
  return !h || h->IsDead() || h->IsDestroyed;
}

}  // namespace

void Builder::SetTarget(Building* newTarget, InputMode /*targetMode*/) {
  // The order's mode is always builder.
  SetTargetLocal(newTarget);
}

// Every check comes before Stop, so a refused order leaves the current job running. Stop must
// precede AssignTarget, because it gives back the worker position held at the old building.
void Builder::SetTargetLocal(Building* newTarget) {
  Unit* u = unit.get();
  if (!u || !newTarget || newTarget == target.get() || IsDead(*newTarget) || IsFull(*newTarget))
    return;
  WorkerManager* workers = newTarget->WorkerMgr.get();
  if (!workers || !workers->HasFreePosition()) return;
  Stop();
  AssignTarget(newTarget);
  const std::optional<Vec3> spot = workers->Add(*u);
  // Add can still yield no spot after the free-position check; Stop then undoes the assignment
  // just made, and no walk is ordered.
  if (!spot) {
    Stop();
    return;
  }
  if (MovementManager* mvtMgr = MovementManager::Instance.get())
    mvtMgr->MoveLocal(*u, *spot, newTarget->GetRadius(), &newTarget->gameObject(),
                      InputMode::building);
}

bool Builder::OnActiveUpdate(float, UnitAnimState, const std::vector<AssetRef<AudioClip>>&, bool,
                             bool, bool) {
  const Building* b = target.get();
  // The caller's arguments are ignored in favour of the builder's own tick, animation and sounds.
  // The break condition is worked out afresh on each call, so work ends once the building is full
  // or dead, whoever caused it. The target is dereferenced unchecked and must be set here.
  return UnitComponent::OnActiveUpdate(kBuildTick, UnitAnimState::building, constructionAudio,
                                       IsFull(*b) || IsDead(*b), true, true);
}

void Builder::OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                                  const std::vector<AssetRef<AudioClip>>& clips) {
  UnitComponent::OnInProgressEnabled(reloadTime, activeAnimState, clips);
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitStartBuilding(unit.get(), target.get());
}

void Builder::OnInProgress() {
  Building* b = target.get();
  if (!b) return;
  // One call adds one tick's worth: at 5 per tick, 200 missing health takes a lone builder 40
  // ticks.
  if (BuildingHealth* h = b->HealthComp.get()) h->AddHealth(healthPerSecond, unit.get());
}

void Builder::OnTargetSearch() {
  const Unit* u = unit.get();
  const FactionManager* fm = u ? u->FactionMgr.get() : nullptr;
  if (!fm) return;
  const Vec3 at = transform().position();
  // Takes the first match in list order, not the nearest. Looping over a copy keeps the iteration
  // valid should the faction's list change meanwhile.
  for (const Ref<Building>& ref : std::vector<Ref<Building>>(fm->Buildings)) {
    Building* b = ref.get();
    if (!b || !b->gameObject().activeInHierarchy() || IsFull(*b) || IsDead(*b) ||
        !(Distance(b->transform().position(), at) < autoBehavior.GetSearchRange()))
      continue;
    // One with every position taken would refuse the order: look further.
    if (!b->WorkerMgr || !b->WorkerMgr->HasFreePosition()) continue;
    SetTarget(b, InputMode::none);
    return;
  }
}

bool Builder::Stop() {
  // Read before the base Stop so that the event and the release below still have the building.
  // When the base returns false, neither of them happens.
  Building* old = target.get();
  if (!UnitComponent::Stop()) return false;
  Unit* u = unit.get();
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitStopBuilding(u, old);
  if (old && u)
    if (WorkerManager* workers = old->WorkerMgr.get()) workers->Remove(*u);
  return true;
}

void Builder::VisitFields(FieldVisitor& v) {
  UnitComponent::VisitFields(v);
  v("constructFreeBuildings", constructFreeBuildings);
  v("healthPerSecond", healthPerSecond, Between(0, 1000000));
  v("constructionAudio", constructionAudio);
}

}  // namespace rts
