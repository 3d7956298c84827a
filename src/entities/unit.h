#pragma once
// The faction entity that moves and works. It binds the optional work components on its object,
// owns the animator state, its population cost, conversion to another faction, job cancelling,
// the building that created it and the double-tap gesture.
#include <span>
#include <vector>

#include "entities/faction_entity.h"
#include "platform/animator.h"

namespace rts {

class Builder;
class Building;
class FactionManager;
class ResourceCollector;
class UnitAttack;
class UnitHealth;
class UnitMovement;

enum class UnitAnimState : int {
  idle = 0,
  building = 1,
  collecting = 2,
  moving = 3,
  attacking = 4,
  healing = 5,
  converting = 6,
  takingDamage = 7,
  dead = 8,
};

class Unit : public FactionEntity {
  RTS_COMPONENT(Unit)

 public:
  enum class jobType : int {
    attack = 0,
    building = 1,
    collecting = 2,
    healing = 3,
    converting = 4,
    all = 5
  };

  /// Seconds in which a second tap counts as a double tap.
  static constexpr float kDoubleClickWindow = 0.5f;

  // --- Designer data ---------------------------------------------------------------------------
  int populationSlots = 1;  ///< population the unit occupies [>= 0]
  bool canBeConverted = true;
  Ref<Animator> animator;  ///< the model's animator (required)
  /// The unit's own animation set; the unit manager's default when none is given.
  AssetRef<AnimatorOverrideController> animatorOverrideController;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> Creator;       ///< new units go to its rally point
  /// Its creator reserved the unit's population when it queued it (CreateUnitLocal sets this);
  /// a unit placed in the scene takes its population when it first joins its faction.
  bool populationReserved = false;
  int LastWorkerPosID = 0;     ///< worker position last taken at a building or resource
  float doubleClickTimer = 0;  ///< seconds left of the double-tap window
  bool clickedOnce = false;    ///< the double-tap window is open
  UnitAnimState currAnimatorState = UnitAnimState::idle;
  /// While set, SetAnimState is ignored (movement holds it so that job stops do not flash idle).
  bool LockAnimState = false;
  Ref<UnitHealth> HealthComp;
  Ref<UnitMovement> MovementComp;
  Ref<UnitAttack> AttackComp;  ///< the active attack; replaced by the attack switcher
  Ref<Builder> BuilderComp;
  Ref<ResourceCollector> CollectorComp;

  int GetPopulationSlots() const { return populationSlots; }
  bool CanBeConverted() const { return canBeConverted; }
  UnitAnimState GetCurrAnimatorState() const { return currAnimatorState; }

  void UpdateAttackComp(AttackEntity* attackEntity) override;
  void Init(int fID) override;

  /// The player tapped the unit: a second tap inside the double-tap window selects every unit
  /// of this type nearby; otherwise the order flash stops, the unit is selected (added to the
  /// selection while the multiple-selection key is held) and, without that key, the window opens.
  void OnMouseClick();

  /// Changes the unit's faction to the converter's; ignored when it already belongs to it.
  void Convert(Unit& converter);
  void ConvertLocal(Unit& converter);
  /// Leaves the faction's registries (a free unit leaves every enemy list) and frees its
  /// population. `destroyed`: the unit is dying.
  void RemoveFromFaction(bool destroyed);
  /// Joins `factionMgr`'s faction: registries, colours, its capital as creator. Conversion does
  /// not charge population.
  void AssignFaction(FactionManager& factionMgr);

  /// Stops the work components that do `job` (every one for `all`), in the order attack,
  /// building, collecting, healing, converting.
  void CancelJob(jobType job);
  void CancelJob(std::span<const jobType> jobs);
  /// Not moving and no work component busy.
  bool IsIdle() const;

  /// Writes all nine animator flags for `newState`; ignored while LockAnimState is set.
  void SetAnimState(UnitAnimState newState);
  /// Installs `set` and restarts the current state so the new clips show at once.
  void SetAnimatorOverrideController(AnimatorOverrideController* set);
  void ResetAnimatorOverrideController();

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::UnitAnimState, "idle", "building", "collecting", "moving", "attacking",
               "healing", "converting", "takingDamage", "dead");
RTS_ENUM_NAMES(rts::Unit::jobType, "attack", "building", "collecting", "healing", "converting",
               "all");
