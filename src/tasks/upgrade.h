#pragma once
// An upgrade replaces one entity type of a faction by another for the rest of the match. The
// component sits on the source type's template (the unit or building it upgrades) and names the
// possible targets; tasks launch it through the upgrade manager.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"
#include "platform/render.h"
#include "economy/resource_manager.h"

namespace rts {

class Unit;
class Building;

template <class T>
class Upgrade : public Component {
 public:
  // --- Designer data ---------------------------------------------------------------------------
  std::vector<TemplateRef> target;  ///< the target types; a launch names one by index
  /// Templates carrying further upgrades launched (with target 0) after this one.
  std::vector<TemplateRef> triggerUnitUpgrades;
  std::vector<TemplateRef> triggerBuildingUpgrades;

  /// The unit or building type this upgrade replaces: the entity on its own object.
  T* GetSource() const { return GetComponent<T>(); }
  /// Target `id`'s entity; null outside the list or for a template without one.
  const T* GetTarget(int id) const {
    if (id < 0 || id >= static_cast<int>(target.size()) || !target[id]) return nullptr;
    return target[id]->template GetComponent<T>();
  }
  int GetTargetCount() const { return static_cast<int>(target.size()); }

  void VisitFields(FieldVisitor& v) override {
    v("target", target);
    v("triggerUnitUpgrades", triggerUnitUpgrades);
    v("triggerBuildingUpgrades", triggerBuildingUpgrades);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

 protected:
  Upgrade() = default;
  Upgrade(const Upgrade&) = default;
};

class UnitUpgrade : public Upgrade<Unit> {
  RTS_COMPONENT(UnitUpgrade)

 public:
  /// How the upgraded unit-creation tasks look.
  struct NewTaskInfo {
    std::string description;
    AssetRef<Sprite> icon;
    float reloadTime = 3;  ///< seconds [>= 0]
    std::vector<ResourceManager::Resources> newResources;
    void Fields(FieldVisitor& v) {
      v("description", description);
      v("icon", icon);
      v("reloadTime", reloadTime, Between(0, 3600));
      v("newResources", newResources);
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  NewTaskInfo newTaskInfo;

  void VisitFields(FieldVisitor& v) override {
    Upgrade<Unit>::VisitFields(v);
    v("newTaskInfo", newTaskInfo);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

class BuildingUpgrade : public Upgrade<Building> {
  RTS_COMPONENT(BuildingUpgrade)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  TemplateRef upgradeEffect;  ///< shown where the player's building is upgraded

  void VisitFields(FieldVisitor& v) override {
    Upgrade<Building>::VisitFields(v);
    v("upgradeEffect", upgradeEffect);
  }
};

}  // namespace rts
