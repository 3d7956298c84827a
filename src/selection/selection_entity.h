#pragma once
// The part of a selectable object that the click ray hits: a trigger collider on a child of the
// unit, building or resource, bound to its main object, and the holder of the object's minimap
// icon. The main object's own body stays out of the click ray (its layer is not in the ray's
// mask), so clicks always arrive here.
#include "platform/object.h"
#include "platform/render.h"

namespace rts {

class Building;
class FactionEntity;
class Resource;
class Unit;

class SelectionEntity : public Component {
 public:
  static constexpr const char* kTypeName = "SelectionEntity";

  // --- Designer data ---------------------------------------------------------------------------
  bool canSelect = true;         ///< false: the object cannot be selected
  bool selectOwnerOnly = false;  ///< only the player's faction may select it
  float minimapIconSize = 0.5f;  ///< the icon's scale [> 0]

  // --- Run-time state --------------------------------------------------------------------------
  Ref<FactionEntity> FactionEntityRef;  ///< the owning unit or building (set by it in Awake)
  Ref<GameObject> minimapIcon;          ///< the icon assigned, or none

  virtual void UpdateMainObject(GameObject& mainObject) = 0;
  virtual GameObject* GetMainObject() const = 0;
  virtual Color GetMinimapIconColor() const = 0;
  virtual bool CanSelect() const = 0;
  virtual void OnSelected() = 0;
  virtual bool IsSelected() const = 0;
  virtual void Deselect() = 0;
  virtual bool IsFree() const = 0;

  float GetMinimapIconSize() const { return minimapIconSize; }
  void UpdateMinimapIcon(GameObject* icon) { minimapIcon = icon; }
  void ToggleMinimapIcon(bool show);
  /// The free colour for free entities, else the owner's colour. Nothing without an icon.
  void UpdateMinimapIconColor();
  /// Hides the icon, detaches it and hands it back to the icon pool. Nothing without an icon.
  void DisableMinimapIcon();

  /// A primary click: OnSelected, unless the object cannot be selected, the pointer is over the
  /// UI or a building is being placed.
  void Select();

  /// Default layer, trigger collider, kinematic body: clicks hit it, nothing collides with it.
  void Start() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 protected:
  SelectionEntity() = default;
  SelectionEntity(const SelectionEntity&) = default;
};

class UnitSelection : public SelectionEntity {
  RTS_COMPONENT(UnitSelection)

 public:
  Ref<Unit> unit;

  void UpdateMainObject(GameObject& mainObject) override;
  GameObject* GetMainObject() const override;
  Color GetMinimapIconColor() const override;
  bool CanSelect() const override;
  void OnSelected() override;
  bool IsSelected() const override;
  void Deselect() override;
  bool IsFree() const override;
  void VisitState(FieldVisitor& v) override;
};

class BuildingSelection : public SelectionEntity {
  RTS_COMPONENT(BuildingSelection)

 public:
  Ref<Building> building;

  void UpdateMainObject(GameObject& mainObject) override;
  GameObject* GetMainObject() const override;
  Color GetMinimapIconColor() const override;
  bool CanSelect() const override;
  void OnSelected() override;
  bool IsSelected() const override;
  void Deselect() override;
  bool IsFree() const override;
  void VisitState(FieldVisitor& v) override;
};

class ResourceSelection : public SelectionEntity {
  RTS_COMPONENT(ResourceSelection)

 public:
  Ref<Resource> resource;

  void UpdateMainObject(GameObject& mainObject) override;
  GameObject* GetMainObject() const override;
  Color GetMinimapIconColor() const override;
  bool CanSelect() const override { return canSelect && resource; }
  void OnSelected() override;
  bool IsSelected() const override;
  void Deselect() override;
  bool IsFree() const override { return false; }
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
