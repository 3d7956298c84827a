#pragma once
// The factions' resource stocks and the resources on the map. Every price, refund and award in
// the game is an array of Resources records checked, taken and given back here; the manager also
// keeps the list of resource objects, creates new ones and refreshes the player's resource bar.
#include <string>
#include <vector>

#include "economy/resource_type_info.h"
#include "platform/object.h"
#include "platform/statics.h"
#include "platform/ui/graphic.h"

namespace rts {

class GameManager;
class Resource;

class ResourceManager : public Component {
  RTS_COMPONENT(ResourceManager)

 public:
  /// A cost record: `Amount` of the type called `Name`. In content the name must be that of a
  /// ResourceTypeInfo asset, so a misspelt cost is refused when the content loads.
  struct Resources {
    std::string Name;  ///< a resource type's Name
    int Amount = 0;    ///< [>= 0] in content
    void Fields(FieldVisitor& v);
    bool operator==(const Resources&) const = default;
  };

  /// One resource type of the match, and in a faction's copy, its stock.
  struct ResourcesVars {
    AssetRef<ResourceTypeInfo> TypeInfo;
    int Amount = 0;      ///< the stock, in the per-faction copies
    int Gathered = 0;    ///< run-time: collected from the map and delivered, over the match
    bool ShowUI = true;  ///< shown in the player's resource bar
    Ref<Image> UIImage;  ///< icon slot in the resource bar
    Ref<Text> UIText;    ///< amount slot in the resource bar
    void Fields(FieldVisitor& v) {
      v("TypeInfo", TypeInfo);
      v("ShowUI", ShowUI);
      v("UIImage", UIImage);
      v("UIText", UIText);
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
  Ref<GameObject> ResourcesParent;           ///< parent of the map's resources; none: the scene
  std::vector<ResourcesVars> ResourcesInfo;  ///< the match's types; index = resource ID
  bool AutoCollect = true;  ///< collected units go straight to the stock, no drop-off trips
  Color ResourceSelectionColor{1, 1, 1, 1};

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<FactionResourcesVars> FactionResourcesInfo;  ///< indexed by faction ID
  std::vector<Ref<Resource>> AllResources;  ///< every resource on the map, each once
  int ResourcesAmount = 0;                  ///< resources listed at the first frame
  Ref<GameManager> gameMgr;  ///< handed over by the game manager when it finds this manager

  /// Builds every faction's stock from the types' starting amounts.
  void InitFactionResources();
  /// Index of the type called `name`, or -1.
  int GetResourceID(const std::string& name) const;
  /// Adds `amount` (negative removes) to a faction's stock. Unknown names and factions outside
  /// the slots (a free killer, a free building) are ignored; the stock has no bounds.
  void AddResource(int factionID, const std::string& name, int amount);
  /// AddResource for what the faction's workers collected; also counted in Gathered.
  void AddGatheredResource(int factionID, const std::string& name, int amount);
  /// The stock, or -1 for an unknown name or faction.
  int GetResourceAmount(int factionID, const std::string& name) const;
  bool CheckResources(const std::vector<Resources>& required, int factionID) const;
  /// Takes without checking: callers check first.
  void TakeResources(const std::vector<Resources>& required, int factionID);
  void GiveBackResources(const std::vector<Resources>& required, int factionID);
  /// Writes the player's stocks into the resource bar.
  void UpdateResourcesUI();

  /// Lists a resource (once); once every resource of the map is listed, the factions' borders
  /// claim what lies inside them.
  void RegisterResource(Resource& newResource);
  /// Takes a resource off the list (it left play).
  void UnregisterResource(const Resource& oldResource);
  /// A copy of `resourceTemplate`'s object at `spawnPosition`, initialised and offered to the
  /// active borders in order until one claims it; null without a template or a scene.
  static Resource* CreateResource(const Resource* resourceTemplate, Vec3 spawnPosition) {
    return CreateResourceLocal(resourceTemplate, spawnPosition);
  }
  static Resource* CreateResourceLocal(const Resource* resourceTemplate, Vec3 spawnPosition);
  /// The resources of type `name`, in list order (missing entries skipped).
  static std::vector<Ref<Resource>> FilterResourceList(const std::vector<Ref<Resource>>& list,
                                                       const std::string& name);

  void Awake() override;
  void Start() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
