// Building.
//
// The first frame makes the boundary a trigger and the goto marker the rally point. A building
// placed by default (scene buildings, capitals) is then placed and completed at once; a free
// scene building that is not is placed unfinished; previews and buildings created unfinished
// were initialised and placed by their creator.
#include "entities/building.h"

#include <fmt/format.h>

#include "entities/building_health.h"
#include "entities/building_placer.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/physics/collider.h"

namespace rts {
namespace {

constexpr Color kPreviewColor{0, 1, 0, 0.5f};

GameManager::FactionInfo* Slot(int factionID) {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size())) return nullptr;
  return &gm->Factions[factionID];
}

}  // namespace

void Building::Awake() {
  FactionEntity::Awake();
  Type = FactionEntityTypes::building;
  PlacerComp = GetComponent<BuildingPlacer>();
  HealthComp = GetComponent<BuildingHealth>();
  NavObstacle = GetComponent<NavMeshObstacle>();
  BoundaryCollider = GetComponent<Collider>();
}

void Building::Start() {
  if (Collider* boundary = BoundaryCollider.get())
    boundary->SetTrigger(true);
  else
    Log::Error(
        "[Building]: The building parent object must have a collider to represent the building's "
        "boundaries.");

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
  Init(factionID);
  if (BuildingPlacer* placer = PlacerComp.get()) placer->PlaceBuilding();
  if (BuildingHealth* health = HealthComp.get())
    health->AddHealthLocal(health->MaxHealth(), nullptr);
}

void Building::UpdateAttackComp(AttackEntity* attackEntity) {
  if (attackEntity)
    Log::Error(
        fmt::format("[Building]: {} was given an attack that is not a building attack.", _name));
}

void Building::InitPlacementInstance(int fID) {
  Init(fID);
  Placed = false;
  if (BuildingPlacer* placer = PlacerComp.get()) {
    placer->CanPlace = false;
    placer->collisionAmount = 0;
  }
  if (!free && factionID == GameManager::PlayerFactionID)
    if (GameObject* p = plane.get()) p->SetActive(true);
  if (NavMeshObstacle* obstacle = NavObstacle.get()) obstacle->SetEnabled(false);
}

void Building::OnBuilt() {
  if (!free)
    if (GameManager::FactionInfo* slot = Slot(factionID))
      slot->UpdateMaxPopulation(addPopulation, true);
  ToggleResourceBonus(true);
}

void Building::ToggleResourceBonus(bool /*enable*/) {
  // The bonus applies to the resources of the building's territory, which borders keep; with no
  // territory there is nothing to change.
}

void Building::RemovePopulationSlots() {
  if (GameManager::FactionInfo* slot = Slot(factionID))
    slot->UpdateMaxPopulation(-addPopulation, true);
}

void Building::SendUnitToRallyPoint(Unit& unit) {
  GameObject* rally = RallyPoint.get();
  if (!rally) return;
  if (MovementManager* mvtMgr = MovementManager::Instance.get())
    mvtMgr->Move(unit, rally->transform().position(), 0, nullptr, InputMode::movement);
}

Vec3 Building::GetSpawnPosition() const {
  const GameObject* spawn = spawnPosition.get();
  Vec3 p = spawn ? spawn->transform().position() : transform().position();
  p.y = TerrainManager::SampleHeightAt(p);
  return p;
}

void Building::CheckContent(std::vector<ContentProblem>& out) const {
  FactionEntity::CheckContent(out);
  if (!(radius > 0))
    out.push_back({"/radius", fmt::format("expected a radius above 0, got {}", radius)});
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
}

}  // namespace rts
