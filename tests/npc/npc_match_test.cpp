// NPC controllers on the shipped map, with the faults their rules would have without care: the
// books check (the same one `rts sim --check` runs) is the oracle after each disturbance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "game/npc_check.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_manager.h"
#include "npc/npc_population_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_resource_manager.h"
#include "npc/npc_task_manager.h"
#include "npc/npc_territory_manager.h"
#include "npc/npc_unit_creator.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "tasks/task_launcher.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

// Indices into GM().Factions. The first test finds no NPC manager in slot 0 and one in each of
// slots 1 to 3, so tests that disturb an NPC faction work on these two.
constexpr int kCrimson = 1, kVerdant = 2;

// The helpers look everything up again through the live GameManager on each call, since frames
// create and destroy objects between two steps. Match time moves only when a test runs frames, so
// whatever is asserted right after a call, with no Run between, must have been done inside that
// call.
class NPCMatchTest : public testing::ShippedMatchTest {
 protected:
  // Counts 30 frames to the second and drops the fraction: Run(0.1) is 3 frames, Run(0.2) is 6,
  // and anything under a thirtieth of a second runs none.
  void Run(double seconds) {
    for (long n = static_cast<long>(seconds * 30); n > 0; --n) runner->Frame();
  }
  GameManager& GM() { return *GameManager::Instance.get(); }
  FactionManager& FM(int id) { return *GM().Factions[id].FactionMgr.get(); }
  // Dereferences the slot's manager unchecked, so it needs a slot that has one. A test that
  // destroys the manager must fetch what it wants from it beforehand.
  NPCManager& NPC(int id) { return *GM().Factions[id].GetNPCMgrIns()->GetComponent<NPCManager>(); }
  // Null when no active unit regulator has the code "worker". The result shares ownership, so a
  // caller that keeps it also keeps the regulator alive.
  std::shared_ptr<NPCUnitRegulator> Workers(int id) {
    for (auto& a : NPC(id).unitCreator_NPC->activeUnitRegulators)
      if (a.instance->code == "worker") return a.instance;
    return nullptr;
  }
  // Skips list entries that have become empty and returns null when nothing matches, so callers
  // assert the result before using it.
  Unit* FirstUnit(int id, const std::string& code) {
    for (auto& u : FM(id).Units)
      if (u && u->GetCode() == code) return u.get();
    return nullptr;
  }
  // The built state must match exactly: `built` false finds a building still under construction,
  // not just any building of that code.
  Building* FirstBuilding(int id, const std::string& code, bool built) {
    for (auto& b : FM(id).Buildings)
      if (b && b->GetCode() == code && b->IsBuilt == built) return b.get();
    return nullptr;
  }
  std::string Books() { return CheckNPCBooks(*runner->scene()); }
  /// A unit of `code` for faction `id`, placed as if it stood in the map from the start.
  Unit& Spawn(const std::string& code, int id, Vec3 at) {
    GameObject& copy =
        runner->scene()->Instantiate(*content->FindTemplate(code), at, IdentityQuat());
    Unit& u = *copy.GetComponent<Unit>();
    // The faction is set after the copy is made but before any frame runs. The caller has to run a
    // few frames before looking for the unit in the faction's lists.
    u.factionID = id;
    return u;
  }

};

TEST_F(NPCMatchTest, EachNPCSlotGetsItsTemplateWithTheTypesRegulatorsInItsSlots) {
  Run(1);
  EXPECT_FALSE(GM().Factions[0].GetNPCMgrIns());
  for (int id = 1; id <= 3; ++id) {
    NPCManager& npc = NPC(id);
    EXPECT_EQ(npc.Name, "Normal");
    EXPECT_EQ(npc.FactionMgr.get(), &FM(id));
    EXPECT_EQ(npc.Components().size(), 14u);
    EXPECT_EQ(npc.territoryManager_NPC->centerRegulator->FirstPrefab()->GetCode(), "outpost");
    EXPECT_EQ(npc.populationManager_NPC->populationBuilding->FirstPrefab()->GetCode(), "house");
    // The slot's real capacity, read before the first frame (the capital adds its own later).
    EXPECT_GE(npc.populationManager_NPC->maxPopulation, 10);
    ASSERT_EQ(npc.buildingCreator_NPC->buildingCenterRegulators.size(), 1u);
  }
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, AConvertedUnitMovesBetweenTheTwoFactionsCounts) {
  Run(2);
  Unit* worker = FirstUnit(kCrimson, "worker");
  Unit* converter = FirstUnit(kVerdant, "worker");
  ASSERT_TRUE(worker && converter);
  // Both counts are read before the conversion and compared right after it with no frame between,
  // so the regulators must move the unit while Convert is still running.
  const int crimsonBefore = Workers(kCrimson)->amount, verdantBefore = Workers(kVerdant)->amount;
  worker->Convert(*converter);
  EXPECT_EQ(Workers(kCrimson)->amount, crimsonBefore - 1);
  EXPECT_EQ(Workers(kVerdant)->amount, verdantBefore + 1);
  EXPECT_TRUE(Workers(kVerdant)->Counts(worker));
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, AUnitThatWasNeverPendingIsCountedWithoutTakingFromPending) {
  Run(2);
  auto workers = Workers(kCrimson);
  const int before = workers->amount, pending = workers->pendingAmount;
  // The unit is made directly in the scene, with no creation request behind it, so no pending
  // entry stands for it. Taking one off pendingAmount on arrival would use up the place of a
  // worker that is really on its way.
  GameObject& copy = runner->scene()->Instantiate(*content->FindTemplate("worker"),
                                                  Vec3(108, 0, 104), IdentityQuat());
  copy.GetComponent<Unit>()->factionID = kCrimson;  // as a unit placed in the map
  Run(0.1);
  EXPECT_EQ(workers->amount, before + 1);
  EXPECT_EQ(workers->pendingAmount, pending);
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, ALauncherIsListedOnceAndNeverAfterItLeftPlay) {
  Run(2);
  auto workers = Workers(kCrimson);
  const std::size_t listed = workers->unitCreatorList.size();
  ASSERT_GE(listed, 1u);
  TaskLauncher* capital = workers->unitCreatorList.front().taskLauncher.get();
  // The launcher is in the list already; announcing it a second time must not add a second entry,
  // or one building would be offered twice as a creator.
  CustomEvents::instance->OnTaskLauncherAdded(capital, -1, -1);
  EXPECT_EQ(workers->unitCreatorList.size(), listed);
  // Asks for an addition with no launcher at all, which must leave the list as it was rather than
  // store an empty entry.
  workers->UpdateUnitCreatorList(nullptr, true);
  EXPECT_EQ(workers->unitCreatorList.size(), listed);
}

TEST_F(NPCMatchTest, TwoChildrenWithOneKindKeepTheLaterAndDisableTheEarlier) {
  Run(1);
  GameObject root("Twin NPC");
  auto& mgr = root.AddComponent<NPCManager>();
  auto first = std::make_unique<GameObject>("First");
  first->AddComponent<NPCUnitCreator>();
  auto second = std::make_unique<GameObject>("Second");
  second->AddComponent<NPCUnitCreator>();
  // The order of adoption matters: it makes First child 0 and Second child 1, and the later child
  // is the one the manager must keep.
  root.AdoptChild(std::move(first));
  root.AdoptChild(std::move(second));
  GameObject& clone = runner->scene()->Instantiate(root);
  NPCManager& live = *clone.GetComponent<NPCManager>();
  // This clone sits in no faction slot, so the test hands it a faction manager itself, and does so
  // before Init.
  live.FactionMgr = &FM(kCrimson);
  live.Init();
  // The components are taken from the clone's children, because Init ran on the clone and the ones
  // under `root` are only the template's.
  NPCUnitCreator* a = clone.GetChild(0)->GetComponent<NPCUnitCreator>();
  NPCUnitCreator* b = clone.GetChild(1)->GetComponent<NPCUnitCreator>();
  EXPECT_EQ(live.unitCreator_NPC.get(), b);
  EXPECT_EQ(a->npcMgr.get(), &live);  // both were initialised
  EXPECT_FALSE(a->enabled());
  EXPECT_TRUE(b->enabled());
  EXPECT_TRUE(log.Contains("[NPC Manager]: Second carries a second NPCUnitCreator (the one on "
                           "First is disabled)."));
  (void)mgr;
}

TEST_F(NPCMatchTest, DestroyingTheManagerTakesItsRegulatorsAndPlacementCopiesWithIt) {
  // Wait for a placement job of Crimson's.
  NPCBuildingPlacer* placer = NPC(kCrimson).buildingPlacer_NPC.get();
  // Stops at the first job, or after 3600 frames (two minutes), so a faction that never builds
  // fails the assertion below instead of hanging the test.
  for (int i = 0; i < 120 * 30 && placer->pendingBuildings.empty(); ++i) runner->Frame();
  ASSERT_FALSE(placer->pendingBuildings.empty());
  // A Ref turns empty once its object is destroyed, which is what the check after the manager's
  // destruction relies on; a raw pointer could not show it.
  Ref<Building> copy = placer->pendingBuildings.front().buildingInstance;
  // A placement copy stands in no faction list and registers no task launcher.
  for (auto& l : FM(kCrimson).TaskLaunchers) EXPECT_NE(l->RefBuilding.get(), copy.get());
  // Held weakly on purpose: the shared pointer returned by Workers would itself keep the regulator
  // alive, and expired() could then never be true.
  std::weak_ptr<NPCUnitRegulator> workers = Workers(kCrimson);
  runner->scene()->Destroy(*GM().Factions[kCrimson].GetNPCMgrIns());
  Run(0.1);
  EXPECT_FALSE(copy);
  EXPECT_TRUE(workers.expired());
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, AnEmptiedResourceLeavesTheListsAndItsCollectorsAreCountedOut) {
  Run(90);
  NPCResourceCollector& collector = *NPC(kCrimson).resourceCollector_NPC;
  // A resource with a worker on it is needed, otherwise no collector would be there to count out.
  // The loop does not stop at a match, so the last one in the list is used.
  Resource* busy = nullptr;
  for (auto& r : collector.resourcesToCollect)
    if (r.resource && r.resource->WorkerMgr->currWorkers > 0) busy = r.resource.get();
  ASSERT_TRUE(busy);
  Ref<Resource> ref = busy;
  busy->DestroyResource(nullptr);  // empty now: announced before its collectors stop
  Run(1);
  EXPECT_FALSE(collector.InResourcesToCollect(ref.get()));
  for (auto& f : NPC(kCrimson).resourceManager_NPC->factionResources)
    for (auto& r : f.exploitedResources) EXPECT_NE(r.get(), ref.get());
  EXPECT_EQ(Books(), "");
}

// A collection order can still reach a unit in the frame it dies (its death counted out first):
// it must not put the dying unit back in a collector set, which would outlive it.
TEST_F(NPCMatchTest, ACollectionOrderForADyingUnitLeavesItOutOfTheCollectorSets) {
  Run(90);
  NPCResourceCollector& collector = *NPC(kCrimson).resourceCollector_NPC;
  Unit* worker = nullptr;
  Resource* resource = nullptr;
  for (auto& r : collector.resourcesToCollect)
    if (r.resource && r.collectionInfo >= 0) resource = r.resource.get();
  for (auto& u : FM(kCrimson).Units)
    if (u && u->GetCode() == "worker") worker = u.get();
  ASSERT_TRUE(worker && resource);
  // Taken while the unit is alive, so that the end of the test can tell that the body was really
  // removed and not held by some list.
  const Ref<Unit> ref = worker;
  worker->HealthComp->DestroyFactionEntity(false);
  ASSERT_TRUE(worker->HealthComp->IsDead());
  CustomEvents::instance->OnUnitCollectionOrder(worker, resource);
  for (auto& ci : collector.collectionInfoList)
    for (auto& u : ci.collectors) EXPECT_NE(u.get(), worker);
  Run(3);  // past the body's removal
  EXPECT_FALSE(ref);
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, ADestroyedUnfinishedBuildingLeavesTheConstructionListAndTheQueues) {
  NPCBuildingConstructor& constructor = *NPC(kCrimson).buildingConstructor_NPC;
  for (int i = 0; i < 200 * 30 && constructor.buildingsToConstruct.empty(); ++i) runner->Frame();
  ASSERT_FALSE(constructor.buildingsToConstruct.empty());
  Building* b = constructor.buildingsToConstruct.front().get();
  b->HealthComp->DestroyFactionEntity(false);
  Run(0.2);
  EXPECT_EQ(Books(), "");
  EXPECT_FALSE(constructor.IsBuildingUnderConstruction(b));
}

TEST_F(NPCMatchTest, ACentreNeverBuiltTakesNoTerritoryAndLosingTheCapitalRehomesTheRegulators) {
  // Under this condition the loss of the capital alone does not defeat the faction. The match has
  // to go on for its regulators to find a new home, which the check on Lost confirms.
  GM().defeatCondition = DefeatConditions::eliminateAll;
  NPCTerritoryManager& territory = *NPC(kCrimson).territoryManager_NPC;
  Building* outpost = nullptr;
  for (int i = 0; i < 600 * 30 && !(outpost = FirstBuilding(kCrimson, "outpost", true)); ++i)
    runner->Frame();
  ASSERT_TRUE(outpost) << "no built outpost in ten minutes";
  Run(1);
  const float withTwo = territory.currentTerritoryRatio;
  // An unfinished centre dies: no border was ever activated for it.
  if (Building* unfinished = FirstBuilding(kCrimson, "outpost", false)) {
    unfinished->HealthComp->DestroyFactionEntity(false);
    Run(0.2);
    EXPECT_FLOAT_EQ(territory.currentTerritoryRatio, withTwo);
  }
  Building* capital = GM().Factions[kCrimson].CapitalBuilding->GetComponent<Building>();
  // The area of the border's circle as a share of the map, worked out before the capital dies
  // because its border goes with it. A radius of 18, for example, gives about 1018 / 16900, or
  // 0.06.
  const float capitalShare = 3.14159265f * capital->BorderComp->GetSize() *
                             capital->BorderComp->GetSize() / 16900.0f;
  capital->HealthComp->DestroyFactionEntity(false);
  Run(0.2);
  EXPECT_FALSE(GM().Factions[kCrimson].Lost);
  EXPECT_NEAR(territory.currentTerritoryRatio, withTwo - capitalShare, 1e-4);
  NPCBuildingCreator& creator = *NPC(kCrimson).buildingCreator_NPC;
  ASSERT_FALSE(creator.buildingCenterRegulators.empty());
  EXPECT_FALSE(territory.centerRegulatorIns.expired()) << "expansion would stop for good";
  bool population = false;
  // One centre that still holds an active population regulator is enough; which centre took it
  // over does not matter.
  for (auto& c : creator.buildingCenterRegulators)
    if (creator.IsRegulatorActive(NPC(kCrimson).populationManager_NPC->populationBuilding.get(), c))
      population = true;
  EXPECT_TRUE(population) << "population buildings would stop for good";
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, APopulationRequestPlacesWhereItsRegulatorCountsIt) {
  Run(60);
  NPCPopulationManager& pop = *NPC(kCrimson).populationManager_NPC;
  NPCBuildingPlacer& placer = *NPC(kCrimson).buildingPlacer_NPC;
  // Both ends of the range are equal, so the draw gives the same value on each run and the request
  // cannot depend on chance.
  pop.populationOnDemand.acceptanceRange = {1, 1};
  pop.targetPopulation = 1000;
  ResourceManager& stocks = *ResourceManager::instance.get();
  stocks.AddResource(kCrimson, "wood", 1000);
  stocks.AddResource(kCrimson, "stone", 1000);
  // populationBuilding is the regulator the population manager names, while the counts are kept by
  // the active instance tied to a centre. The new job must be placed at that instance's centre, or
  // its pending count would belong to the wrong one.
  NPCBuildingRegulator* instance =
      NPC(kCrimson).buildingCreator_NPC->GetActiveInstance(pop.populationBuilding.get());
  ASSERT_TRUE(instance);
  const std::size_t jobs = placer.pendingBuildings.size();
  const int pending = instance->pendingAmount;
  ASSERT_TRUE(pop.OnAddPopulationRequest());
  ASSERT_EQ(placer.pendingBuildings.size(), jobs + 1);
  EXPECT_EQ(placer.pendingBuildings.back().buildingCenter.get(), instance->buildingCenter.get());
  EXPECT_EQ(instance->pendingAmount, pending + 1);
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, ALimitReachedDuringARequestAsksForNoPopulation) {
  Run(2);
  auto workers = Workers(kCrimson);
  GameManager::FactionInfo& slot = GM().Factions[kCrimson];
  NPCPopulationManager& pop = *NPC(kCrimson).populationManager_NPC;
  pop.populationOnDemand.acceptanceRange = {1, 1};
  pop.targetPopulation = 1000;
  ResourceManager::instance->AddResource(kCrimson, "food", 1000);
  // Room for one unit, and one worker short of the limit: the first launch reaches both.
  const int current = slot.GetCurrentPopulation();
  slot.UpdateMaxPopulation(current + 1, false);
  FactionTypeInfo::FactionLimitsVars limit;
  limit.Code = "worker";
  limit.MaxAmount = static_cast<int>(FM(kCrimson).Units.size());  // generous; set below
  int workersNow = 0;
  for (auto& u : FM(kCrimson).Units)
    if (u && u->GetCode() == "worker") ++workersNow;
  limit.MaxAmount = workersNow + 1;
  limit.CurrentAmount = workersNow;
  FM(kCrimson).Limits = {limit};
  // Raises the regulator's own caps well out of the way, so that only the faction limit and the
  // population maximum can stop the request.
  workers->maxAmount = 100;
  workers->maxPendingAmount = 100;
  const std::size_t jobs = NPC(kCrimson).buildingPlacer_NPC->pendingBuildings.size();
  // Asks for five workers. The first launch fills the single free population slot and brings the
  // workers to workersNow + 1, the limit; the second is refused on both counts, and the limit must
  // win, so no house is requested.
  NPC(kCrimson).unitCreator_NPC->OnCreateUnitRequest(*workers, true, 5);
  EXPECT_EQ(workers->pendingAmount, 1);
  EXPECT_EQ(NPC(kCrimson).buildingPlacer_NPC->pendingBuildings.size(), jobs)
      << "the reached limit was taken for a population shortage";
}

// Units filling the room a finished house left, with no creation refused, must still bring the
// next house: otherwise the faction stays at a full population for good.
TEST_F(NPCMatchTest, UnitsTakingTheLastFreeSlotsAskForAPopulationBuilding) {
  Run(60);
  GameManager::FactionInfo& slot = GM().Factions[kCrimson];
  NPCPopulationManager& pop = *NPC(kCrimson).populationManager_NPC;
  NPCBuildingPlacer& placer = *NPC(kCrimson).buildingPlacer_NPC;
  pop.targetPopulation = 1000;
  pop.minFreePopulationSlots = 3;
  ResourceManager& stocks = *ResourceManager::instance.get();
  stocks.AddResource(kCrimson, "wood", 1000);
  stocks.AddResource(kCrimson, "stone", 1000);
  NPCBuildingRegulator* houses =
      NPC(kCrimson).buildingCreator_NPC->GetActiveInstance(pop.populationBuilding.get());
  ASSERT_TRUE(houses);
  // A house already on its way would hold back the request this test waits for, so none may be
  // pending at the start.
  ASSERT_EQ(houses->pendingAmount, 0);
  // Four free: the change of the maximum asks for nothing.
  slot.UpdateMaxPopulation(slot.GetCurrentPopulation() + 4, false);
  const std::size_t jobs = placer.pendingBuildings.size();
  ASSERT_EQ(houses->pendingAmount, 0);
  // A slot released asks for nothing either; one taken brings the free ones to the threshold,
  // checked on the manager's next frame (the unit's cost is charged after its slot is taken).
  slot.UpdateCurrentPopulation(-1);
  // Update is called directly instead of running a frame, so no other part of the match can change
  // the population or the jobs between two steps.
  pop.Update();
  slot.UpdateCurrentPopulation(1);
  pop.Update();
  EXPECT_EQ(placer.pendingBuildings.size(), jobs);
  slot.UpdateCurrentPopulation(1);
  EXPECT_EQ(placer.pendingBuildings.size(), jobs);
  pop.Update();
  ASSERT_EQ(placer.pendingBuildings.size(), jobs + 1);
  EXPECT_EQ(houses->pendingAmount, 1);
  // The house on its way is the one asked for: the next slot taken does not ask for another.
  slot.UpdateCurrentPopulation(1);
  pop.Update();
  EXPECT_EQ(placer.pendingBuildings.size(), jobs + 1);
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, MissingRegulatorsAreReportedAndNothingIsDereferenced) {
  Run(1);
  NPCManager& npc = NPC(kCrimson);
  npc.populationManager_NPC->populationBuilding = {};
  npc.populationManager_NPC->isActive = false;
  npc.populationManager_NPC->ActivatePopulationBuilding();
  EXPECT_TRUE(log.Contains("[NPC Population Manager] NPC Faction ID: 1 has no population building "
                           "regulator: its faction type names no population building."));
  npc.resourceCollector_NPC->collectorRegulator = {};
  npc.resourceCollector_NPC->ActivateCollectorRegulator();
  EXPECT_TRUE(log.Contains("[NPC Resource Collector] NPC Faction ID: 1 NPC Resource Collector "
                           "component doesn't have a collector regulator assigned!"));
  npc.buildingConstructor_NPC->builderRegulator = {};
  npc.buildingConstructor_NPC->ActivateBuilderRegulator();
  EXPECT_TRUE(log.Contains("[NPC Building Constructor] NPC Faction ID: 1 NPC Building "
                           "Constructor component doesn't have a builder regulator assigned!"));
  // The regulators stay missing while whole frames run, so the regular updates have to cope with
  // the gaps too, not only the three calls above.
  Run(5);
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCMatchTest, EveryHandlerTakesMissingAndDyingPayloads) {
  Run(30);
  CustomEvents& bus = *CustomEvents::instance.get();
  Unit* unit = FirstUnit(kCrimson, "worker");
  Building* capital = FirstBuilding(kCrimson, "capital", true);
  Resource* resource = nullptr;
  for (auto& r : NPC(kCrimson).resourceCollector_NPC->resourcesToCollect)
    if (r.resource) resource = r.resource.get();
  ASSERT_TRUE(unit && capital && resource);
  // Sends one set of payloads through the whole list of events, any of which may be null. The
  // conversion gets the same unit on both sides.
  auto raiseAll = [&](Unit* u, Building* b, Resource* r, Border* border, TaskLauncher* l) {
    bus.OnUnitCreated(u);
    bus.OnUnitDead(u);
    bus.OnUnitConverted(u, u);
    bus.OnUnitCollectionOrder(u, r);
    bus.OnUnitStopCollecting(u, r);
    bus.OnResourceEmpty(r);
    bus.OnBuildingPlaced(b);
    bus.OnBuildingStartPlacement(b);
    bus.OnBuildingStopPlacement(b);
    bus.OnBuildingDestroyed(b);
    bus.OnBuildingHealthUpdated(b, 0, nullptr);
    bus.OnBorderActivated(border);
    bus.OnBorderDeactivated(border);
    bus.OnTaskLaunched(l, 0, 0);
    bus.OnTaskCanceled(l, 0, 0);
    bus.OnTaskLauncherAdded(l, -1, -1);
    bus.OnTaskLauncherRemoved(l, -1, -1);
    bus.OnMaxPopulationUpdated(nullptr, 0);
    bus.OnCurrentPopulationUpdated(nullptr, 1);
  };
  raiseAll(nullptr, nullptr, nullptr, nullptr, nullptr);
  // Dying: destroyed this frame, still reachable until the frame's end. The map starts with
  // workers only, so the army unit (on an army regulator's books) is brought in here.
  Unit* soldier = &Spawn("soldier", kCrimson, Vec3(106, 0, 101));
  // A spawned unit joins its faction's list only once frames have run; the assertion below makes
  // sure it is there before it is killed.
  Run(0.1);
  ASSERT_EQ(FirstUnit(kCrimson, "soldier"), soldier);
  soldier->HealthComp->DestroyFactionEntity(false);
  runner->scene()->Destroy(resource->gameObject());
  // No frame may run between the two destructions and this call, since the pointers are good only
  // until the frame ends. Building, border and launcher stay null in this round.
  raiseAll(soldier, nullptr, resource, nullptr, nullptr);
  Run(1);
  EXPECT_EQ(Books(), "");
}

}  // namespace
}  // namespace rts
