// Drop-off building. It leaves its faction's list when the building is destroyed (building
// health); collectors walking to it then take the next one.
#include "economy/building_drop_off.h"

#include <algorithm>

#include "entities/building.h"
#include "match/faction_manager.h"

namespace rts {

void BuildingDropOff::Awake() { building = GetComponent<Building>(); }

Vec3 BuildingDropOff::GetDropOffPosition() const {
  if (const GameObject* p = dropOffPosition.get()) return p->transform().position();
  return transform().position();
}

float BuildingDropOff::GetDropOffRadius() const {
  // Tests the same reference as GetDropOffPosition, so the two results belong together: a set
  // position is walked to exactly, while the building's centre comes with its radius.
  if (dropOffPosition) return 0;
  const Building* b = building.get();
  return b ? b->GetRadius() : 0.f;
}

// isActive overrides both resource settings. With acceptAllResources off, types match by name,
// unset entries are skipped, and an empty list accepts nothing.
bool BuildingDropOff::CanDrop(const std::string& name) const {
  if (!isActive) return false;
  if (acceptAllResources) return true;
  return std::any_of(acceptedResources.begin(), acceptedResources.end(),
                     [&](const AssetRef<ResourceTypeInfo>& t) { return t && t->Name == name; });
}

void BuildingDropOff::Init() {
  Building* b = building.get();
  FactionManager* fm = b ? b->FactionMgr.get() : nullptr;
  if (!fm) return;
  const bool listed = std::any_of(fm->DropOffBuildings.begin(), fm->DropOffBuildings.end(),
                                  [&](const Ref<Building>& d) { return d.get() == b; });
  // A repeated Init adds no second entry for the building.
  if (!listed) fm->DropOffBuildings.push_back(b);
  // Runs after the building is listed, so collectors choosing again can find it, and also when it
  // was listed already.
  fm->CheckCollectorsDropOffBuilding();
}

void BuildingDropOff::VisitFields(FieldVisitor& v) {
  v("isActive", isActive);
  v("dropOffPosition", dropOffPosition);
  v("acceptAllResources", acceptAllResources);
  v("acceptedResources", acceptedResources);
}

}  // namespace rts
