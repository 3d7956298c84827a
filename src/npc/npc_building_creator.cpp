// The building creator.
//
// Centre entries follow the faction's borders: one is added when a border of the faction is
// activated and removed when it is deactivated. Borders, not building events, mark the life of
// a territory: an upgraded centre is replaced without BuildingDestroyed, and a centre destroyed
// before it was built never had a territory.
//
// When a centre entry goes, the territory manager's centre regulator and the population
// manager's population regulator may go with it (they live in the capital's entry). Both are
// then set up again in the first remaining centre, or in the next one activated, so losing the
// capital does not stop expansion and population for the rest of the match.
#include "npc/npc_building_creator.h"

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "entities/border.h"
#include "match/custom_events.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_manager.h"
#include "npc/npc_population_manager.h"
#include "npc/npc_territory_manager.h"
#include "platform/random.h"
#include "platform/time.h"

namespace rts {

// Only the list of templates is set on this component; delays, limits and placement choices come
// from the regulator templates themselves.
void NPCBuildingCreator::VisitFields(FieldVisitor& v) {
  v("independentBuildingRegulators", independentBuildingRegulators, Count(64));
}

// Centres and their regulators are visited in place and by position, and no entry is created here.
// The entries must therefore already exist, in the same order, for their state to reach the right
// one.
void NPCBuildingCreator::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("isActive", isActive);
  v("init", init);
  const std::size_t n = v.BeginArray("buildingCenterRegulators", buildingCenterRegulators.size());
  // The count returned by the visitor may differ from the size passed in, so the second test keeps
  // the index inside the vector. The inner loop does the same.
  for (std::size_t i = 0; i < n && i < buildingCenterRegulators.size(); ++i) {
    v.Element(i);
    // EndRecord belongs only to a BeginRecord that returned true, so a refused record is skipped
    // whole.
    if (!v.BeginRecord("")) continue;
    BuildingCenterRegulator& c = buildingCenterRegulators[i];
    v("buildingCenter", c.buildingCenter);
    const std::size_t m = v.BeginArray("activeBuildingRegulators", c.activeBuildingRegulators.size());
    for (std::size_t j = 0; j < m && j < c.activeBuildingRegulators.size(); ++j) {
      v.Element(j);
      if (v.BeginRecord("")) {
        v("spawnTimer", c.activeBuildingRegulators[j].spawnTimer);
        // The instance writes its state into the same record as its timer. Entries made by
        // ActivateBuildingRegulator always hold an instance, which is why it is not tested.
        c.activeBuildingRegulators[j].instance->VisitState(v);
        v.EndRecord();
      }
    }
    v.EndArray();
    v.EndRecord();
  }
  v.EndArray();
}

// Clearing init makes the next border activation count as the faction's first again.
void NPCBuildingCreator::Awake() {
  buildingCenterRegulators.clear();
  isActive = false;
  init = false;
}

void NPCBuildingCreator::OnEnable() { Subscribe(true); }
void NPCBuildingCreator::OnDisable() { Subscribe(false); }
void NPCBuildingCreator::OnDestroy() { DestroyActiveRegulators(); }

// The two border events add and remove centre entries, while the four building events are only
// passed on to the regulator instances.
void NPCBuildingCreator::Subscribe(bool on) {
  CustomEvents::BorderActivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCBuildingCreator::OnBorderActivated>(this), on);
  CustomEvents::BorderDeactivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCBuildingCreator::OnBorderDeactivated>(this), on);
  CustomEvents::BuildingStartPlacement.SetSubscribed(
      BuildingEventHandler::Bind<&NPCBuildingCreator::OnBuildingStartPlacement>(this), on);
  CustomEvents::BuildingPlaced.SetSubscribed(
      BuildingEventHandler::Bind<&NPCBuildingCreator::OnBuildingPlaced>(this), on);
  CustomEvents::BuildingStopPlacement.SetSubscribed(
      BuildingEventHandler::Bind<&NPCBuildingCreator::OnBuildingStopPlacement>(this), on);
  CustomEvents::BuildingDestroyed.SetSubscribed(
      BuildingEventHandler::Bind<&NPCBuildingCreator::OnBuildingDestroyed>(this), on);
}

// Until this has run there is no resource manager to ask, and PickAffordable turns down every
// request.
void NPCBuildingCreator::Start() { resourceMgr = ResourceManager::instance.get(); }

Building* NPCBuildingCreator::OwnCenter(const Border* border) const {
  if (!border || !factionMgr) return nullptr;
  Building* b = border->building.get();
  if (!b || b->IsFree() || b->FactionID() != FactionID()) return nullptr;
  return b;
}

// The result points into the vector, so it must not be kept across the adding or removal of a
// centre. A null centre matches nothing, even if an entry's own reference has become empty.
NPCBuildingCreator::BuildingCenterRegulator* NPCBuildingCreator::FindCenter(const Building* center) {
  for (BuildingCenterRegulator& c : buildingCenterRegulators)
    if (center && c.buildingCenter.get() == center) return &c;
  return nullptr;
}

// A second activation for a centre that already has an entry is ignored, which keeps its instances
// and timers as they are.
void NPCBuildingCreator::OnBorderActivated(Border* border) {
  Building* center = OwnCenter(border);
  if (!center || FindCenter(center)) return;
  // The entry is appended and filled before the territory and population managers are called, so
  // they find a centre to set their own regulators up in. Appending also keeps the oldest centre
  // at the front, where GetCapitalRegualtor looks.
  buildingCenterRegulators.push_back({center, {}});
  // Appending may move the entries: work on the last one by index.
  for (const auto& t : independentBuildingRegulators)
    ActivateBuildingRegulator(t.get(), buildingCenterRegulators.back());
  NPCManager* manager = npcMgr.get();
  NPCTerritoryManager* territory = manager ? manager->territoryManager_NPC.get() : nullptr;
  NPCPopulationManager* population = manager ? manager->populationManager_NPC.get() : nullptr;
  // The first centre starts both managers' regulators. Later centres only make sure they exist,
  // which matters when the faction had lost the centre that held them.
  if (!init) {
    init = true;
    if (territory) territory->ActivateCenterRegulator();
    if (population) population->ActivatePopulationBuilding();
  } else {
    if (territory) territory->EnsureCenterRegulator();
    if (population) population->EnsurePopulationBuilding();
  }
}

// No faction test is needed, because only the faction's own centres ever get an entry and others
// are not found.
void NPCBuildingCreator::OnBorderDeactivated(Border* border) {
  if (!border) return;
  const Building* center = border->building.get();
  auto it = std::find_if(buildingCenterRegulators.begin(), buildingCenterRegulators.end(),
                         [&](const BuildingCenterRegulator& c) {
                           return center && c.buildingCenter.get() == center;
                         });
  if (it == buildingCenterRegulators.end()) return;
  // Erasing must come before the two Ensure calls. It drops the centre's instances and moves the
  // next oldest centre to the front, so the managers see the remaining centres and not the lost
  // one.
  buildingCenterRegulators.erase(it);
  if (NPCManager* manager = npcMgr.get()) {
    if (NPCTerritoryManager* t = manager->territoryManager_NPC.get()) t->EnsureCenterRegulator();
    if (NPCPopulationManager* p = manager->populationManager_NPC.get())
      p->EnsurePopulationBuilding();
  }
}

// Centres that already run this template keep their instance, since the other overload returns it
// unchanged.
void NPCBuildingCreator::ActivateBuildingRegulator(const NPCBuildingRegulator* buildingRegulator) {
  for (std::size_t i = 0; i < buildingCenterRegulators.size(); ++i)
    ActivateBuildingRegulator(buildingRegulator, buildingCenterRegulators[i]);
}

// Activating the same template twice in one centre gives back the existing instance, with its
// timer untouched. Null comes back when the template is missing, when it has no first prefab or
// when there is no manager. centerRegulator must be an entry of the live list, as the new instance
// is stored in it.
std::shared_ptr<NPCBuildingRegulator> NPCBuildingCreator::ActivateBuildingRegulator(
    const NPCBuildingRegulator* buildingRegulator, BuildingCenterRegulator& centerRegulator) {
  if (!buildingRegulator || !buildingRegulator->FirstPrefab()) return nullptr;
  if (ActiveBuildingRegulator* a = IsRegulatorActive(buildingRegulator, centerRegulator))
    return a->instance;
  NPCManager* manager = npcMgr.get();
  if (!manager) return nullptr;
  ActiveBuildingRegulator entry;
  // Each centre works on its own copy, so what one territory counts changes neither the template
  // nor the other centres. The template's address is kept as source to recognise the copy later.
  entry.instance = std::make_shared<NPCBuildingRegulator>(*buildingRegulator);
  entry.source = buildingRegulator;
  // The first request waits for both delays together: a reload of 10 s and a start delay of 30 s
  // make 40 s. Later requests wait for the reload alone.
  entry.spawnTimer = buildingRegulator->spawnReloadRange.getRandomValue() +
                     buildingRegulator->startCreatingAfter.getRandomValue();
  centerRegulator.activeBuildingRegulators.push_back(entry);
  // Init runs once the entry is in the list, so code it calls can already find the instance. The
  // entry in the list and the local one share the same instance.
  entry.instance->Init(*manager, *this, centerRegulator.buildingCenter.get());
  isActive = true;
  return entry.instance;
}

// Regulators are compared by template address, not by building code, so two templates for the same
// building run side by side.
NPCBuildingCreator::ActiveBuildingRegulator* NPCBuildingCreator::IsRegulatorActive(
    const NPCBuildingRegulator* nbr, BuildingCenterRegulator& centerRegulator) {
  for (ActiveBuildingRegulator& a : centerRegulator.activeBuildingRegulators)
    if (a.source == nbr) return &a;
  return nullptr;
}

void NPCBuildingCreator::DestroyActiveRegulators() { buildingCenterRegulators.clear(); }

// One removal per centre is enough, because ActivateBuildingRegulator allows a template only once
// in each.
void NPCBuildingCreator::DestroyActiveRegulator(const NPCBuildingRegulator* nbr) {
  for (BuildingCenterRegulator& c : buildingCenterRegulators) {
    auto& list = c.activeBuildingRegulators;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const ActiveBuildingRegulator& a) { return a.source == nbr; });
    if (it != list.end()) list.erase(it);
  }
}

NPCBuildingCreator::BuildingCenterRegulator* NPCBuildingCreator::GetCapitalRegualtor() {
  return buildingCenterRegulators.empty() ? nullptr : &buildingCenterRegulators.front();
}

// An instance at its maximum or in a territory that is full or inactive is passed over, and the
// search goes on to the next centre. The pointer returned is owned by its entry and lasts only as
// long as something holds that instance.
NPCBuildingRegulator* NPCBuildingCreator::GetActiveInstance(const NPCBuildingRegulator* source) {
  for (BuildingCenterRegulator& c : buildingCenterRegulators) {
    const Building* center = c.buildingCenter.get();
    const Border* border = center ? center->BorderComp.get() : nullptr;
    for (ActiveBuildingRegulator& a : c.activeBuildingRegulators) {
      if (a.source != source || a.instance->HasReachedMaxAmount()) continue;
      // The building goes where its instance counts: a territory that takes one more of it.
      if (border && border->IsActive && border->AllowBuildingInBorder(a.instance->code))
        return a.instance.get();
    }
  }
  return nullptr;
}

// This walks the faction's own list of centres, not the regulator entries, and takes the first
// whose border accepts one more building of this code.
Building* NPCBuildingCreator::GetFreeBuildingCenter(const Building& buildingToPlace) const {
  const FactionManager* fm = factionMgr.get();
  if (!fm) return nullptr;
  for (const Ref<Building>& r : fm->BuildingCenters)
    if (Building* c = r.get())
      if (const Border* border = c->BorderComp.get())
        if (border->AllowBuildingInBorder(buildingToPlace.GetCode())) return c;
  return nullptr;
}

// The flag is cleared and set again by any instance still short of its minimum and below its
// maximum. Once none is, the creator sleeps until Activate is called or a new regulator is
// activated.
void NPCBuildingCreator::Update() {
  if (!isActive) return;
  isActive = false;
  const float dt = Time::deltaTime;
  for (std::size_t i = 0; i < buildingCenterRegulators.size(); ++i) {
    // Hold the entry's instances: a request cannot remove a centre, but keep it safe anyway.
    const std::vector<ActiveBuildingRegulator> entries =
        buildingCenterRegulators[i].activeBuildingRegulators;
    Building* center = buildingCenterRegulators[i].buildingCenter.get();
    for (std::size_t j = 0; j < entries.size(); ++j) {
      NPCBuildingRegulator& instance = *entries[j].instance;
      if (instance.HasReachedMinAmount() || instance.HasReachedMaxAmount()) continue;
      isActive = true;
      if (i >= buildingCenterRegulators.size()) return;
      // The timer has to be changed in the live entry, as the copied one is thrown away after the
      // loop. The entry is looked up by instance because a request made earlier in this loop may
      // have altered the list.
      auto& live = buildingCenterRegulators[i].activeBuildingRegulators;
      auto it = std::find_if(live.begin(), live.end(), [&](const ActiveBuildingRegulator& a) {
        return a.instance.get() == &instance;
      });
      if (it == live.end()) continue;
      // The frame that takes the timer below zero does not make the request: 0.01 s left minus a
      // frame of 0.016 s gives -0.006, and the request follows on the next update.
      if (it->spawnTimer > 0) {
        it->spawnTimer -= dt;
        continue;
      }
      // The reload is drawn before the request is made, so a request that gets dropped, for
      // example for lack of resources, is tried again only after a full reload.
      it->spawnTimer = instance.spawnReloadRange.getRandomValue();
      // The instance is already a live one with a known centre, so it is passed with
      // sourceRegulator false and not looked up again.
      OnCreateBuildingRequest(&instance, true, center, false);
    }
  }
}

// Both request methods choose their template here. Automatic requests skip createOnDemand, but the
// maximum binds them too.
const Building* NPCBuildingCreator::PickAffordable(NPCBuildingRegulator* instance,
                                                   bool autoRequest) {
  if (!instance || (!autoRequest && !instance->createOnDemand) || instance->HasReachedMaxAmount())
    return nullptr;
  // The random pick needs at least one prefab to choose from.
  if (instance->prefabs.empty()) return nullptr;
  // The prefab is drawn before its price is checked. If the one drawn is too expensive the request
  // is dropped, even if another prefab would be affordable; a later request draws again.
  const int pick = Random::Range(0, static_cast<int>(instance->prefabs.size()));
  const GameObject* tmplObject = instance->prefabs[pick].get();
  const Building* tmpl = tmplObject ? tmplObject->GetComponent<Building>() : nullptr;
  ResourceManager* resources = resourceMgr.get();
  if (!tmpl || !resources || !resources->CheckResources(tmpl->GetResources(), FactionID()))
    return nullptr;
  return tmpl;
}

// The border is tested before a template is picked, and its room for that building afterwards,
// since the limit is asked for by the picked template's code. True means that the placer was given
// the job, not that a building stands.
bool NPCBuildingCreator::OnCreateBuildingRequestAt(NPCBuildingRegulator* instance,
                                                   bool autoRequest, Building* buildingCenter,
                                                   const Vec3& site) {
  const Border* border = buildingCenter ? buildingCenter->BorderComp.get() : nullptr;
  if (!border || !border->IsActive) return false;
  const Building* tmpl = PickAffordable(instance, autoRequest);
  if (!tmpl || !border->AllowBuildingInBorder(tmpl->GetCode())) return false;
  NPCManager* manager = npcMgr.get();
  NPCBuildingPlacer* placer = manager ? manager->buildingPlacer_NPC.get() : nullptr;
  if (!placer) return false;
  placer->OnBuildingPlacementRequest(*tmpl, site, buildingCenter, instance->buildAroundDistance);
  return true;
}

void NPCBuildingCreator::OnCreateBuildingRequest(NPCBuildingRegulator* regulator, bool autoRequest,
                                                 Building* buildingCenter, bool sourceRegulator) {
  NPCBuildingRegulator* instance = regulator;
  // With a template, the caller's centre is replaced by that of the instance found. If no instance
  // qualifies, instance is null and PickAffordable ends the request.
  if (sourceRegulator) {
    instance = GetActiveInstance(regulator);
    buildingCenter = instance ? instance->buildingCenter.get() : nullptr;
  }
  const Building* tmpl = PickAffordable(instance, autoRequest);
  if (!tmpl) return;
  // Without a given centre, the first one with room for this building is used; if there is none,
  // the request is dropped.
  if (!buildingCenter) buildingCenter = GetFreeBuildingCenter(*tmpl);
  if (!buildingCenter) return;

  GameObject* around = nullptr;
  const Border* border = buildingCenter->BorderComp.get();
  using P = NPCBuildingRegulator::placementOptions;
  // One of the territory's buildings with the wanted code is chosen at random, and the centre
  // itself is a candidate if its code matches. With three candidates the index is drawn from 0 to
  // 2.
  if (instance->placementOption == P::aroundBuilding) {
    std::vector<GameObject*> candidates;
    if (border)
      for (const Ref<Building>& r : border->GetBuildingsInRange())
        if (Building* b = r.get(); b && b->GetCode() == instance->placementOptionInfo)
          candidates.push_back(&b->gameObject());
    if (buildingCenter->GetCode() == instance->placementOptionInfo)
      candidates.push_back(&buildingCenter->gameObject());
    if (!candidates.empty())
      around = candidates[Random::Range(0, static_cast<int>(candidates.size()))];
  } else if (instance->placementOption == P::aroundResource) {
    // Resources are matched by resource name, and only those within this centre's border count.
    std::vector<GameObject*> candidates;
    if (border)
      for (const Ref<Resource>& r : border->GetResourcesInRange())
        if (Resource* res = r.get(); res && res->GetResourceName() == instance->placementOptionInfo)
          candidates.push_back(&res->gameObject());
    if (!candidates.empty())
      around = candidates[Random::Range(0, static_cast<int>(candidates.size()))];
  } else {
    // Any other placement option builds around the centre itself.
    around = &buildingCenter->gameObject();
  }
  NPCManager* manager = npcMgr.get();
  if (NPCBuildingPlacer* placer = manager ? manager->buildingPlacer_NPC.get() : nullptr)
    placer->OnBuildingPlacementRequest(*tmpl, around, buildingCenter,
                                       instance->buildAroundDistance);
}

// The event goes to the instances of every centre without a faction check, so each regulator has
// to judge whether the building concerns it. ForEachInstance works on its own list of shared
// pointers, which keeps the instances alive if a handler changes the entries; the three handlers
// below rely on this too.
void NPCBuildingCreator::OnBuildingStartPlacement(Building* building) {
  ForEachInstance([&](NPCBuildingRegulator& r) { r.OnBuildingStartPlacement(building); });
}
void NPCBuildingCreator::OnBuildingPlaced(Building* building) {
  ForEachInstance([&](NPCBuildingRegulator& r) { r.OnBuildingPlaced(building); });
}
void NPCBuildingCreator::OnBuildingStopPlacement(Building* building) {
  ForEachInstance([&](NPCBuildingRegulator& r) { r.OnBuildingStopPlacement(building); });
}
void NPCBuildingCreator::OnBuildingDestroyed(Building* building) {
  ForEachInstance([&](NPCBuildingRegulator& r) { r.OnBuildingDestroyed(building); });
}

}  // namespace rts
