// Building health.
//
// A building is created unbuilt, placed at 0 health, and completed when health reaches the
// maximum. The designer's states are kept in two stacks: inactive (not reached, the first state
// of the designer's list on top) and active (reached, the most recent on top). The designer's
// lists are never reordered: the stacks hold indices.
#include "entities/building_health.h"

#include "economy/builder.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"

namespace rts {

void BuildingHealth::State::ToggleShowChildObjects(bool show) const {
  for (const Ref<GameObject>& o : showChildObjects)
    if (GameObject* obj = o.get()) obj->SetActive(show);
}

// The flag is the active state itself, not whether the hiding applies: UpdateState passes false on
// entering a state and true on leaving it, the opposite of the show list.
void BuildingHealth::State::ToggleHideChildObjects(bool show) const {
  for (const Ref<GameObject>& o : hideChildObjects)
    if (GameObject* obj = o.get()) obj->SetActive(show);
}

void BuildingHealth::Awake() {
  FactionEntityHealth::Awake();
  building = GetComponent<Building>();
  if (Building* b = building.get()) b->IsBuilt = false;
  LoadStates(false);
}

// Pushes the indices backwards so that the first state ends up at the back, which is the top:
// three states give 2, 1, 0. It leaves lastState alone, so a shown state must be undone before the
// list in use is switched.
void BuildingHealth::LoadStates(bool built) {
  builtStatesInUse = built;
  inactiveStates.clear();
  activeStates.clear();
  const int n = static_cast<int>(StatesInUse().size());
  for (int i = n - 1; i >= 0; --i) inactiveStates.push_back(i);
}

void BuildingHealth::OnHealthUpdated(int value, FactionEntity* source) {
  FactionEntityHealth::OnHealthUpdated(value, source);
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnBuildingHealthUpdated(building.get(), static_cast<float>(value), source);
  // The sign of the change selects the direction; a change of 0 counts as falling.
  CheckState(value > 0);
}

// Stops every worker here whatever its target, both after construction and after a finished
// repair. In the repair case CompleteConstruction then returns early because IsBuilt is set.
void BuildingHealth::OnMaxHealthReached(int value, FactionEntity* source) {
  FactionEntityHealth::OnMaxHealthReached(value, source);
  if (Building* b = building.get())
    if (WorkerManager* workers = b->WorkerMgr.get())
      for (Unit* u : workers->GetAll())
        if (Builder* builder = u->BuilderComp.get()) builder->Stop();
  CompleteConstruction();
}

void BuildingHealth::CompleteConstruction() {
  Building* b = building.get();
  // A building on its way out is never completed: it has left its faction's lists already.
  if (!b || b->IsBuilt || isDead) return;
  // Set before the event and OnBuilt, so listeners already see a finished building.
  b->IsBuilt = true;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingBuilt(b);
  b->ToggleModel(true);
  // Must come before LoadStates. lastState is an index into the construction list, and after the
  // switch the same number would point at an unrelated built state, leaving the scaffolding on
  // show.
  UpdateState(-1);
  LoadStates(true);
  b->OnBuilt();
}

void BuildingHealth::CheckState(bool healthIncrease) {
  const Building* b = building.get();
  const bool built = b && b->IsBuilt;
  const std::vector<State>& states = StatesInUse();
  // True for rising health while unbuilt and for falling health once built, the two cases that
  // advance. Built states with thresholds 50 and 20 show the first at health 45 and the second at
  // 15. Each loop stops at the first state that does not qualify, so the designer's order matters.
  if (healthIncrease != built) {
    while (!inactiveStates.empty() && states[inactiveStates.back()].maxHealth >= CurrHealth) {
      const int s = inactiveStates.back();
      inactiveStates.pop_back();
      UpdateState(s);
      activeStates.push_back(s);
    }
  } else {
    // Healing from 15 to 30 leaves the state at 20 and shows the one at 50 again; above 50 nothing
    // is shown. The comparison is strict, so a state reached at exactly its threshold stays.
    while (!activeStates.empty() && CurrHealth > states[activeStates.back()].maxHealth) {
      inactiveStates.push_back(activeStates.back());
      activeStates.pop_back();
      UpdateState(activeStates.empty() ? -1 : activeStates.back());
    }
  }
}

// Undoes the old state before applying the new one. An object hidden by both is shown and then
// hidden again; the other way round it would end up visible.
void BuildingHealth::UpdateState(int newState) {
  const std::vector<State>& states = StatesInUse();
  if (lastState >= 0 && lastState < static_cast<int>(states.size())) {
    const State& last = states[lastState];
    if (!last.showAndHide) {
      if (GameObject* o = last.ChildObject.get()) o->SetActive(false);
    } else {
      last.ToggleShowChildObjects(false);
      last.ToggleHideChildObjects(true);
    }
  }
  if (newState >= 0 && newState < static_cast<int>(states.size())) {
    const State& next = states[newState];
    if (!next.showAndHide) {
      if (GameObject* o = next.ChildObject.get()) o->SetActive(true);
    } else {
      next.ToggleShowChildObjects(true);
      next.ToggleHideChildObjects(false);
    }
    lastState = newState;
  } else {
    lastState = -1;
  }
}

// Takes a lost or upgraded building out of its faction. A free building skips all of that and only
// raises the event.
void BuildingHealth::OnEntityDestroyed(bool upgrade) {
  Building* b = building.get();
  if (!b) return;
  if (!b->IsFree()) {
    // A centre gives up its whole territory, while an ordinary building only leaves the one it
    // stands in.
    if (Border* own = b->BorderComp.get())
      own->Deactivate();
    else if (Border* centre = b->CurrentCenter.get())
      centre->UnegisterBuilding(*b);
    FactionManager* fm = b->FactionMgr.get();
    if (fm)
      std::erase_if(fm->DropOffBuildings, [&](const Ref<Building>& d) { return d.get() == b; });
    // Population and bonuses are granted on completion, so a building lost during construction has
    // none to give back.
    if (b->IsBuilt) b->RemovePopulationSlots();
    if (fm) fm->RemoveBuilding(*b, !upgrade);
    if (b->IsBuilt) b->ToggleResourceBonus(false);
    GameManager* gm = GameManager::Instance.get();
    // An upgrade also removes the old capital, but it must not cost the faction the match.
    if (b->FactionCapital && gm && gm->GetDefeatCondition() == DefeatConditions::destroyCapital &&
        !upgrade)
      gm->OnFactionDefeated(b->FactionID());
  }
  // Upgrades raise no destroyed event, so listeners do not take them for a loss.
  if (!upgrade)
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingDestroyed(b);
}

void BuildingHealth::VisitFields(FieldVisitor& v) {
  FactionEntityHealth::VisitFields(v);
  v("constructionStates", constructionStates);
  v("builtStates", builtStates);
}

void BuildingHealth::VisitState(FieldVisitor& v) {
  FactionEntityHealth::VisitState(v);
  v("building", building);
  v("builtStatesInUse", builtStatesInUse);
  v("inactiveStates", inactiveStates);
  v("activeStates", activeStates);
  v("lastState", lastState);
}

}  // namespace rts
