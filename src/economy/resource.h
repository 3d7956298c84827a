#pragma once
// A collectable object on the map (a tree, a mine, a berry bush): an amount that collectors take
// one unit at a time. A border claims it for the faction whose territory holds it.
#include <string>

#include "economy/resource_type_info.h"
#include "platform/object.h"
#include "platform/render.h"

namespace rts {

class Border;
class SelectionEntity;
class Treasure;
class Unit;
class WorkerManager;

class Resource : public Component {
  RTS_COMPONENT(Resource)

 public:
  /// Bonuses never bring the time to collect one unit below this [seconds], so collection speed
  /// stays a property of the map and never of the frame rate.
  static constexpr float kMinCollectOneUnitDuration = 0.25f;

  // --- Designer data ---------------------------------------------------------------------------
  AssetRef<ResourceTypeInfo> resourceType;  ///< required
  float radius = 2;               ///< collectors gather on a circle of this radius [> 0, metres]
  bool infiniteAmount = false;    ///< never runs out
  int amount = 1000;              ///< units left [>= 0]
  bool destroyOnEmpty = true;     ///< leaves the map when it runs out
  Ref<GameObject> plane;          ///< selection plane
  Ref<SelectionEntity> selection;  ///< what the click ray hits (on a child); none: not selectable
  bool canCollectOutsideBorder = false;  ///< any faction may collect it, in any territory
  float collectOneUnitDuration = 1.5f;   ///< seconds per unit, before bonuses [> 0]
  bool showCollectors = true;            ///< the HUD shows the collectors count
  bool showAmount = true;                ///< the HUD shows the amount

  // --- Run-time state --------------------------------------------------------------------------
  int ID = -1;         ///< index of the type in the manager's ResourcesInfo
  int FactionID = -1;  ///< faction whose territory holds it; -1 for none
  Ref<Border> ClaimedBy;  ///< the border that claimed it
  Ref<Treasure> TreasureComp;
  Ref<WorkerManager> WorkerMgr;
  Ref<Renderer> PlaneRenderer;
  /// Seconds added by the bonuses of buildings in its territory (negative shortens).
  float collectDurationBonus = 0;
  bool initiated = false;
  bool emptied = false;  ///< ResourceEmpty has been raised; it pays and empties once
  float flashTimer = 0;
  bool isFlashActive = false;

  const std::string& GetResourceName() const;
  float GetRadius() const { return radius; }
  bool IsInfinite() const { return infiniteAmount; }
  int GetAmount() const { return amount; }
  bool IsEmpty() const { return amount <= 0 && !infiniteAmount; }
  SelectionEntity* GetSelection() const;
  bool CanCollectOutsideBorder() const { return canCollectOutsideBorder; }
  /// The designer's time with the bonuses, never below kMinCollectOneUnitDuration.
  float GetCollectOneUnitDuration() const;
  /// Adds a building bonus (negative shortens); the bonuses add up and are kept apart from the
  /// designer's value so switching one off restores exactly what was there.
  void UpdateCollectOneUnitDuration(float value) { collectDurationBonus += value; }
  bool ShowCollectors() const { return showCollectors; }
  bool ShowAmount() const { return showAmount; }

  /// Runs once: type ID, faction none, registered with the resource manager.
  void Init();
  /// `value` is -1 per collected unit; the unit goes to `source`'s load, or with AutoCollect
  /// straight to its faction. `source` is the collecting unit (it may be null for scripts).
  void AddAmount(int value, Unit* source) { AddAmountLocal(value, source); }
  void AddAmountLocal(int value, Unit* source);
  /// Empties it: ResourceEmpty, the source's collector stopped, a treasure paid, and unless it
  /// stays when empty, off the map.
  void DestroyResource(Unit* source) { DestroyResourceLocal(source); }
  void DestroyResourceLocal(Unit* source);

  void EnableSelectionPlane(const AssetRef<Texture>& texture, Color color);
  void DisableSelectionPlane();
  void EnableSelectionFlash(float duration, float repeatTime, Color color);
  void DisableSelectionFlash();
  void SelectionFlash();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

  RTS_INVOKABLES(Resource, RTS_INVOKABLE_ENTRY(Resource, "SelectionFlash",
                                               &Resource::SelectionFlash))
};

}  // namespace rts
