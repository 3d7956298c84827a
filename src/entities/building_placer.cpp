#include "entities/building_placer.h"

#include "entities/building.h"
#include "entities/building_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "camera/minimap_icon_manager.h"
#include "selection/selection_entity.h"

namespace rts {

void BuildingPlacer::Awake() { building = GetComponent<Building>(); }

void BuildingPlacer::PlaceBuilding() {
  Building* b = building.get();
  if (!b) return;
  b->Placed = true;
  if (NavMeshObstacle* obstacle = b->NavObstacle.get()) obstacle->SetEnabled(true);
  b->DisableSelectionPlane();
  if (MinimapIconManager* icons = MinimapIconManager::instance.get())
    if (SelectionEntity* s = b->GetSelection()) icons->AssignIcon(*s);

  BuildingHealth* health = b->HealthComp.get();
  if (health) health->CurrHealth = 0;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingPlaced(b);
  if (b->IsFree()) return;

  b->ToggleModel(false);
  if (FactionManager* fm = b->FactionMgr.get()) fm->AddBuildingToList(*b);
  if (health) health->CheckState(true);
}

void BuildingPlacer::VisitFields(FieldVisitor& v) {
  v("placeOutsideBorder", placeOutsideBorder);
  v("placeNearResource", placeNearResource);
  v("resourceRange", resourceRange);
}

void BuildingPlacer::VisitState(FieldVisitor& v) {
  v("building", building);
  v("NewPos", NewPos);
  v("CanPlace", CanPlace);
  v("collisionAmount", collisionAmount);
}

}  // namespace rts
