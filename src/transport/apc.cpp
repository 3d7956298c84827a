// Transport.
//
// Passengers stay alive, inactive and parented to the transport while aboard, so they are
// carried along; ejection detaches them where they are and puts their agent back on the mesh
// there. A dying transport takes nobody aboard (they would vanish with it), and a passenger
// that dies aboard leaves the store. Upgrading a transport sets its passengers down alive.
#include "transport/apc.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/audio_manager.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/nav/nav_mesh_agent.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts {

// Caches the entity that the rest of the class asks for faction and health. Without one, IsDying
// answers true, so Add turns every unit away.
void APC::Awake() { factionEntity = GetComponent<FactionEntity>(); }

void APC::Start() {
  if (!interactionPosition) interactionPosition = &gameObject();
}

// Keeps its own fallback beside the one in Start, so a call before Start, or after the marker
// object is gone, still gets the transport's position.
Vec3 APC::GetInteractionPosition() const {
  const GameObject* p = interactionPosition.get();
  return p ? p->transform().position() : transform().position();
}

// An id is a place in the boarding order, not a lasting handle: once passenger 0 leaves, the
// former passenger 1 answers to 0. An id in range can still give null when the stored reference
// has gone dead.
Unit* APC::GetStoredUnit(int id) const {
  if (id < 0 || id >= GetCount()) return nullptr;
  return storedUnits[id].get();
}

// A missing entity counts as dying, but an entity without a health component counts as alive.
bool APC::IsDying() const {
  const FactionEntity* e = factionEntity.get();
  const FactionEntityHealth* h = e ? e->EntityHealthComp.get() : nullptr;
  return !e || (h && h->IsDead());
}

bool APC::AcceptsCode(const std::string& code) const {
  if (acceptAllUnits) return true;
  const bool listed = std::find(codesList.begin(), codesList.end(), code) != codesList.end();
  // With an empty codesList, acceptUnitsInList on lets every code in and off lets none in. The
  // flag runs opposite to Portal's allowInListOnly, where true admits the listed codes.
  return acceptUnitsInList ? !listed : listed;
}

// Stays silent for free transports and for those of other factions, so the player sees only
// refusals by their own.
void APC::Refuse(const char* text) const {
  const FactionEntity* e = factionEntity.get();
  if (e && !e->IsFree() && e->FactionID() == GameManager::PlayerFactionID)
    if (UIManager* ui = UIManager::instance.get())
      ui->ShowPlayerMessage(text, UIManager::MessageTypes::Error);
}

bool APC::Add(Unit& unit) {
  if (IsDying() || (unit.HealthComp && unit.HealthComp->IsDead())) return false;
  // Capacity is tested before type, so a unit of a refused type at a full transport gets the
  // capacity message.
  if (IsFull()) {
    Refuse("APC reached maximum capacity!");
    return false;
  }
  if (unit.GetComponent<APC>() || !AcceptsCode(unit.GetCode())) {
    Refuse("Unit is not allowed to enter the APC!");
    return false;
  }
  if (UnitMovement* mvt = unit.MovementComp.get()) mvt->Stop();
  unit.gameObject().SetActive(false);
  storedUnits.push_back(&unit);
  unit.gameObject().SetParent(&gameObject(), true);
  if (SelectionManager* selection = SelectionManager::instance.get()) selection->DeselectUnit(unit);
  AudioManager::PlayAudio(&gameObject(), addUnitAudio.get(), false);
  // Sent last, so listeners find the unit already stored and counted.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAPCAddUnit(this, &unit);
  return true;
}

void APC::EjectLocal(Unit& unit, bool destroyed) {
  auto it = std::find_if(storedUnits.begin(), storedUnits.end(),
                         [&](const Ref<Unit>& u) { return u.get() == &unit; });
  if (it == storedUnits.end()) return;
  // Erased before the event and before any destruction below, so listeners see the lowered count
  // and EjectAllLocal's loop moves on.
  storedUnits.erase(it);
  unit.gameObject().SetParent(nullptr, true);
  unit.gameObject().SetActive(true);
  if (NavMeshAgent* agent = unit.GetComponent<NavMeshAgent>())
    agent->Warp(unit.transform().position());
  AudioManager::PlayAudio(&gameObject(), ejectUnitAudio.get(), false);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAPCRemoveUnit(this, &unit);
  // A doomed passenger is first set down and announced like the others, and only then destroyed,
  // when it is no longer a child of the transport.
  if (destroyed && !ejectOnDestroy)
    if (UnitHealth* health = unit.HealthComp.get()) health->DestroyFactionEntity(false);
}

void APC::EjectAllLocal(bool destroyed) {
  // Works from the front because EjectLocal erases the entry it handles; a running index would
  // skip passengers. Each pass removes one entry: with A, a dead reference and B stored, A is
  // ejected, the dead entry dropped, then B ejected.
  while (!storedUnits.empty()) {
    Unit* first = storedUnits.front().get();
    if (!first) {
      storedUnits.erase(storedUnits.begin());
      continue;
    }
    EjectLocal(*first, destroyed);
  }
}

void APC::CallUnits() {
  AudioManager::PlayAudio(&gameObject(), callUnitsAudio.get(), false);
  const FactionEntity* e = factionEntity.get();
  FactionManager* fm = e ? e->FactionMgr.get() : nullptr;
  MovementManager* mvtMgr = MovementManager::Instance.get();
  if (!fm || !mvtMgr) return;
  const Vec3 here = transform().position();
  // Loops over a copy, so a change to the faction's unit list during the orders cannot invalidate
  // the iteration.
  for (const Ref<Unit>& ref : std::vector<Ref<Unit>>(fm->Units)) {
    // Counts only units already aboard, since an order reserves no seat. With capacity 4 and 3
    // aboard, ten units in range may all be sent; Add decides at the door who gets in.
    if (IsFull()) break;
    Unit* u = ref.get();
    // The transport can itself be in its faction's unit list and must not be ordered into itself.
    if (!u || u == e) continue;
    if (callIdleOnly && !u->IsIdle()) continue;
    if (u->AttackComp && !callAttackUnits) continue;
    // Inactive units include those already riding in a transport.
    if (u->GetComponent<APC>() || !u->gameObject().activeInHierarchy()) continue;
    if (u->HealthComp && u->HealthComp->IsDead()) continue;
    // Range is measured from the transport's own position, though the walk below leads to the
    // interaction point. A unit at exactly callUnitsRange is still called.
    if (Distance(u->transform().position(), here) > callUnitsRange) continue;
    mvtMgr->Move(*u, GetInteractionPosition(), 0, &gameObject(), InputMode::APC);
  }
}

void APC::Update() {
  // A passenger killed aboard (by a blow that reached it before it boarded, damage over time)
  // leaves the store rather than being set down dead.
  std::erase_if(storedUnits, [](const Ref<Unit>& u) {
    // Entries whose unit no longer exists go too. Leaving this way plays no sound and sends no
    // OnAPCRemoveUnit.
    return !u || (u->HealthComp && u->HealthComp->IsDead());
  });
}

void APC::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<FactionEntity>())
    out.push_back({"", "expected a Unit or a Building on the same object"});
}

void APC::VisitFields(FieldVisitor& v) {
  v("interactionPosition", interactionPosition);
  v("acceptAllUnits", acceptAllUnits);
  v("acceptUnitsInList", acceptUnitsInList);
  v("codesList", codesList);
  // The lower bound matters: with capacity 0, IsFull would be true for an empty transport and
  // nobody could board.
  v("capacity", capacity, Between(1, 1000));
  v("addUnitAudio", addUnitAudio);
  v("canEjectSingleUnit", canEjectSingleUnit);
  v("ejectSingleUnitTaskCategory", ejectSingleUnitTaskCategory);
  v("canEjectAllUnits", canEjectAllUnits);
  v("ejectAllUnitsTaskCategory", ejectAllUnitsTaskCategory);
  v("ejectAllUnitsIcon", ejectAllUnitsIcon);
  v("ejectUnitAudio", ejectUnitAudio);
  v("ejectOnDestroy", ejectOnDestroy);
  v("canCallUnits", canCallUnits);
  v("callUnitsTaskCategory", callUnitsTaskCategory);
  v("callUnitsRange", callUnitsRange, Between(0, 1000));
  v("callUnitsIcon", callUnitsIcon);
  v("callIdleOnly", callIdleOnly);
  v("callAttackUnits", callAttackUnits);
  v("callUnitsAudio", callUnitsAudio);
}

void APC::VisitState(FieldVisitor& v) {
  v("factionEntity", factionEntity);
  v("storedUnits", storedUnits);
}

}  // namespace rts
