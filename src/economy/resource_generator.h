#pragma once
// A building component that produces resources by itself once the building is built (a farm):
// each generator makes one unit of its type per period and either credits it at once or stores
// it until the store is full, to be collected by the player's button or automatically.
#include <vector>

#include "economy/resource_type_info.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"

namespace rts {

class Building;

class ResourceGenerator : public Component {
  RTS_COMPONENT(ResourceGenerator)

 public:
  struct Generator {
    // --- Designer data ---
    AssetRef<ResourceTypeInfo> resourceType;  ///< required
    AssetRef<Sprite> taskIcon;                ///< the collect button's icon
    bool autoCollect = false;                 ///< each unit goes straight to the stock
    bool isActive = true;
    float collectOneUnitTime = 1.5f;  ///< seconds per unit [> 0]
    int maxAmount = 50;               ///< store capacity [>= 1]
    // --- Run-time state ---
    float timer = 0;
    int currAmount = 0;

    const std::string& GetResourceName() const;
    Sprite* GetTaskIcon() const { return taskIcon.get(); }
    int GetCurrAmount() const { return currAmount; }
    bool IsMaxAmountReached() const { return currAmount >= maxAmount; }
    void ReloadTimer() { timer = collectOneUnitTime; }
    void Init() {
      currAmount = 0;
      ReloadTimer();
    }
    /// One frame of production for `building`'s faction.
    void OnProductionUpdate(Building& building);
    /// The store goes to `factionID`'s stock.
    void OnResourceCollected(int factionID);

    void Fields(FieldVisitor& v) {
      v("resourceType", resourceType);
      v("taskIcon", taskIcon);
      v("autoCollect", autoCollect);
      v("isActive", isActive);
      v("collectOneUnitTime", collectOneUnitTime, Above(0).AtMost(3600));
      v("maxAmount", maxAmount, Between(1, 1000000));
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  std::vector<Generator> generators;
  int taskPanelCategory = 0;
  AssetRef<AudioClip> collectionAudio;  ///< played when the player collects

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;

  int GetGeneratorsLength() const { return static_cast<int>(generators.size()); }
  Generator* GetGenerator(int id);
  int GetTaskPanelCategory() const { return taskPanelCategory; }
  /// The player pressed generator `generatorID`'s collect button.
  void CollectResources(int generatorID);

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
