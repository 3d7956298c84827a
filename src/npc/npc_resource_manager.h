#pragma once
// Decides which resources in the NPC faction's territory are exploited: when a border is
// activated each resource in it is drawn into use or held in reserve, and when an exploited
// resource runs dry a reserve one of the same kind takes its place. It also sets how much more
// than a price the faction wants in stock before it spends.
#include <vector>

#include "npc/npc_component.h"

namespace rts {

class Border;
class Building;
class Resource;
class ResourceManager;

class NPCResourceManager : public NPCComponent {
  RTS_COMPONENT(NPCResourceManager)

 public:
  struct FactionResources {
    Ref<Building> buildingCenter;
    std::vector<Ref<Resource>> idleResources;       ///< in reserve
    std::vector<Ref<Resource>> exploitedResources;  ///< handed to the collector
  };

  // --- Designer data ---
  FloatRange resourceNeedRatioRange{1, 1.2f};     ///< [0, 10]
  FloatRange resourceExploitRatioRange{0.8f, 1};  ///< chance of exploiting at once [0, 1]

  // --- Run-time state ---
  std::vector<FactionResources> factionResources;  ///< one per building centre
  Ref<ResourceManager> resourceMgr;

  /// A resource ran dry (or left play): it leaves the lists and the first reserve resource of
  /// the same kind in its centre is put to use.
  void OnExploitedResourceEmpty(Resource* resource);

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  void OnBorderActivated(Border* border);
  void OnBorderDeactivated(Border* border);
  void OnResourceEmpty(Resource* resource);
};

}  // namespace rts
