// The NPC books check. Rules are checked between frames, when every destruction of the frame has
// been carried out, so a destroyed entity is one whose Ref tests false.
#include "game/npc_check.h"

#include <fmt/format.h>

#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_resource_manager.h"
#include "npc/npc_task_manager.h"
#include "npc/npc_unit_creator.h"
#include "platform/scene.h"

namespace rts {
namespace {

// A Ref that is null or whose entity is gone fails the list; an empty list passes.
template <class T>
bool AllLive(const std::vector<Ref<T>>& list) {
  for (const Ref<T>& r : list)
    if (!r) return false;
  return true;
}

/// The rules of one regulator instance against `live`, the entities it should be counting.
template <class T, class R>
std::string CheckRegulator(const R& r, const std::vector<const T*>& live, const std::string& what) {
  // Destroyed entries are ruled out first, because the size taken below would include them and
  // blur the later messages.
  if (!AllLive(r.currentInstances)) return what + " counts a destroyed entity";
  if (r.pendingAmount < 0) return fmt::format("{} has {} pending", what, r.pendingAmount);
  const int counted = static_cast<int>(r.currentInstances.size());
  // With 3 counted and 2 pending the amount has to be 5. A 4 or a 6 means that one of the three
  // was changed without the others.
  if (r.amount != counted + r.pendingAmount)
    return fmt::format("{} has amount {} but counts {} and {} pending", what, r.amount, counted,
                       r.pendingAmount);
  // Equal sizes alone do not prove that the same entities are meant: with 2 counted and 2 in play,
  // one entity listed twice would hide a missing one. So the loop that follows also asks the
  // regulator for each live entity.
  if (counted != static_cast<int>(live.size()))
    return fmt::format("{} counts {} but {} stand in play", what, counted, live.size());
  for (const T* e : live)
    if (!r.Counts(e)) return fmt::format("{} misses {}", what, e->gameObject().name());
  return {};
}

// Goes through the NPC's components one after another and returns at the first broken rule, with
// `who` in front of the message. A component the NPC does not have is skipped together with its
// rules, so every `.get()` here is tested before use.
std::string CheckFaction(const NPCManager& npc, const FactionManager& fm, const std::string& who) {
  if (const NPCUnitCreator* units = npc.unitCreator_NPC.get())
    for (const auto& a : units->activeUnitRegulators) {
      const NPCUnitRegulator& r = *a.instance;
      // The expected list is built from the faction's own units, not from the regulator, so that
      // the two sides of the comparison stay independent.
      std::vector<const Unit*> live;
      for (const Ref<Unit>& u : fm.Units)
        if (u && u->GetCode() == r.code) live.push_back(u.get());
      if (auto e = CheckRegulator(r, live, fmt::format("{}: unit regulator '{}'", who, r.code));
          !e.empty())
        return e;
      // The creator list is separate from the counted units: a regulator can count correctly and
      // still hold a launcher that is gone.
      for (const auto& entry : r.unitCreatorList)
        if (!entry.taskLauncher)
          return fmt::format("{}: unit regulator '{}' lists a destroyed launcher", who, r.code);
    }
  if (const NPCBuildingCreator* buildings = npc.buildingCreator_NPC.get())
    for (const auto& c : buildings->buildingCenterRegulators) {
      const Building* center = c.buildingCenter.get();
      // This has to come before the regulators are looked at: the label below reads the centre's
      // name, and territory is decided by comparing with this pointer.
      if (!center) return who + ": the building creator keeps a destroyed building centre";
      for (const auto& a : c.activeBuildingRegulators) {
        const NPCBuildingRegulator& r = *a.instance;
        const std::string what =
            fmt::format("{}: building regulator '{}' of {}", who, r.code, center->gameObject().name());
        // What it counts: the buildings of its code in its territory, and the centres of its
        // code placed there, which became territories of their own once built.
        std::vector<const Building*> live;
        for (const Ref<Building>& b : fm.Buildings) {
          // A building without a current centre belongs to no territory and is left out; the test
          // also protects the dereference on the next line.
          if (!b || b->GetCode() != r.code || !b->CurrentCenter) continue;
          const bool inTerritory = b->CurrentCenter->building.get() == center;
          // A building that is its own current centre no longer points at the centre it was placed
          // from, so the regulator's own list decides whether it is expected here. Without this
          // case, a regulator that counts such a centre would show one more than stands in its
          // territory.
          const bool ownCentre = b->CurrentCenter.get() == b->BorderComp.get();
          if (inTerritory || (ownCentre && r.Counts(b.get()))) live.push_back(b.get());
        }
        if (auto e = CheckRegulator(r, live, what); !e.empty()) return e;
      }
    }
  if (const NPCBuildingConstructor* c = npc.buildingConstructor_NPC.get())
    if (!AllLive(c->buildingsToConstruct))
      return who + ": the building constructor lists a destroyed building";
  if (const NPCTaskManager* t = npc.taskManager_NPC.get())
    for (const auto& q : t->queues)
      for (const auto& task : q.tasks)
        if (!task.refBuilding) return who + ": an NPC task queue holds a destroyed building";
  if (const NPCBuildingPlacer* p = npc.buildingPlacer_NPC.get())
    for (const auto& job : p->pendingBuildings)
      if (!job.buildingInstance) return who + ": a placement job has lost its placement copy";
  // Each entry pairs a centre with its idle and exploited resources, and all three are tested.
  if (const NPCResourceManager* rm = npc.resourceManager_NPC.get())
    for (const auto& f : rm->factionResources) {
      if (!f.buildingCenter) return who + ": the resource manager keeps a destroyed centre";
      if (!AllLive(f.idleResources) || !AllLive(f.exploitedResources))
        return who + ": the resource manager lists a destroyed resource";
    }
  if (const NPCResourceCollector* rc = npc.resourceCollector_NPC.get()) {
    for (const auto& r : rc->resourcesToCollect)
      if (!r.resource) return who + ": the resource collector lists a destroyed resource";
    // The index matters as well as the entry: `collectionInfo` of a listed resource is the
    // position of its kind in this list, and is compared with `k` below.
    for (std::size_t k = 0; k < rc->collectionInfoList.size(); ++k) {
      const auto& ci = rc->collectionInfoList[k];
      if (!AllLive(ci.collectors)) return who + ": a collector set holds a destroyed unit";
      const std::string kind = ci.resourceTypeInfo ? ci.resourceTypeInfo->Name : "?";
      for (const Ref<Unit>& u : fm.Units) {
        const ResourceCollector* col = u ? u->CollectorComp.get() : nullptr;
        // Destroyed units and units without a collector component both end up with a null `col`
        // and are passed over.
        if (!col) continue;
        const Resource* target = col->GetTarget();
        // A unit whose resource went this frame stops on the next one: it is between states.
        if (col->hasTarget && !target) continue;
        // True only when the unit's target is in the list under this very kind. A target that is
        // not listed, or is listed under another kind, leaves it false.
        bool listed = false;
        for (const auto& r : rc->resourcesToCollect)
          if (target && r.resource.get() == target && r.collectionInfo == static_cast<int>(k))
            listed = true;
        bool inSet = false;
        for (const Ref<Unit>& c : ci.collectors)
          if (c.get() == u.get()) inSet = true;
        // Both directions count as broken: a unit in the set that does not collect, and one that
        // collects without being in the set. A unit whose target is listed under index 1 must be
        // absent from set 0 and present in set 1. An idle unit must be in neither, and the message
        // shows its target as "-".
        if (listed != inSet)
          return fmt::format("{}: {} ({}) {} {} collectors but {} collecting {}", who,
                             u->gameObject().name(), u->handle(), inSet ? "is among the" : "is not among the",
                             kind, listed ? "is" : "is not", target ? target->gameObject().name() : "-");
      }
    }
  }
  return {};
}

}  // namespace

// Finds the game manager and checks each faction slot that has an NPC manager, a faction manager
// and has not lost. It only reads the scene, and a later faction is not looked at once one has
// failed.
std::string CheckNPCBooks(const Scene& scene) {
  const GameManager* gm = scene.FindObjectOfType<GameManager>(true);
  // A scene without a game manager has no books to compare, which counts as all rules holding.
  if (!gm) return {};
  for (const GameManager::FactionInfo& slot : gm->Factions) {
    const GameObject* object = slot.GetNPCMgrIns();
    const NPCManager* npc = object ? object->GetComponent<NPCManager>() : nullptr;
    const FactionManager* fm = slot.FactionMgr.get();
    // A slot without an NPC manager has no books, and a lost faction's books are no longer held to
    // the rules.
    if (!npc || !fm || slot.Lost) continue;
    if (auto e = CheckFaction(*npc, *fm, slot.Name); !e.empty()) return e;
  }
  return {};
}

}  // namespace rts
