#pragma once
// The factions' resource stocks: every price, refund and award in the game is an array of
// Resources records checked, taken and given back here. Resource objects on the map, the
// resource bar and the collection side come with the rest of the economy.
#include <string>
#include <vector>

#include "economy/resource_type_info.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class GameManager;

class ResourceManager : public Component {
  RTS_COMPONENT(ResourceManager)

 public:
  /// A cost record: `Amount` of the type called `Name`.
  struct Resources {
    std::string Name;  ///< a resource type's Name
    int Amount = 0;
    void Fields(FieldVisitor& v) {
      v("Name", Name);
      v("Amount", Amount, Between(0, 1000000));
    }
    bool operator==(const Resources&) const = default;
  };

  /// One resource type of the match, and in a faction's copy, its stock.
  struct ResourcesVars {
    AssetRef<ResourceTypeInfo> TypeInfo;
    int Amount = 0;      ///< the stock, in the per-faction copies
    bool ShowUI = true;  ///< shown in the player's resource bar
    void Fields(FieldVisitor& v) {
      v("TypeInfo", TypeInfo);
      v("ShowUI", ShowUI);
    }
  };

  struct FactionResourcesVars {
    std::vector<ResourcesVars> ResourcesTypes;  ///< parallel to ResourcesInfo
    /// A cost counts as affordable only when the stock holds ratio x cost [>= 1].
    float resourceNeedRatio = 1;
    float GetResourceNeedRatio() const { return resourceNeedRatio; }
    void SetResourceNeedRatio(float value) {
      if (value >= 1) resourceNeedRatio = value;
    }
  };

  static inline SceneSingleton<ResourceManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  std::vector<ResourcesVars> ResourcesInfo;  ///< the match's types; index = resource ID
  bool AutoCollect = true;                   ///< collected units go straight to the stock

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<FactionResourcesVars> FactionResourcesInfo;  ///< indexed by faction ID
  Ref<GameManager> gameMgr;  ///< handed over by the game manager when it finds this manager

  /// Builds every faction's stock from the types' starting amounts.
  void InitFactionResources();
  /// Index of the type called `name`, or -1.
  int GetResourceID(const std::string& name) const;
  /// Adds `amount` (negative removes) to a faction's stock. Unknown names and factions are
  /// ignored; the stock has no bounds.
  void AddResource(int factionID, const std::string& name, int amount);
  /// The stock, or -1 for an unknown name or faction.
  int GetResourceAmount(int factionID, const std::string& name) const;
  bool CheckResources(const std::vector<Resources>& required, int factionID) const;
  /// Takes without checking: callers check first.
  void TakeResources(const std::vector<Resources>& required, int factionID);
  void GiveBackResources(const std::vector<Resources>& required, int factionID);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
