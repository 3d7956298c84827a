// The territory manager.
//
// Territory is added when a border of the faction is activated and taken away when that same
// border is deactivated (a centre destroyed or upgraded away). A centre destroyed before it was
// built never had a border, so it takes nothing away.
//
// Expansion: the timer runs while the covered share is below its maximum, reloading from
// expandReloadRange while the share is below its minimum or a collected kind runs dry, from
// growReloadRange otherwise. Each time it runs out it asks for one more centre, unless one is
// already on its way (being placed or under construction) or the faction has maxCenters, so a
// slow builder does not lead to a string of centres ordered at once. A request that cannot be
// paid or placed is simply dropped: the next run of the timer asks again.
//
// Where: a centre can only be placed inside a territory the faction already holds, so it goes
// into the centre nearest to the chosen deposit, on the line towards it and as far out as the
// placement circle allows; when that is still short of the deposit, the next centre goes on from
// the new one. The centre regulator of that centre counts it, so each centre holds its own
// instance (the capital's is the one the rest of the faction knows). A deposit whose site failed
// is left aside until the next new border changes the ground.
#include "npc/npc_territory_manager.h"

#include <cmath>
#include <numbers>

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "economy/resource_type_info.h"
#include "economy/treasure.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/terrain_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_resource_manager.h"
#include "platform/log.h"
#include "platform/time.h"

namespace rts {

namespace {
// Room left between the placement circle and the territory's edge: the copy's first outward
// steps must not take it out of the territory, which would end the job.
constexpr float kSiteMargin = 3;
// A site no nearer than this to the deposit it aims at, so the centre does not sit on it.
constexpr float kTargetClearance = 6;
}  // namespace

void NPCTerritoryManager::VisitFields(FieldVisitor& v) {
  v("centerRegulator", centerRegulator);
  v("expandOnDemand", expandOnDemand);
  VisitRange(v, "territoryRatio", territoryRatio, Between(0, 1));
  VisitRange(v, "expandReloadRange", expandReloadRange, Between(0, 3600));
  VisitRange(v, "growReloadRange", growReloadRange, Between(0, 3600));
  v("maxCenters", maxCenters, Between(1, 64));
  v("lowResourceAmount", lowResourceAmount, Between(0, 1000000));
}

void NPCTerritoryManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("currentTerritoryRatio", currentTerritoryRatio);
  v("expandTimer", expandTimer);
  v("isActive", isActive);
  v("expandTarget", expandTarget);
  v("blockedTargets", blockedTargets);
  // Handles differ from one match to the next in one process: only their number is state.
  int counted = static_cast<int>(countedBorders.size());
  v("countedBorders", counted);
}

void NPCTerritoryManager::InitManagers(NPCManager& manager, FactionManager& faction) {
  NPCComponent::InitManagers(manager, faction);
  terrainMgr = TerrainManager::Instance.get();
}

void NPCTerritoryManager::Awake() {
  currentTerritoryRatio = 0;
  isActive = true;
  expandTimer = expandReloadRange.getRandomValue();
}

void NPCTerritoryManager::OnEnable() { Subscribe(true); }
void NPCTerritoryManager::OnDisable() { Subscribe(false); }

void NPCTerritoryManager::Subscribe(bool on) {
  CustomEvents::BorderActivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCTerritoryManager::OnBorderActivated>(this), on);
  CustomEvents::BorderDeactivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCTerritoryManager::OnBorderDeactivated>(this), on);
  CustomEvents::BuildingPlaced.SetSubscribed(
      BuildingEventHandler::Bind<&NPCTerritoryManager::OnBuildingPlaced>(this), on);
  CustomEvents::BuildingStopPlacement.SetSubscribed(
      BuildingEventHandler::Bind<&NPCTerritoryManager::OnBuildingStopPlacement>(this), on);
}

void NPCTerritoryManager::ActivateCenterRegulator() {
  if (!centerRegulator) {
    Log::Error("The building center regulator hasn't been assigned in the NPC Territory Manager "
               "component!");
    return;
  }
  NPCManager* manager = npcMgr.get();
  NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr;
  if (!creator) return;
  if (auto* capital = creator->GetCapitalRegualtor())
    centerRegulatorIns = creator->ActivateBuildingRegulator(centerRegulator.get(), *capital);
}

void NPCTerritoryManager::EnsureCenterRegulator() {
  if (!centerRegulator || !centerRegulatorIns.expired()) return;
  ActivateCenterRegulator();
}

bool NPCTerritoryManager::Own(const Border* border) const {
  const Building* b = border ? border->building.get() : nullptr;
  return b && factionMgr && !b->IsFree() && b->FactionID() == FactionID();
}

void NPCTerritoryManager::OnBorderActivated(Border* border) {
  if (!Own(border)) return;
  for (std::uint32_t h : countedBorders)
    if (h == border->handle()) return;
  countedBorders.push_back(border->handle());
  blockedTargets.clear();
  UpdateCurrentTerritory(std::numbers::pi_v<float> * border->GetSize() * border->GetSize());
}

void NPCTerritoryManager::OnBorderDeactivated(Border* border) {
  if (!border) return;
  auto it = std::find(countedBorders.begin(), countedBorders.end(), border->handle());
  if (it == countedBorders.end()) return;
  countedBorders.erase(it);
  UpdateCurrentTerritory(-std::numbers::pi_v<float> * border->GetSize() * border->GetSize());
}

void NPCTerritoryManager::UpdateCurrentTerritory(float value) {
  const TerrainManager* terrain = terrainMgr.get();
  if (!terrain || terrain->mapSize <= 0) return;
  currentTerritoryRatio += value / terrain->mapSize;
  if (value > 0 && HasReachedMinTerritory()) isActive = false;
  if (value <= 0 && !HasReachedMinTerritory()) isActive = true;
}

bool NPCTerritoryManager::IsCenterKind(const Building* building) const {
  return building && factionMgr && !building->IsFree() && building->FactionID() == FactionID() &&
         building->gameObject().GetComponent<Border>();
}

void NPCTerritoryManager::OnBuildingPlaced(Building* building) {
  if (IsCenterKind(building)) expandTarget = nullptr;
}

void NPCTerritoryManager::OnBuildingStopPlacement(Building* building) {
  // Abandoned copies of other kinds, or announced without the copy, say nothing of our site.
  if (!IsCenterKind(building)) return;
  if (Resource* target = expandTarget.get()) blockedTargets.push_back(target);
  expandTarget = nullptr;
}

std::vector<std::string> NPCTerritoryManager::DryKinds() const {
  std::vector<std::string> dry;
  const NPCManager* manager = npcMgr.get();
  const NPCResourceCollector* collector = manager ? manager->resourceCollector_NPC.get() : nullptr;
  const NPCResourceManager* resources = manager ? manager->resourceManager_NPC.get() : nullptr;
  if (!collector || !resources) return dry;
  for (const NPCResourceCollector::CollectionInfo& ci : collector->collectionInfoList) {
    if (!ci.resourceTypeInfo) continue;
    const std::string& name = ci.resourceTypeInfo->Name;
    long long left = 0;
    bool endless = false;
    for (const NPCResourceManager::FactionResources& f : resources->factionResources)
      for (const auto* list : {&f.exploitedResources, &f.idleResources})
        for (const Ref<Resource>& r : *list) {
          const Resource* res = r.get();
          if (!res || res->IsEmpty() || res->GetResourceName() != name) continue;
          if (res->IsInfinite()) endless = true;
          left += res->GetAmount();
        }
    if (!endless && left <= lowResourceAmount) dry.push_back(name);
  }
  return dry;
}

NPCTerritoryManager::ExpansionSite NPCTerritoryManager::ChooseExpansionSite() const {
  ExpansionSite best;
  const NPCManager* manager = npcMgr.get();
  const FactionManager* fm = factionMgr.get();
  const ResourceManager* resources = ResourceManager::instance.get();
  const NPCResourceCollector* collector = manager ? manager->resourceCollector_NPC.get() : nullptr;
  const NPCBuildingRegulator* tmpl = centerRegulator.get();
  const GameManager* gm = GameManager::Instance.get();
  if (!fm || !resources || !collector || !tmpl || !gm) return best;

  const std::vector<std::string> dry = DryKinds();
  auto isDry = [&](const std::string& n) { return std::find(dry.begin(), dry.end(), n) != dry.end(); };
  auto collected = [&](const std::string& n) {
    for (const NPCResourceCollector::CollectionInfo& ci : collector->collectionInfoList)
      if (ci.resourceTypeInfo && ci.resourceTypeInfo->Name == n) return true;
    return false;
  };
  auto insideOtherBorder = [&](const Vec3& at) {
    for (const Ref<Border>& ref : gm->AllBorders) {
      const Border* b = ref.get();
      const Building* c = b ? b->building.get() : nullptr;
      if (!b || !b->IsActive || !c || (!c->IsFree() && c->FactionID() == FactionID())) continue;
      if (DistanceXZ(c->transform().position(), at) < b->GetSize()) return true;
    }
    return false;
  };
  auto blocked = [&](const Resource* r) {
    for (const Ref<Resource>& b : blockedTargets)
      if (b.get() == r) return true;
    return false;
  };

  float bestDistance = 0;
  bool bestDry = false;
  for (const Ref<Resource>& ref : resources->AllResources) {
    Resource* r = ref.get();
    // A treasure pays once to whoever opens it and one that is collected anywhere needs no
    // territory: neither is worth a centre.
    if (!r || r->IsEmpty() || r->ClaimedBy || r->canCollectOutsideBorder || blocked(r)) continue;
    if (r->gameObject().GetComponent<Treasure>()) continue;
    const std::string& name = r->GetResourceName();
    if (!collected(name)) continue;
    const Vec3 at = r->transform().position();
    if (insideOtherBorder(at)) continue;
    // The faction's centre nearest to it: the new centre goes into that territory.
    Building* from = nullptr;
    float d = 0;
    for (const Ref<Building>& c : fm->BuildingCenters) {
      Building* centre = c.get();
      const Border* border = centre ? centre->BorderComp.get() : nullptr;
      if (!border || !border->IsActive) continue;
      const float dc = DistanceXZ(centre->transform().position(), at);
      if (!from || dc < d) {
        from = centre;
        d = dc;
      }
    }
    if (!from) return best;
    // A dry kind beats any other; then the nearer, the first listed on a tie.
    const bool dryKind = isDry(name);
    if (best.target && (bestDry && !dryKind)) continue;
    if (best.target && bestDry == dryKind && d >= bestDistance) continue;
    best.target = r;
    best.center = from;
    bestDistance = d;
    bestDry = dryKind;
  }
  if (!best.target) return best;

  // As far towards the deposit as the placement circle may go without leaving the territory,
  // and never on top of it.
  const Border* border = best.center->BorderComp.get();
  const Vec3 c = best.center->transform().position();
  const Vec3 t = best.target->transform().position();
  Vec3 dir(t.x - c.x, 0, t.z - c.z);
  const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
  if (len > 0) dir = Vec3(dir.x / len, 0, dir.z / len);
  const float reach = border->GetSize() - tmpl->buildAroundDistance - kSiteMargin;
  const float along = std::max(0.0f, std::min(reach, len - kTargetClearance));
  best.site = Vec3(c.x + dir.x * along, c.y, c.z + dir.z * along);
  return best;
}

namespace {
// Templates are never woken, so their component links are unset: ask the object.
bool IsCentreTemplate(const Building* prefab) {
  return prefab && prefab->gameObject().GetComponent<Border>();
}
}  // namespace

bool NPCTerritoryManager::CenterOnItsWay() const {
  const NPCManager* manager = npcMgr.get();
  if (const NPCBuildingPlacer* placer = manager ? manager->buildingPlacer_NPC.get() : nullptr)
    for (const NPCBuildingPlacer::PendingBuilding& job : placer->pendingBuildings)
      if (IsCentreTemplate(job.buildingPrefab)) return true;
  if (const FactionManager* fm = factionMgr.get())
    for (const Ref<Building>& r : fm->Buildings)
      if (const Building* b = r.get(); b && b->BorderComp && !b->IsBuilt) return true;
  return false;
}

int NPCTerritoryManager::CenterCount() const {
  int n = 0;
  if (const FactionManager* fm = factionMgr.get()) {
    for (const Ref<Building>& r : fm->BuildingCenters)
      if (r) ++n;
    for (const Ref<Building>& r : fm->Buildings)
      if (const Building* b = r.get(); b && b->BorderComp && !b->IsBuilt) ++n;
  }
  const NPCManager* manager = npcMgr.get();
  if (const NPCBuildingPlacer* placer = manager ? manager->buildingPlacer_NPC.get() : nullptr)
    for (const NPCBuildingPlacer::PendingBuilding& job : placer->pendingBuildings)
      if (IsCentreTemplate(job.buildingPrefab)) ++n;
  return n;
}

void NPCTerritoryManager::OnExpandRequest(bool autoRequest) {
  if (!autoRequest && !expandOnDemand) return;
  NPCManager* manager = npcMgr.get();
  NPCBuildingCreator* creator = manager ? manager->buildingCreator_NPC.get() : nullptr;
  if (!creator || !centerRegulator) return;
  const ExpansionSite where = ChooseExpansionSite();
  if (where.target) {
    NPCBuildingCreator::BuildingCenterRegulator* entry = creator->FindCenter(where.center);
    std::shared_ptr<NPCBuildingRegulator> ins =
        entry ? creator->ActivateBuildingRegulator(centerRegulator.get(), *entry) : nullptr;
    if (ins && creator->OnCreateBuildingRequestAt(ins.get(), false, where.center, where.site))
      expandTarget = where.target;
    return;
  }
  // Nothing free to reach: only the minimum share still asks for a centre, anywhere.
  if (!isActive) return;
  std::shared_ptr<NPCBuildingRegulator> ins = centerRegulatorIns.lock();
  auto* capital = creator->GetCapitalRegualtor();
  if (!ins || !capital) return;
  creator->OnCreateBuildingRequest(ins.get(), false, capital->buildingCenter.get(), false);
}

void NPCTerritoryManager::Update() {
  if (!npcMgr || HasReachedMaxTerritory()) return;
  const bool eager = isActive || !DryKinds().empty();
  // Something ran dry while the slow timer was running: do not wait it out.
  if (eager && expandTimer > expandReloadRange.max) expandTimer = expandReloadRange.getRandomValue();
  if (expandTimer > 0) {
    expandTimer -= Time::deltaTime;
    return;
  }
  expandTimer = (eager ? expandReloadRange : growReloadRange).getRandomValue();
  if (CenterOnItsWay() || CenterCount() >= maxCenters) return;
  OnExpandRequest(true);
}

}  // namespace rts
