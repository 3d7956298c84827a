#pragma once
// The player's current unit selection, the double-tap selection of nearby units of one type, and
// the flash of an order's target. Pointer picking, the selection box, selection groups, building
// and resource selection and the context orders come with the rest of the selection subsystem;
// whoever reads the input sets MultipleSelectionKeyDown each frame.
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/statics.h"

namespace rts {

class Unit;

class SelectionManager : public Component {
  RTS_COMPONENT(SelectionManager)

 public:
  static inline SceneSingleton<SelectionManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  AssetRef<Texture> UnitSelectionTexture;  ///< shown on a selected unit's plane
  float DoubleClickSelectSize = 10;        ///< metres: reach of a double tap
  float FlashTime = 1;                     ///< seconds an order target flashes
  Color FriendlyFlashColor{0, 1, 0, 1};
  Color EnemyFlashColor{1, 0, 0, 1};
  float FlashRepeatTime = 0.2f;  ///< seconds per flash toggle

  // --- Run-time state --------------------------------------------------------------------------
  bool MultipleSelectionKeyDown = false;  ///< held: selection adds instead of replacing
  /// In selection order; the first one decides faction checks. Never mixes factions.
  std::vector<Ref<Unit>> SelectedUnits;

  /// Selects `unit`, adding to the selection when `add` (same faction only). With the
  /// multiple-selection key held, an already selected unit is deselected instead.
  void SelectUnit(Unit& unit, bool add);
  /// Adds every unit of the player's faction with `unit`'s code within DoubleClickSelectSize.
  void SelectUnitsInRange(Unit& unit);
  void DeselectUnit(Unit& unit);
  void DeselectUnits();
  bool IsUnitSelected(const Unit* unit) const;
  /// Index in SelectedUnits, or -1.
  int GetSelectedUnitID(const Unit* unit) const;
  /// Flashes the selection plane of the faction entity on `target`.
  void FlashSelection(GameObject* target, bool friendly);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
