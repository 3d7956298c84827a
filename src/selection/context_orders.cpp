// Context orders: what a secondary click (or a primary click that supplies the target of a
// pending task) does to a building or a unit, given the selection, and the rally point of a
// selected building.
//
// Each rule checks its conditions in a fixed order and refuses silently or with a player
// message; it never changes the selection. Orders go to the group movement service. The rules
// for constructing, collecting, healing, converting, transports and portals give their orders to
// the builder, collector, healer, converter, transport and portal components; those arrive with
// their subsystems, and until then the rules stop where the component would be asked.
#include <fmt/format.h>

#include "combat/unit_attack.h"
#include "common/audio_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "selection/selection_entity.h"
#include "selection/selection_manager.h"

namespace rts {
namespace {

bool InPeaceTime() {
  const GameManager* gm = GameManager::Instance.get();
  return gm && gm->InPeaceTime();
}

bool IsPlayers(const FactionEntity& e) {
  return !e.IsFree() && e.FactionID() == GameManager::PlayerFactionID;
}

void PlayOrderAudio(const Unit& unit) {
  const UnitAttack* attack = unit.AttackComp.get();
  if (!attack) return;
  const GameManager* gm = GameManager::Instance.get();
  AudioManager::PlayAudio(gm ? gm->GeneralAudioSource.get() : nullptr, attack->GetOrderAudio(),
                          false);
}

}  // namespace

void SelectionManager::ActionOnBuilding(Building& building, TaskTypes task) {
  if (const BuildingHealth* h = building.HealthComp.get(); h && (h->IsDestroyed || h->IsDead())) {
    Message("Target building has been destroyed!");
    return;
  }
  Unit* first = FirstSelectedUnit();
  if (!first || !IsPlayers(*first)) return;
  // Portals (units enter and come out at the linked portal) come with portals.

  const bool unbuiltFree = building.IsFree() && !building.IsBuilt;
  if ((first->IsFree() || first->FactionID() != building.FactionID() || building.IsFree()) &&
      !unbuiltFree) {
    if (task != TaskTypes::Null && task != TaskTypes::Attack) return;
    const BuildingHealth* h = building.HealthComp.get();
    if (h && (h->CurrHealth < 0 || !h->CanBeAttacked())) return;
    if (InPeaceTime()) {
      Message("Can't attack in peace time!");
      return;
    }
    PlayOrderAudio(*first);
    if (MovementManager* mvt = MovementManager::Instance.get())
      mvt->LaunchAttack(OrderedUnits(nullptr), building.gameObject(),
                        MovementManager::AttackModes::Full);
    return;
  }
  // The same faction's building, or a free one not yet built: builders construct or repair it
  // (and units enter a transport at full health). Both need components not built yet.
}

void SelectionManager::ActionOnUnit(Unit& target, TaskTypes task) {
  if (target.HealthComp && target.HealthComp->IsDead()) {
    Message("Target unit is dead!");
    return;
  }
  Unit* first = FirstSelectedUnit();
  if (!first) {
    // With nothing selected only a selected building of the player's that attacks could act;
    // building attacks come with the combat subsystem's building forms. Nothing reads an empty
    // selection's first unit.
    return;
  }
  if (!IsPlayers(*first)) return;

  if (!target.IsFree() && target.FactionID() == first->FactionID()) {
    // Transports (enter) and healers (heal) are the orders onto one's own units; neither
    // component exists yet. The target is never among the units it orders (OrderedUnits).
    if (task != TaskTypes::Null && task != TaskTypes::Heal) return;
    return;
  }

  if (task == TaskTypes::Convert) return;  // needs a converter, which comes with healers
  if (task != TaskTypes::Null && task != TaskTypes::Attack) return;
  if (InPeaceTime()) {
    Message("Can't attack in peace time!");
    return;
  }
  if (MovementManager* mvt = MovementManager::Instance.get())
    mvt->LaunchAttack(OrderedUnits(&target), target.gameObject(),
                      MovementManager::AttackModes::Full);
}

void SelectionManager::ApplyRallyPoint(GameObject& hitObject, Vec3 hitPoint,
                                       SelectionEntity* selection) {
  Building* b = SelectedBuilding.get();
  if (!b || !b->IsBuilt || !b->RallyPoint || !IsPlayers(*b)) return;
  GameObject* marker = b->GotoPosition();
  const TerrainManager* terrain = TerrainManager::Instance.get();
  if (!selection) {
    if (!terrain || !terrain->IsTerrainTile(hitObject) || !marker) return;
    marker->transform().SetPosition(hitPoint);
    b->RallyPoint = marker;
    return;
  }
  GameObject* main = selection->GetMainObject();
  Building* target = main ? main->GetComponent<Building>() : nullptr;
  if (target && IsPlayers(*target)) {
    b->RallyPoint = &target->gameObject();
    if (marker) marker->transform().SetPosition(target->transform().position());
    FlashSelection(&target->gameObject(), true);
  }
  // A resource of the player's territory becomes a rally point with resources.
}

}  // namespace rts
