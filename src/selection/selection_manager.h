#pragma once
// The player's selection and the orders of a click. Each frame it casts a ray under the pointer:
// a primary click selects what it hits, a secondary click gives the context order that fits the
// target and the selection (context_orders.cpp); a primary drag draws the selection box. It keeps
// ten selection groups on the number keys, flashes order targets and selects idle units.
//
// The selection is empty, some units of one faction, one building or one resource: never two
// kinds at once.
#include <array>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/physics/layers.h"
#include "platform/render.h"
#include "platform/statics.h"
#include "tasks/task_launcher.h"

namespace rts {

class Building;
class FactionEntity;
class Resource;
class SelectionEntity;
class Unit;

class SelectionManager : public Component {
  RTS_COMPONENT(SelectionManager)

 public:
  static inline SceneSingleton<SelectionManager> instance;
  static constexpr int kGroups = 10;

  // --- Designer data ---------------------------------------------------------------------------
  LayerMask RaycastLayerMask{1u};          ///< layers the click ray may hit
  AssetRef<Texture> UnitSelectionTexture;  ///< shown on a selected unit's plane
  AssetRef<Texture> BuildingSelectionTexture;
  AssetRef<Texture> ResourceSelectionTexture;
  KeyCode MultipleSelectionKey = KeyCode::LeftShift;  ///< held: selection adds instead of replacing
  /// Deselects everything (the on-screen deselect button presses it on touch).
  KeyCode DeselectKey = KeyCode::Escape;
  /// Selects the idle units (the HUD's idle button presses it).
  KeyCode SelectIdleUnitsKey = KeyCode::I;
  float DoubleClickSelectSize = 10;  ///< metres: reach of a double tap [>= 0]
  /// SelectIdleUnits takes only units that both build and collect.
  bool selectIdleWorkersOnly = true;
  bool EnableSelectionBox = true;  ///< a primary drag draws the box (the client draws it)
  float MinBoxSize = 1;            ///< pixels the pointer must travel before a drag is a box [>= 0]
  float FlashTime = 1;             ///< seconds an order target flashes [>= 0]
  Color FriendlyFlashColor{0, 1, 0, 1};
  Color EnemyFlashColor{1, 0, 0, 1};
  float FlashRepeatTime = 0.2f;  ///< seconds per flash toggle [>= 0]
  bool EnableSelectionGroups = true;
  AssetRef<AudioClip> GroupAssignedAudio;
  AssetRef<AudioClip> GroupEmptyAudio;

  // --- Run-time state --------------------------------------------------------------------------
  bool MultipleSelectionKeyDown = false;  ///< sampled every frame from MultipleSelectionKey
  /// In selection order; the first one decides faction checks. Never mixes factions.
  std::vector<Ref<Unit>> SelectedUnits;
  Ref<Building> SelectedBuilding;
  Ref<Resource> SelectedResource;
  Vec3 FirstMousePos{0, 0, 0};  ///< screen pixels where the drag started
  Vec3 LastMousePos{0, 0, 0};   ///< screen pixels of the latest drag point
  bool CreatedSelectionBox = false;  ///< a drag has started on the world (not on the UI)
  bool SelectionBoxEnabled = false;  ///< the drag is longer than MinBoxSize: the box shows
  std::array<std::vector<Ref<Unit>>, kGroups> SelectionGroups;

  // --- Units -----------------------------------------------------------------------------------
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
  /// The first selected unit that still exists, or null.
  Unit* FirstSelectedUnit() const;
  /// Every idle unit of the player (only workers with selectIdleWorkersOnly).
  void SelectIdleUnits();

  // --- Buildings -------------------------------------------------------------------------------
  void SelectBuilding(Building& building);
  void DeselectBuilding();
  bool IsBuildingSelected(const Building* building) const;
  void SelectResource(Resource& resource);
  void DeselectResource();
  bool IsResourceSelected(const Resource* resource) const;
  /// Asks the entity's selection component.
  bool IsFactionEntitySelected(const FactionEntity* entity) const;

  /// Flashes the selection plane of the faction entity or resource on `target`.
  void FlashSelection(GameObject* target, bool friendly);
  /// The number key that went down this frame (the first of 0 to 9 held), or -1.
  int GetNumKey() const;

  // --- Context orders (context_orders.cpp) -----------------------------------------------------
  /// `task` is the pending component task, or Null for a plain secondary click.
  void ActionOnBuilding(Building& building, TaskTypes task);
  void ActionOnUnit(Unit& target, TaskTypes task);
  void ActionOnResource(Resource& resource, TaskTypes task);
  /// The rally-point order of a secondary click with one of the player's buildings selected:
  /// `hitObject` is what the click ray hit, `selection` its selection component (or null).
  void ApplyRallyPoint(GameObject& hitObject, Vec3 hitPoint, SelectionEntity* selection);

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Click(bool primary);
  void UpdateSelectionBox();
  void SelectInBox();
  void CancelSelectionBox();
  void SelectionGroupKeys();
  /// The selected units, without `exclude`: an order onto one of them never includes itself.
  std::vector<Ref<Unit>> OrderedUnits(const Unit* exclude) const;
  bool FirstSelectedIsPlayers() const;
  /// Builders of the selection to a building of the player's (or a free one) that lacks health.
  void ConstructOrder(Building& building);
  /// The selected units (never the transport itself) into a transport unit or building.
  void EnterTransport(FactionEntity& transport);
  void Message(const std::string& text) const;
};

}  // namespace rts

