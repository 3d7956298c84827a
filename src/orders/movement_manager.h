#pragma once
// Group movement: the one service through which every unit receives a destination. It turns a
// destination into one free, reachable spot per unit, placing units on rings around it (the
// circle formation) and giving each unit the free spot nearest to it, ring by ring for groups of
// mixed types; for attacks it surrounds the target at the attackers' stopping distances. Each
// unit's movement component then does the navigation.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/input_mode.h"
#include "platform/object.h"
#include "platform/physics/layers.h"
#include "platform/statics.h"

namespace rts {

class MvtTargetEffect;
class Unit;
struct UnitAttackRange;

class MovementManager : public Component {
  RTS_COMPONENT(MovementManager)

 public:
  /// One group of units that move or attack together.
  struct UnitTypes {
    std::string Code;  ///< unit code of the group's first unit
    float Radius = 0;  ///< agent radius of the group's first unit
    /// Attack range type of the group's first unit; null without an attack. Compared by
    /// identity: two attacks share a group when they use the very same range type.
    const UnitAttackRange* RangeType = nullptr;
    std::vector<Ref<Unit>> UnitsList;
  };

  enum class UnitSortType : int { UnitStopDistance = 0, BuildingStopDistance = 1, Radius = 2 };

  /// Which units of a group attack take the target, and whether the order is acknowledged.
  enum class AttackModes : int {
    Change = 0,    ///< every unit that can engage it, also one that already has a target
    Assigned = 1,  ///< units that engage on assignment and have no target yet; acknowledged
    Full = 2,      ///< units that engage on assignment, also those with a target; acknowledged
    None = 3,      ///< units that have no target yet
  };

  static inline SceneSingleton<MovementManager> Instance;

  // --- Designer data ---------------------------------------------------------------------------
  LayerMask GroundUnitLayerMask;     ///< layers whose colliders block a spot for ground units
  LayerMask AirUnitLayerMask;        ///< the same for flying units
  float MvtStoppingDistance = 0.1f;  ///< stopping distance handed to every path [metres]
  Ref<MvtTargetEffect> MvtTargetEffectObj;  ///< marker shown at a group move's destination

  // --- One unit and groups ----------------------------------------------------------------------
  /// Moves one unit. `circleRadius` is the first ring tried when the destination itself cannot
  /// be used; `targetObj` what the unit heads for (none for a plain move); `targetMode` what its
  /// movement does on arrival.
  void Move(Unit& unit, Vec3 destination, float circleRadius, GameObject* targetObj,
            InputMode targetMode) {
    MoveLocal(unit, destination, circleRadius, targetObj, targetMode);
  }
  void MoveLocal(Unit& unit, Vec3 destination, float circleRadius, GameObject* targetObj,
                 InputMode targetMode);
  void Move(std::span<const Ref<Unit>> units, Vec3 destination, float circleRadius,
            GameObject* targetObj, InputMode targetMode) {
    MoveLocal(units, destination, circleRadius, targetObj, targetMode);
  }
  void MoveLocal(std::span<const Ref<Unit>> units, Vec3 destination, float circleRadius,
                 GameObject* targetObj, InputMode targetMode);

  /// One unit (which must have an attack) attacks the unit or building on `targetObj`.
  void LaunchAttack(Unit& unit, GameObject& targetObj, AttackModes attackMode) {
    LaunchAttackLocal(unit, targetObj, attackMode);
  }
  void LaunchAttackLocal(Unit& unit, GameObject& targetObj, AttackModes attackMode);
  void LaunchAttack(std::span<const Ref<Unit>> units, GameObject& targetObj,
                    AttackModes attackMode) {
    LaunchAttackLocal(units, targetObj, attackMode);
  }
  void LaunchAttackLocal(std::span<const Ref<Unit>> units, GameObject& targetObj,
                         AttackModes attackMode);

  // --- Building blocks ---------------------------------------------------------------------------
  /// No collider of the unit's blocking layers within its agent radius of `destination`, and a
  /// navigable point for its areas within the same distance. Only then is `mvtPos` set, to that
  /// navigable point.
  bool IsDestinationClear(Vec3 destination, const Unit& unit, Vec3& mvtPos) const;
  /// The free spots of one ring of radius `circleRadius` around `origin`, in slot order. The ring
  /// has floor(2 pi R / 2a) slots for agent radius a, the first at 360/n degrees.
  std::vector<Vec3> CircleFormation(Vec3 origin, float circleRadius, const Unit& unit) const;
  /// The index of the position nearest to `refPos`; the earlier one on a tie. The list must not
  /// be empty.
  static int GetClosestPosID(const std::vector<Vec3>& positions, Vec3 refPos);
  /// Splits units into groups in order of first appearance: by unit code, or with
  /// `forceAttackComp` by attack range type (units without an attack are left out).
  static std::vector<UnitTypes> SetSelectedUnitsTypes(std::span<const Ref<Unit>> units,
                                                      bool forceAttackComp);
  /// Orders four or more groups by ascending key, equal keys keeping their order; one to three
  /// groups keep their order of first appearance.
  static void SortSelectedUnitTypes(UnitSortType sortBy, std::vector<UnitTypes>& groups);
  /// Orders units by distance to `destination`, equal distances keeping their order; missing
  /// entries keep their places.
  static void SortUnitsByDistance(std::vector<Ref<Unit>>& units, Vec3 destination);
  /// A random free, reachable spot within `range` of `origin`, or the unit's own position.
  static Vec3 GetRandomMovablePosition(Vec3 origin, float range, const Unit& unit,
                                       std::uint32_t areaMask);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  /// Refills `spots` ring by ring from `circleRadius` (enlarged by `step` after each ring) until
  /// it holds a spot. Rings that cannot reach navigable ground (inside a lake or a big building)
  /// are skipped in one go, and the search ends once the rings have left the navigation mesh's
  /// rectangle, or at once for an origin outside it. False when it gave up; the radius is then
  /// left where it started.
  bool FillRing(std::vector<Vec3>& spots, Vec3 origin, float& circleRadius, float step,
                const Unit& unit) const;
  void ShowPlayerMessage(const std::string& text) const;
  /// The attack-order acknowledgement: the target flashes and the attack's order sound plays.
  void AttackOrderFeedback(const Unit& unit, GameObject& target) const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::MovementManager::UnitSortType, "UnitStopDistance", "BuildingStopDistance",
               "Radius");
RTS_ENUM_NAMES(rts::MovementManager::AttackModes, "Change", "Assigned", "Full", "None");
