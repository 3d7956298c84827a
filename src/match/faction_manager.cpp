/*
 * Keeps one faction's lists, limit counts and attack power in step as its units and buildings come
 * and go. Adding a unit also writes to the global unit list and to the other factions' enemy
 * lists, and removal walks the same lists again. Removals end in the defeat check, which can call
 * the game manager, whose defeat handling destroys what the faction still has and so may come back
 * into these methods. The requirement checks only read the building list.
 */
#include "match/faction_manager.h"

#include <algorithm>

#include "combat/unit_attack.h"
#include "economy/builder.h"
#include "economy/resource_collector.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "match/game_manager.h"

namespace rts {
namespace {

// Removes at most one entry and keeps the order of the rest. A null item matches only an entry
// whose target is gone, so passing the absent builder of a plain unit leaves live entries alone.
template <class T>
void EraseFirst(std::vector<Ref<T>>& list, const T* item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Ref<T>& r) { return r.get() == item; });
  if (it != list.end()) list.erase(it);
}

}  // namespace

void FactionManager::Awake() { GameMgr = GameManager::Instance; }

// The first entry with the code decides. With MaxAmount 3, a count of 2 gives false and 3 gives
// true; a maximum of 0 is reached from the start.
bool FactionManager::HasReachedLimit(const std::string& code) const {
  for (const auto& limit : Limits)
    if (limit.Code == code) return limit.CurrentAmount >= limit.MaxAmount;
  return false;
}

void FactionManager::UpdateLimitsList(const std::string& code, bool increment) {
  for (auto& limit : Limits) {
    if (limit.Code == code) {
      limit.CurrentAmount += increment ? 1 : -1;
      // Stops at the entry HasReachedLimit reads; a later duplicate of the code is never counted.
      return;
    }
  }
}

void FactionManager::CheckFactionDefeat() {
  GameManager* gameMgr = GameMgr.get();
  if (!gameMgr || gameMgr->GetDefeatCondition() != DefeatConditions::eliminateAll) return;
  // Tests for entries, not for live targets, so an entity that is never taken off its list holds
  // the defeat back.
  if (Units.empty() && Buildings.empty()) gameMgr->OnFactionDefeated(FactionID);
}

// Limits are not touched here, unlike in AddBuildingToList.
void FactionManager::AddUnitToLists(Unit& unit) {
  Units.push_back(&unit);
  UnitManager::allUnits->push_back(&unit);
  if (GameManager* gm = GameMgr.get())
    for (std::size_t i = 0; i < gm->Factions.size(); ++i)
      if (static_cast<int>(i) != unit.FactionID())
        if (FactionManager* other = gm->Factions[i].FactionMgr.get())
          other->EnemyUnits.push_back(&unit);
  if (Builder* builder = unit.BuilderComp.get()) Builders.push_back(builder);
  if (ResourceCollector* collector = unit.CollectorComp.get()) Collectors.push_back(collector);
  if (unit.AttackComp) {
    Army.push_back(&unit);
    UpdateCurrentAttackPower(unit, true);
  } else {
    NonArmy.push_back(&unit);
  }
}

void FactionManager::RemoveUnitFromLists(Unit& unit) {
  EraseFirst(Units, &unit);
  EraseFirst(UnitManager::allUnits.value(), &unit);
  // Uses the unit's current faction ID, so removal must come before an ID change. If a unit of
  // slot 0 already said 1, slot 1 would be skipped and keep it as an enemy.
  if (GameManager* gm = GameMgr.get())
    for (std::size_t i = 0; i < gm->Factions.size(); ++i)
      if (static_cast<int>(i) != unit.FactionID())
        if (FactionManager* other = gm->Factions[i].FactionMgr.get())
          EraseFirst(other->EnemyUnits, &unit);
  EraseFirst(Builders, unit.BuilderComp.get());
  EraseFirst(Collectors, unit.CollectorComp.get());
  if (unit.AttackComp) {
    EraseFirst(Army, &unit);
    UpdateCurrentAttackPower(unit, false);
  } else {
    EraseFirst(NonArmy, &unit);
  }
  UpdateLimitsList(unit.GetCode(), false);
  // Comes last because the unit must be off Units for the faction to count as empty.
  CheckFactionDefeat();
}

void FactionManager::AddBuildingToList(Building& building) {
  Buildings.push_back(&building);
  UpdateLimitsList(building.GetCode(), true);
}

void FactionManager::RemoveBuilding(Building& building, bool checkDefeat) {
  EraseFirst(Buildings, &building);
  UpdateLimitsList(building.GetCode(), false);
  if (checkDefeat) CheckFactionDefeat();
}

void FactionManager::CheckCollectorsDropOffBuilding() {
  // Loops over a copy, so a change to Collectors during an update cannot invalidate the iteration.
  for (const Ref<ResourceCollector>& ref : std::vector<Ref<ResourceCollector>>(Collectors))
    if (ResourceCollector* collector = ref.get(); collector && collector->IsActive())
      collector->UpdateDropOffBuilding();
}

void FactionManager::UpdateCurrentAttackPower(Unit& unit, bool add) {
  UnitAttack* attack = unit.AttackComp.get();
  if (!attack) return;
  // Subtracts the power the attack has now, not the one once added: 10 and 15 make 25, and
  // removing the 10 leaves 15 only if it is still 10.
  currentAttackPower += add ? attack->attackPower : -attack->attackPower;
}

bool FactionManager::HasBuiltBuilding(std::span<const std::string> codes) const {
  for (const Ref<Building>& ref : Buildings) {
    const Building* b = ref.get();
    if (b && b->IsBuilt && std::find(codes.begin(), codes.end(), b->GetCode()) != codes.end())
      return true;
  }
  return false;
}

// Alternatives within a requirement are joined by "or", the requirements by "and". For {A or B}
// and {C}, completed B and C pass, while A and B fail at the second.
bool FactionManager::CheckRequiredBuildings(const Building& refBuilding) const {
  std::vector<std::string> codes;
  for (const Building::RequiredBuilding& requirement : refBuilding.GetRequiredBuildings()) {
    // The alternatives are templates: what a placed building is compared by is their code.
    codes.clear();
    for (const TemplateRef& alternative : requirement.GetBuildingList())
      if (const GameObject* tmpl = alternative.get())
        if (const Building* b = tmpl->GetComponent<Building>()) codes.push_back(b->GetCode());
    if (!HasBuiltBuilding(codes)) return false;
  }
  return true;
}

bool FactionManager::AreBuildingsSpawned(std::span<const Building* const> buildingsList) const {
  for (const Building* listed : buildingsList) {
    if (!listed) return false;
    const std::string& code = listed->GetCode();
    // Looks for presence, not quantity: two listed buildings with the same code are both met by
    // one completed building.
    if (!HasBuiltBuilding(std::span<const std::string>(&code, 1))) return false;
  }
  return true;
}

void FactionManager::VisitState(FieldVisitor& v) {
  v("FactionID", FactionID);
  const std::size_t n = v.BeginArray("Limits", Limits.size());
  // The visitor may return a different count than it was given, so the list is resized before its
  // elements are visited.
  Limits.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      v("Code", Limits[i].Code);
      v("MaxAmount", Limits[i].MaxAmount);
      v("CurrentAmount", Limits[i].CurrentAmount);
      v.EndRecord();
    }
  }
  v.EndArray();
  v("Units", Units);
  v("Builders", Builders);
  v("Collectors", Collectors);
  v("Army", Army);
  v("NonArmy", NonArmy);
  v("EnemyUnits", EnemyUnits);
  v("Buildings", Buildings);
  v("BuildingCenters", BuildingCenters);
  v("DropOffBuildings", DropOffBuildings);
  v("currentAttackPower", currentAttackPower);
  v("GameMgr", GameMgr);
}

}  // namespace rts
