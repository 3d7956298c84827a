#include "selection/selection_manager.h"

#include <algorithm>

#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/scene.h"

namespace rts {

void SelectionManager::Awake() {
  if (!instance.Claim(*this)) return;
  MultipleSelectionKeyDown = false;
}

bool SelectionManager::IsUnitSelected(const Unit* unit) const {
  return GetSelectedUnitID(unit) >= 0;
}

int SelectionManager::GetSelectedUnitID(const Unit* unit) const {
  if (!unit) return -1;
  for (std::size_t i = 0; i < SelectedUnits.size(); ++i)
    if (SelectedUnits[i].get() == unit) return static_cast<int>(i);
  return -1;
}

void SelectionManager::SelectUnit(Unit& unit, bool add) {
  if (unit.HealthComp && unit.HealthComp->IsDead()) return;
  const bool selected = IsUnitSelected(&unit);
  if (selected && MultipleSelectionKeyDown) {
    DeselectUnit(unit);
    return;
  }
  if (add) {
    if (!SelectedUnits.empty())
      if (const Unit* first = SelectedUnits.front().get();
          first && first->FactionID() != unit.FactionID())
        return;
    // A unit is listed once, also when a double tap reaches the unit that was tapped.
    if (selected) return;
    if (SelectedUnits.empty()) DeselectUnits();
  } else {
    DeselectUnits();
  }
  const UnitManager* unitMgr = UnitManager::Instance.get();
  unit.EnableSelectionPlane(UnitSelectionTexture,
                            unitMgr ? unitMgr->FreeUnitSelectionColor : Color{0, 0, 0, 1});
  SelectedUnits.push_back(&unit);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitSelected(&unit);
}

void SelectionManager::SelectUnitsInRange(Unit& unit) {
  const FactionManager* player = GameManager::PlayerFactionMgr.value().get();
  if (!player) return;
  // A copy: selecting never changes the faction's list, but a unit dying mid-walk could.
  const std::vector<Ref<Unit>> units = player->Units;
  for (const Ref<Unit>& ref : units) {
    Unit* u = ref.get();
    if (!u || u->GetCode() != unit.GetCode()) continue;
    if (Distance(u->transform().position(), unit.transform().position()) <= DoubleClickSelectSize)
      SelectUnit(*u, true);
  }
}

void SelectionManager::DeselectUnits() {
  const std::vector<Ref<Unit>> units = std::move(SelectedUnits);
  SelectedUnits.clear();
  for (const Ref<Unit>& ref : units)
    if (Unit* u = ref.get()) {
      u->DisableSelectionPlane();
      if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitDeselected(u);
    }
}

void SelectionManager::DeselectUnit(Unit& unit) {
  const int id = GetSelectedUnitID(&unit);
  if (id < 0) return;
  if (SelectedUnits.size() == 1) {
    DeselectUnits();
    return;
  }
  SelectedUnits.erase(SelectedUnits.begin() + id);
  unit.DisableSelectionPlane();
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitDeselected(&unit);
}

void SelectionManager::FlashSelection(GameObject* target, bool friendly) {
  if (!target) return;
  if (FactionEntity* entity = target->GetComponent<FactionEntity>())
    entity->EnableSelectionFlash(FlashTime, FlashRepeatTime,
                                 friendly ? FriendlyFlashColor : EnemyFlashColor);
}

void SelectionManager::VisitFields(FieldVisitor& v) {
  v("UnitSelectionTexture", UnitSelectionTexture);
  v("DoubleClickSelectSize", DoubleClickSelectSize);
  v("FlashTime", FlashTime);
  v("FriendlyFlashColor", FriendlyFlashColor);
  v("EnemyFlashColor", EnemyFlashColor);
  v("FlashRepeatTime", FlashRepeatTime);
}

void SelectionManager::VisitState(FieldVisitor& v) {
  v("MultipleSelectionKeyDown", MultipleSelectionKeyDown);
  v("SelectedUnits", SelectedUnits);
}

}  // namespace rts
