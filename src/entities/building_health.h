#pragma once
// A building's health: construction from 0 to the maximum (which completes it), the designer's
// health states shown as health crosses their thresholds, and the building's removal from its
// faction when it is destroyed.
#include <vector>

#include "entities/faction_entity_health.h"

namespace rts {

class Building;

class BuildingHealth : public FactionEntityHealth {
  RTS_COMPONENT(BuildingHealth)

 public:
  /// Child objects shown (and others hidden) while health is at or below `maxHealth`: scaffolding
  /// during construction, fire and smoke once built.
  struct State {
    int maxHealth = 50;       ///< threshold
    bool showAndHide = true;  ///< use the two lists; false: activate ChildObject alone
    Ref<GameObject> ChildObject;
    std::vector<Ref<GameObject>> showChildObjects;
    std::vector<Ref<GameObject>> hideChildObjects;

    int GetMaxHealth() const { return maxHealth; }
    bool CanShowAndHide() const { return showAndHide; }
    GameObject* GetChildObject() const { return ChildObject.get(); }
    void ToggleShowChildObjects(bool show) const;
    void ToggleHideChildObjects(bool show) const;

    void Fields(FieldVisitor& v) {
      v("maxHealth", maxHealth, AtLeast(0));
      v("showAndHide", showAndHide);
      v("ChildObject", ChildObject);
      v("showChildObjects", showChildObjects);
      v("hideChildObjects", hideChildObjects);
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  std::vector<State> constructionStates;  ///< used while under construction
  std::vector<State> builtStates;         ///< used once built

  // --- Run-time state --------------------------------------------------------------------------
  // The stacks hold indices into the list in use (construction states until completion, built
  // states after), the top at the back.
  Ref<Building> building;
  bool builtStatesInUse = false;
  std::vector<int> inactiveStates;  ///< not reached yet
  std::vector<int> activeStates;    ///< reached, the most recent on top
  int lastState = -1;               ///< the state shown, or -1

  /// Moves through the states after a health change. Advancing (health rising during
  /// construction, or falling once built) reaches every state whose threshold is at least the
  /// current health; retreating leaves every state whose threshold is strictly below it.
  void CheckState(bool healthIncrease);
  /// Undoes the shown state and applies `newState` (an index into the list in use, or -1).
  virtual void UpdateState(int newState);
  /// Marks the building built, shows its model, loads the built states and runs OnBuilt.
  /// Nothing happens on a building that is already built (a finished repair).
  void CompleteConstruction();

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 protected:
  void OnMaxHealthReached(int value, FactionEntity* source) override;
  void OnHealthUpdated(int value, FactionEntity* source) override;
  void OnEntityDestroyed(bool upgrade) override;

 private:
  const std::vector<State>& StatesInUse() const {
    return builtStatesInUse ? builtStates : constructionStates;
  }
  void LoadStates(bool built);
};

}  // namespace rts
