// Building.
//
// The first frame makes the boundary a trigger and the goto marker the rally point. A building
// placed by default (scene buildings, capitals) is then placed and completed at once; a free
// scene building that is not is placed unfinished; previews and buildings created unfinished
// were initialised and placed by their creator.
#include "entities/building.h"

#include <fmt/format.h>

#include "economy/builder.h"
#include "economy/building_drop_off.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_generator.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building_health.h"
#include "entities/building_placer.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/physics/collider.h"
#include "platform/scene.h"

namespace rts {
namespace {

constexpr Color kPreviewColor{0, 1, 0, 0.5f};

// Gives the faction's entry in the game manager's list, or null without a manager or for an ID
// outside the list. With four factions, 0 to 3 give an entry, while 4 and the -1 of free buildings
// give null, so callers must test the result. The pointer leads into the vector itself and is
// meant for immediate use, not for keeping.
GameManager::FactionInfo* Slot(int factionID) {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size())) return nullptr;
  return &gm->Factions[factionID];
}

}  // namespace

// Looks up the sibling components once. Any of them may be absent on a given building, so each use
// elsewhere tests the reference first.
void Building::Awake() {
  FactionEntity::Awake();
  Type = FactionEntityTypes::building;
  PlacerComp = GetComponent<BuildingPlacer>();
  HealthComp = GetComponent<BuildingHealth>();
  NavObstacle = GetComponent<NavMeshObstacle>();
  BoundaryCollider = GetComponent<Collider>();
  BorderComp = GetComponent<Border>();
  DropOffComp = GetComponent<BuildingDropOff>();
  WorkerMgr = GetComponent<WorkerManager>();
  GeneratorComp = GetComponent<ResourceGenerator>();
}

void Building::Start() {
  if (Collider* boundary = BoundaryCollider.get())
    boundary->SetTrigger(true);
  else
    Log::Error(
        "[Building]: The building parent object must have a collider to represent the building's "
        "boundaries.");

  // The rally point begins as the marker object itself, and anything stored in RallyPoint before
  // the first frame is overwritten here.
  RallyPoint = gotoPosition;
  if (GameObject* marker = gotoPosition.get()) marker->SetActive(false);

  if (!placedByDefault) {
    if (Renderer* r = PlaneRenderer.get()) r->material().color = kPreviewColor;
    if (free && !Placed) {
      Init(-1);
      if (BuildingPlacer* placer = PlacerComp.get()) placer->PlaceBuilding();
    }
    return;
  }
  // For a building made by BuildingManager this is the second Init, so factionID must already hold
  // the right faction when the first frame starts.
  Init(factionID);
  // Placing must come before the health is added, because placement puts health at 0. With a
  // maximum of 200, the building goes from 0 to 200, which reaches OnMaxHealthReached and from
  // there CompleteConstruction and OnBuilt. In the reverse order it would be left standing
  // unfinished.
  if (BuildingPlacer* placer = PlacerComp.get()) placer->PlaceBuilding();
  if (BuildingHealth* health = HealthComp.get())
    health->AddHealthLocal(health->MaxHealth(), nullptr);
}

// Only workers whose Builder still targets this building are stopped, so one that has already been
// given another target keeps it. When the whole scene is unloading, no orders are touched.
void Building::OnDestroy() {
  if (Scene* s = scene(); s && s->unloading()) return;
  if (WorkerManager* workers = WorkerMgr.get())
    for (Unit* u : workers->GetAll())
      if (Builder* builder = u->BuilderComp.get(); builder && builder->GetTarget() == this)
        builder->Stop();
}

void Building::UpdateAttackComp(AttackEntity* attackEntity) {
  if (attackEntity)
    Log::Error(
        fmt::format("[Building]: {} was given an attack that is not a building attack.", _name));
}

// Init runs first because the plane test below reads the faction it binds. The plane is shown only
// for the local player's own, non-free buildings.
void Building::InitPlacementInstance(int fID, Border* buildingCenter) {
  Init(fID);
  CurrentCenter = buildingCenter;
  Placed = false;
  if (BuildingPlacer* placer = PlacerComp.get()) {
    // The preview starts out as not placeable, so a click cannot confirm it until the placer has
    // judged a position.
    placer->CanPlace = false;
    placer->collisionAmount = 0;
  }
  if (!free && factionID == GameManager::PlayerFactionID)
    if (GameObject* p = plane.get()) p->SetActive(true);
  // With the obstacle off, a preview dragged across the map does not disturb the paths of units.
  if (NavMeshObstacle* obstacle = NavObstacle.get()) obstacle->SetEnabled(false);
}

// Last step of CompleteConstruction. The order matters for a building centre: its border is
// activated and becomes CurrentCenter before the bonus is switched on, so the bonus goes to the
// resources of its own new territory. Free buildings get no border, drop-off or population.
void Building::OnBuilt() {
  // The IsActive test keeps a centre from being listed twice in BuildingCenters or activating its
  // border again.
  if (Border* border = BorderComp.get(); border && !border->IsActive && !free) {
    if (FactionManager* fm = FactionMgr.get()) fm->BuildingCenters.push_back(this);
    border->Activate();
    CurrentCenter = border;
  }
  if (BuildingDropOff* dropOff = DropOffComp.get(); dropOff && !free) dropOff->Init();
  if (!free)
    if (GameManager::FactionInfo* slot = Slot(factionID))
      slot->UpdateMaxPopulation(addPopulation, true);
  ToggleResourceBonus(true);
}

// Shortens or restores the collection time of matching resources in the territory. GetBonus is
// negative: a durationReduction of 1 passes -1 when switched on and +1 when switched off.
// Resources that have since disappeared are skipped.
void Building::ToggleResourceBonus(bool enable) {
  if (bonusResources.empty()) return;
  if (!enable) {
    // Exactly what was applied comes off, whatever the territory holds now.
    for (const Ref<Resource>& ref : bonusResourcesApplied)
      if (Resource* r = ref.get())
        for (const BonusResource& bonus : bonusResources)
          if (bonus.GetResourceTypeName() == r->GetResourceName())
            r->UpdateCollectOneUnitDuration(-bonus.GetBonus());
    bonusResourcesApplied.clear();
    return;
  }
  const Border* centre = CurrentCenter.get();
  // A filled list means the bonus is already on, so a second call with true does not stack it. A
  // building outside every territory has nothing to apply it to.
  if (!centre || !bonusResourcesApplied.empty()) return;
  for (const Ref<Resource>& ref : centre->GetResourcesInRange()) {
    Resource* r = ref.get();
    if (!r) continue;
    bool applied = false;
    for (const BonusResource& bonus : bonusResources)
      if (bonus.GetResourceTypeName() == r->GetResourceName()) {
        r->UpdateCollectOneUnitDuration(bonus.GetBonus());
        applied = true;
      }
    // The resource is recorded once even when several bonuses match it, because switching off
    // walks all the bonuses again. Two entries of 1 and 0.5 for one type add -1.5 in total here
    // and +1.5 later; recording it twice would give back 3.
    if (applied) bonusResourcesApplied.push_back(r);
  }
}

// Mirrors the addition in OnBuilt: a building that added 5 takes 5 away. It does not check
// IsBuilt, so the caller must, or slots that were never granted would be removed.
void Building::RemovePopulationSlots() {
  if (GameManager::FactionInfo* slot = Slot(factionID))
    slot->UpdateMaxPopulation(-addPopulation, true);
}

// Tries the most specific order first: build at the rally building, then collect from the rally
// resource, then simply walk there. A unit lacking the needed component, or a target with no free
// worker position, falls through to the next choice. Without a rally point the unit gets no order.
void Building::SendUnitToRallyPoint(Unit& unit) {
  GameObject* rally = RallyPoint.get();
  if (!rally) return;
  if (Building* site = rally->GetComponent<Building>())
    if (Builder* builder = unit.BuilderComp.get())
      if (site->WorkerMgr && site->WorkerMgr->HasFreePosition()) {
        builder->SetTarget(site, InputMode::none);
        return;
      }
  if (Resource* resource = rally->GetComponent<Resource>())
    if (ResourceCollector* collector = unit.CollectorComp.get())
      if (resource->WorkerMgr && resource->WorkerMgr->HasFreePosition()) {
        collector->SetTarget(resource, InputMode::none);
        return;
      }
  if (MovementManager* mvtMgr = MovementManager::Instance.get())
    mvtMgr->Move(unit, rally->transform().position(), 0, nullptr, InputMode::movement);
}

// Falls back to the building's own position when no spawn object is set. Only the height is
// replaced: a spawn at (10, 7, 4) over ground of height 2 gives (10, 2, 4).
Vec3 Building::GetSpawnPosition() const {
  const GameObject* spawn = spawnPosition.get();
  Vec3 p = spawn ? spawn->transform().position() : transform().position();
  p.y = TerrainManager::SampleHeightAt(p);
  return p;
}

void Building::CheckContent(std::vector<ContentProblem>& out) const {
  FactionEntity::CheckContent(out);
  // Written as a negation so that a NaN radius is reported too; a plain test for 0 or less would
  // let it through.
  if (!(radius > 0))
    out.push_back({"/radius", fmt::format("expected a radius above 0, got {}", radius)});
  for (std::size_t i = 0; i < resources.size(); ++i)
    if (resources[i].Amount < 0)
      out.push_back({fmt::format("/resources/{}/Amount", i),
                     fmt::format("expected a cost of 0 or more, got {}", resources[i].Amount)});
  for (std::size_t i = 0; i < bonusResources.size(); ++i) {
    if (!bonusResources[i].resourceType.IsSet())
      out.push_back({fmt::format("/bonusResources/{}/resourceType", i),
                     "expected the name of a ResourceTypeInfo asset (required)"});
    // A negative reduction would turn the bonus into a penalty, since GetBonus flips its sign.
    if (bonusResources[i].durationReduction < 0)
      out.push_back({fmt::format("/bonusResources/{}/durationReduction", i),
                     fmt::format("expected seconds of 0 or more, got {}",
                                 bonusResources[i].durationReduction)});
  }
  // Placement tests the footprint of the boundary box: the building's first collider.
  const Collider* first = gameObject().GetComponent<Collider>();
  // The cast gives null both for a missing collider and for one of another shape, so a single
  // message covers both cases.
  if (!dynamic_cast<const BoxCollider*>(first))
    out.push_back({"", "expected a BoxCollider as the building's first collider (its boundary: "
                       "placement tests its footprint)"});
}

void Building::VisitFields(FieldVisitor& v) {
  FactionEntity::VisitFields(v);
  v("taskPanelCategory", taskPanelCategory);
  v("requiredBuildings", requiredBuildings);
  v("resources", resources, Count(64));
  v("radius", radius, Above(0).AtMost(1000));
  v("addPopulation", addPopulation, Between(0, 10000));
  v("bonusResources", bonusResources);
  v("placedByDefault", placedByDefault);
  v("spawnPosition", spawnPosition);
  v("gotoPosition", gotoPosition);
}

void Building::VisitState(FieldVisitor& v) {
  FactionEntity::VisitState(v);
  v("FactionCapital", FactionCapital);
  v("IsBuilt", IsBuilt);
  v("Placed", Placed);
  v("RallyPoint", RallyPoint);
  v("PlacerComp", PlacerComp);
  v("HealthComp", HealthComp);
  v("NavObstacle", NavObstacle);
  v("BoundaryCollider", BoundaryCollider);
  v("BorderComp", BorderComp);
  v("DropOffComp", DropOffComp);
  v("WorkerMgr", WorkerMgr);
  v("GeneratorComp", GeneratorComp);
  v("CurrentCenter", CurrentCenter);
  v("bonusResourcesApplied", bonusResourcesApplied);
}

}  // namespace rts
