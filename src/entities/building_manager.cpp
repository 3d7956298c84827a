/*
 * Creates buildings by copying a template, and searches lists of buildings that the caller passes
 * in. Creation sets the territory and faction on the copy, then either places it at once as
 * unfinished or flags it so that Building::Start places and completes it. The searches resolve
 * each reference as they go and keep nothing between calls. All of this is static and works
 * without the instance that Awake claims.
 */
#include "entities/building_manager.h"

#include <algorithm>

#include "entities/building.h"
#include "entities/border.h"
#include "entities/building_placer.h"
#include "platform/scene.h"

namespace rts {

void BuildingManager::Awake() {
  if (!instance.Claim(*this)) return;
}

Building* BuildingManager::CreatePlacedInstanceLocal(const Building* buildingTemplate,
                                                     Vec3 placementPosition,
                                                     Border* buildingCenter, int factionID,
                                                     bool placedByDefault) {
  Scene* s = Scene::Active();
  if (!buildingTemplate || !s) return nullptr;
  const GameObject& original = buildingTemplate->gameObject();
  GameObject& copy = s->Instantiate(original, placementPosition, original.transform().rotation());
  Building* building = copy.GetComponent<Building>();
  if (!building) return nullptr;
  // Set before placement and completion, because OnBuilt reads CurrentCenter when it applies the
  // collection bonus.
  building->CurrentCenter = buildingCenter;
  building->Init(factionID);
  if (placedByDefault) {
    // The first frame places and completes it (binding the faction once more).
    building->factionID = factionID;
    building->placedByDefault = true;
  } else if (BuildingPlacer* placer = building->PlacerComp.get()) {
    // An unfinished building has to be placed here, since Start returns early for it.
    placer->PlaceBuilding();
  }
  return building;
}

std::vector<Ref<Building>> BuildingManager::FilterBuildingList(
    const std::vector<Ref<Building>>& buildings, const std::string& code) {
  std::vector<Ref<Building>> out;
  for (const Ref<Building>& r : buildings)
    if (Building* b = r.get(); b && b->GetCode() == code) out.push_back(r);
  return out;
}

// An empty code list matches nothing and gives null.
Building* BuildingManager::GetClosestBuilding(Vec3 pos, const std::vector<std::string>& codes,
                                              const std::vector<Ref<Building>>& buildings) {
  Building* best = nullptr;
  float bestDistance = 0;
  for (const Ref<Building>& r : buildings) {
    Building* b = r.get();
    if (!b || std::find(codes.begin(), codes.end(), b->GetCode()) == codes.end()) continue;
    const float d = Distance(b->transform().position(), pos);
    // The first match is taken whatever its distance, so the initial 0 is never compared.
    // Distances of 5, 3 and 3 pick the second building.
    if (!best || d < bestDistance) {
      best = b;
      bestDistance = d;
    }
  }
  return best;
}

// Same search without the code filter; null when no entry still resolves.
Building* BuildingManager::GetClosestBuilding(Vec3 pos,
                                              const std::vector<Ref<Building>>& buildings) {
  Building* best = nullptr;
  float bestDistance = 0;
  for (const Ref<Building>& r : buildings) {
    Building* b = r.get();
    if (!b) continue;
    const float d = Distance(b->transform().position(), pos);
    if (!best || d < bestDistance) {
      best = b;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace rts
