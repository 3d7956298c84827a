// Context orders: what a secondary click (or a primary click that supplies the target of a
// pending task) does to a building or a unit, given the selection, and the rally point of a
// selected building.
//
// Each rule checks its conditions in a fixed order and refuses silently or with a player
// message; it never changes the selection. Orders go to the group movement service or to the
// builders and collectors. A unit already at work on the target holds its worker position
// already: it is neither ordered again nor counted a second time against the positions, and an
// order onto a unit of the selection (a transport) never sends that unit to itself. Healing and
// converting give their orders to components that come with their subsystem; until then the
// rules stop where those would be asked.
#include <fmt/format.h>

#include "combat/unit_attack.h"
#include "common/audio_manager.h"
#include "economy/builder.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/worker_manager.h"
#include "transport/apc.h"
#include "transport/portal.h"
#include "entities/building_placement.h"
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

void PlayClip(AudioClip* clip) {
  const GameManager* gm = GameManager::Instance.get();
  AudioManager::PlayAudio(gm ? gm->GeneralAudioSource.get() : nullptr, clip, false);
}

void PlayOrderAudio(const Unit& unit) {
  if (const UnitAttack* attack = unit.AttackComp.get()) PlayClip(attack->GetOrderAudio());
}

bool CanMove(const Unit& u) { return u.MovementComp && u.MovementComp->CanMove(); }

}  // namespace

void SelectionManager::ActionOnBuilding(Building& building, TaskTypes task) {
  if (const BuildingHealth* h = building.HealthComp.get(); h && (h->IsDestroyed || h->IsDead())) {
    Message("Target building has been destroyed!");
    return;
  }
  Unit* first = FirstSelectedUnit();
  if (!first || !IsPlayers(*first)) return;
  MovementManager* mvt = MovementManager::Instance.get();
  if (Portal* portal = building.GetComponent<Portal>();
      portal && (task == TaskTypes::Null || task == TaskTypes::Mvt)) {
    const bool usable = portal->CanUsePortal(first->FactionID());
    if (usable && mvt)
      for (const Ref<Unit>& ref : OrderedUnits(nullptr))
        if (Unit* u = ref.get(); u && portal->IsUnitAllowed(*u) && CanMove(*u))
          mvt->Move(*u, portal->GetSpawnPosition(), building.GetRadius(), &building.gameObject(),
                    InputMode::portal);
    FlashSelection(&building.gameObject(), true);
    if (usable) return;
  }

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
    if (mvt)
      mvt->LaunchAttack(OrderedUnits(nullptr), building.gameObject(),
                        MovementManager::AttackModes::Full);
    return;
  }
  const BuildingHealth* h = building.HealthComp.get();
  if (h && h->CurrHealth < h->MaxHealth() && (task == TaskTypes::Null || task == TaskTypes::Build)) {
    ConstructOrder(building);
    return;
  }
  if (building.APCComp && (task == TaskTypes::Null || task == TaskTypes::Mvt)) EnterTransport(building);
}

void SelectionManager::EnterTransport(FactionEntity& transport) {
  const APC* apc = transport.APCComp.get();
  MovementManager* mvt = MovementManager::Instance.get();
  if (!apc || !mvt) return;
  // A transport in the selection is not ordered into itself.
  for (const Ref<Unit>& ref : OrderedUnits(dynamic_cast<Unit*>(&transport)))
    if (Unit* u = ref.get())
      mvt->Move(*u, apc->GetInteractionPosition(), 0, &transport.gameObject(), InputMode::APC);
  FlashSelection(&transport.gameObject(), true);
}

void SelectionManager::ConstructOrder(Building& building) {
  const WorkerManager* workers = building.WorkerMgr.get();
  if (!workers) return;  // no worker positions: nobody builds it
  if (!workers->HasFreePosition()) {
    Message("Max building amount for building has been reached!");
    return;
  }
  int count = workers->currWorkers;
  Unit* firstBuilder = nullptr;
  for (const Ref<Unit>& ref : OrderedUnits(nullptr)) {
    Unit* u = ref.get();
    Builder* builder = u ? u->BuilderComp.get() : nullptr;
    if (!builder || !CanMove(*u)) continue;
    if (builder->GetTarget() == &building) continue;  // already at work here, already counted
    if (building.IsFree() && !builder->CanConstructFreeBuilding()) {
      Message("Selected unit(s) can't construct free buildings!");
      continue;
    }
    if (count >= workers->GetAvailableSlots()) {
      Message("Maximum builder amount for building has been reached!");
      break;
    }
    builder->SetTarget(&building, InputMode::none);
    if (!firstBuilder) firstBuilder = u;
    ++count;
  }
  if (!firstBuilder) return;
  PlayClip(firstBuilder->BuilderComp->GetOrderAudio());
  FlashSelection(&building.gameObject(), true);
  if (const BuildingPlacement* placement = BuildingPlacement::instance.get())
    PlayClip(placement->SendToBuildAudio.get());
}

void SelectionManager::ActionOnResource(Resource& resource, TaskTypes task) {
  Unit* first = FirstSelectedUnit();
  if (!first || (task != TaskTypes::Null && task != TaskTypes::Collect) || !IsPlayers(*first))
    return;
  if (resource.FactionID != GameManager::PlayerFactionID && !resource.CanCollectOutsideBorder()) {
    Message("The target resource is outside your faction's borders");
    return;
  }
  if (resource.IsEmpty()) {
    Message("The targer resource is empty!");
    return;
  }
  const WorkerManager* workers = resource.WorkerMgr.get();
  if (!workers) return;  // no collector positions: nobody collects it
  if (!workers->HasFreePosition()) {
    Message("Max amount of collectors has been reached!");
    return;
  }
  int count = workers->currWorkers;
  Unit* firstCollector = nullptr;
  for (const Ref<Unit>& ref : OrderedUnits(nullptr)) {
    Unit* u = ref.get();
    ResourceCollector* collector = u ? u->CollectorComp.get() : nullptr;
    if (!collector || !CanMove(*u)) continue;
    if (collector->GetTarget() == &resource) continue;  // already at work here, already counted
    if (count >= workers->GetAvailableSlots()) {
      Message("Max amount of collectors has been reached!");
      break;
    }
    collector->SetTarget(&resource, InputMode::none);
    if (!firstCollector) firstCollector = u;
    ++count;
  }
  if (!firstCollector) return;
  FlashSelection(&resource.gameObject(), true);
  PlayClip(firstCollector->CollectorComp->GetOrderAudio());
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
    if (target.APCComp) {
      if (task == TaskTypes::Null || task == TaskTypes::Mvt) EnterTransport(target);
      if (task != TaskTypes::Heal) return;
    } else if (task != TaskTypes::Null && task != TaskTypes::Heal) {
      return;
    }
    // Healing comes with healers; its order will leave the target out of the healers it sends.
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
    return;
  }
  Resource* resource = main ? main->GetComponent<Resource>() : nullptr;
  if (resource && resource->FactionID == GameManager::PlayerFactionID) {
    b->RallyPoint = &resource->gameObject();
    if (marker) marker->transform().SetPosition(resource->transform().position());
    FlashSelection(&resource->gameObject(), true);
  }
}

}  // namespace rts
