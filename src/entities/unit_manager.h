#pragma once
// The scene-wide unit service: creates units from templates and keeps the list of every
// faction-owned unit.
#include <vector>

#include "match/custom_events.h"
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class Building;
class Unit;

class UnitManager : public Component {
  RTS_COMPONENT(UnitManager)

 public:
  static inline SceneSingleton<UnitManager> Instance;
  /// Every faction-owned unit, in registration order; faction managers add and remove them.
  static inline MatchStatic<std::vector<Ref<Unit>>> allUnits;

  // --- Designer data ---------------------------------------------------------------------------
  std::vector<Ref<Unit>> FreeUnits;          ///< the free units placed in the scene (for scripts)
  Color FreeUnitSelectionColor{0, 0, 0, 1};  ///< selection-plane colour of free units
  AssetRef<AnimatorOverrideController> DefaultAnimController;  ///< for units without their own

  /// Creates a unit from `unitTemplate` (a Unit on a template object) at `spawnPosition`.
  Unit* CreateUnit(const Unit* unitTemplate, Vec3 spawnPosition, int factionID, Building* createdBy,
                   bool freeUnit) {
    return CreateUnitLocal(unitTemplate, spawnPosition, factionID, createdBy, freeUnit);
  }
  /// Null without a template. The unit binds its faction before its first frame.
  Unit* CreateUnitLocal(const Unit* unitTemplate, Vec3 spawnPosition, int factionID,
                        Building* createdBy, bool freeUnit);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void OnUnitConverted(Unit* converter, Unit* converted);
};

}  // namespace rts
