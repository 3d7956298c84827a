// The whole-game check. It runs between frames, when the frame's destructions have been carried
// out, so a destroyed entity is one whose Ref tests false.
#include "game/match_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>

#include "combat/attack_entity.h"
#include "combat/converter.h"
#include "combat/healer.h"
#include "economy/builder.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_manager.h"
#include "economy/worker_manager.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "game/npc_check.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/scene.h"
#include "tasks/task_launcher.h"

namespace rts {
namespace {

// The handle is added because several objects may share one name, and a failure has to point at
// one of them.
std::string Name(const Component& c) {
  return fmt::format("{} ({})", c.gameObject().name(), c.gameObject().handle());
}

/// The faction entity a list entry stands for: the entity itself, or the entity a component
/// sits on.
template <class C>
const FactionEntity* EntityOf(const C* c) {
  // The choice is made at compile time: a list of units or buildings yields its items directly,
  // while a list of, say, Builder components looks up the entity on the same object, which may
  // give null.
  if constexpr (std::is_base_of_v<FactionEntity, C>)
    return c;
  else
    return c->template GetComponent<FactionEntity>();
}

// Returns the first bad entry's description, or an empty string when the whole list holds. An
// entry fails if it is destroyed, has no faction entity, is free, or belongs to another faction,
// tested in that order so that each later test has a live entity to read.
template <class T>
std::string CheckList(const std::vector<Ref<T>>& list, int faction, const std::string& who,
                      const char* listName) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const T* item = list[i].get();
    if (!item)
      return fmt::format("{}'s {}[{}] is a destroyed entity", who, listName, i);
    const FactionEntity* e = EntityOf(item);
    if (!e) return fmt::format("{}'s {}[{}] ({}) is not on a unit or building", who, listName, i, Name(*item));
    // A free entity has no faction to compare, so it fails whatever its FactionID says and is
    // reported as faction -1.
    if (e->IsFree() || e->FactionID() != faction)
      return fmt::format("{}'s {}[{}] is {} of faction {}", who, listName, i, Name(*e),
                         e->IsFree() ? -1 : e->FactionID());
  }
  return {};
}

// The braces build the results of all eleven lists before the loop starts, so every list is walked
// even if the first is broken. The loop then reports the earliest failure in the order written.
std::string CheckFactionLists(const FactionManager& fm, int faction, const std::string& who) {
  for (const std::string& e :
       {CheckList(fm.Units, faction, who, "Units"), CheckList(fm.Builders, faction, who, "Builders"),
        CheckList(fm.Collectors, faction, who, "Collectors"),
        CheckList(fm.Healers, faction, who, "Healers"),
        CheckList(fm.Converters, faction, who, "Converters"),
        CheckList(fm.Army, faction, who, "Army"), CheckList(fm.NonArmy, faction, who, "NonArmy"),
        CheckList(fm.Buildings, faction, who, "Buildings"),
        CheckList(fm.BuildingCenters, faction, who, "BuildingCenters"),
        CheckList(fm.DropOffBuildings, faction, who, "DropOffBuildings"),
        CheckList(fm.TaskLaunchers, faction, who, "TaskLaunchers")})
    if (!e.empty()) return e;
  return {};
}

// Rebuilds the population from the world and compares it with the slot's running count. With three
// 1-slot units in the list and a 2-slot unit queued, units is 3 and queued is 2, so
// currentPopulation must be 5. Going above maxPopulation is not a failure here.
std::string CheckPopulation(const Scene& scene, const GameManager::FactionInfo& slot,
                            const FactionManager& fm) {
  if (slot.currentPopulation < 0 || slot.maxPopulation < 0)
    return fmt::format("{} has population {}/{}", slot.Name, slot.currentPopulation,
                       slot.maxPopulation);
  int units = 0, queued = 0;
  // Dead references are skipped so that this sum can stand alone; CheckMatchRules has already
  // refused lists that hold them.
  for (const Ref<Unit>& u : fm.Units)
    if (u) units += u->GetPopulationSlots();
  // A unit trained this frame joins its faction's lists at its first frame; until then its
  // slots are held by the reservation its task made.
  for (const Unit* u : scene.FindObjectsOfType<Unit>(true))
    if (!u->started() && !u->IsFree() && u->FactionID() == fm.FactionID && u->populationReserved)
      units += u->GetPopulationSlots();
  // Reservations are summed over the launchers in the faction's list, so a launcher absent from it
  // would make the two sides differ.
  for (const Ref<TaskLauncher>& t : fm.TaskLaunchers)
    if (t)
      for (const auto& q : t->TasksQueue) queued += q.populationReserved;
  if (slot.currentPopulation != units + queued)
    return fmt::format("{} has {} population in use, but its units take {} and its queues "
                       "reserve {}",
                       slot.Name, slot.currentPopulation, units, queued);
  return {};
}

// Zero is a valid stock. The faction index is tested before its name is read because the resource
// table and the faction slots are separate lists that could differ in length.
std::string CheckStocks(const ResourceManager& rm, const GameManager& gm) {
  for (std::size_t f = 0; f < rm.FactionResourcesInfo.size(); ++f)
    for (const auto& r : rm.FactionResourcesInfo[f].ResourcesTypes)
      if (r.Amount < 0)
        return fmt::format("{} has {} {}",
                           f < gm.Factions.size() ? gm.Factions[f].Name : fmt::format("faction {}", f),
                           r.Amount, r.TypeInfo ? r.TypeInfo->Name : "?");
  return {};
}

// Checks each held position from the unit's side and then the count of held positions against
// currWorkers. The building and the resource are looked up on the worker manager's own object, and
// either may be null.
std::string CheckWorkerPositions(const Scene& scene) {
  for (const WorkerManager* wm : scene.FindObjectsOfType<WorkerManager>(true)) {
    const Building* building = wm->GetComponent<Building>();
    const Resource* resource = wm->GetComponent<Resource>();
    int taken = 0;
    for (const auto& p : wm->workerPositions) {
      // IsSet tells an empty position from one whose unit has been destroyed: the latter is still
      // set, though get() gives null.
      if (!p.CurrUnit.IsSet()) continue;
      // Counted before the unit is looked at, so a position whose holder is destroyed still
      // counts. With two positions set, one of them by a destroyed unit, taken is 2 and
      // currWorkers must be 2 as well.
      ++taken;
      const Unit* u = p.CurrUnit.get();
      // A holder destroyed without stopping leaves its position free: it is taken back lazily.
      if (!u) continue;
      // Having a target is not enough: it must be this very building, and likewise this very
      // resource below.
      const bool builds = building && u->BuilderComp && u->BuilderComp->GetTarget() == building;
      const bool collects =
          resource && u->CollectorComp && u->CollectorComp->GetTarget() == resource;
      if (!builds && !collects)
        return fmt::format("{} holds a position of {} without working there", Name(*u), Name(*wm));
    }
    if (taken != wm->currWorkers)
      return fmt::format("{} counts {} workers but {} positions are held", Name(*wm),
                         wm->currWorkers, taken);
  }
  return {};
}

/// Work and attack components of units in play whose target has been destroyed.
struct StaleTarget {
  // The component's handle, not the unit's, so two components on one unit are followed separately.
  std::uint32_t holder;
  std::string text;
};

// Gathers the components that hold a destroyed target right now. One such frame is allowed, so
// this is not yet a failure; AfterFrame compares two lists taken a frame apart.
std::vector<StaleTarget> StaleTargets(const Scene& scene) {
  std::vector<StaleTarget> out;
  auto add = [&](const Component& c, const RefBase& target, const char* what) {
    // A target that was never set or has been cleared is fine, and so is a live one; what remains
    // is a reference that is set but no longer alive.
    if (!c.isActiveAndEnabled() || !target.IsSet() || target.Alive()) return;
    out.push_back({c.handle(), fmt::format("{}'s {} keeps a destroyed target", Name(c), what)});
  };
  for (const Builder* b : scene.FindObjectsOfType<Builder>()) add(*b, b->target, "builder");
  for (const ResourceCollector* r : scene.FindObjectsOfType<ResourceCollector>())
    add(*r, r->target, "collector");
  for (const Healer* h : scene.FindObjectsOfType<Healer>()) add(*h, h->target, "healer");
  for (const Converter* c : scene.FindObjectsOfType<Converter>()) add(*c, c->target, "converter");
  for (const AttackEntity* a : scene.FindObjectsOfType<AttackEntity>()) add(*a, a->Target, "attack");
  return out;
}

}  // namespace

std::string CheckFailure::Text() const {
  return fmt::format("{} broken at frame {}: {}", rule, frame, details);
}

// Rules run in a fixed order and the first failure ends the check, so a later rule may be broken
// too without being named. A scene without a game manager passes, and a slot without a faction
// manager is skipped.
CheckFailure CheckMatchRules(const Scene& scene) {
  const GameManager* gm = scene.FindObjectOfType<GameManager>(true);
  if (!gm) return {};
  // The slot's index serves as the faction ID that list entries are compared with. The lists of a
  // lost faction are still checked, since the Lost test comes after them.
  for (std::size_t i = 0; i < gm->Factions.size(); ++i) {
    const GameManager::FactionInfo& slot = gm->Factions[i];
    const FactionManager* fm = slot.FactionMgr.get();
    if (!fm) continue;
    if (auto e = CheckFactionLists(*fm, static_cast<int>(i), slot.Name); !e.empty())
      return {"faction lists", 0, e};
    // A lost faction's units are destroyed by the game manager; its books are closed.
    if (slot.Lost) continue;
    if (auto e = CheckPopulation(scene, slot, *fm); !e.empty()) return {"population", 0, e};
  }
  if (const ResourceManager* rm = gm->ResourceMgr.get())
    if (auto e = CheckStocks(*rm, *gm); !e.empty()) return {"stocks", 0, e};
  if (auto e = CheckWorkerPositions(scene); !e.empty()) return {"worker positions", 0, e};
  if (auto e = CheckNPCBooks(scene); !e.empty()) return {"npc books", 0, e};
  return {};
}

// With frames counted from 1, the full check runs at frames 1, 31, 61 and so on. Frames 2, 32 and
// 62 then look again for the holders noted a frame earlier. Frames must be passed in one by one,
// or that second look is missed.
std::string MatchChecker::AfterFrame(const Scene& scene, long frame) {
  const bool second = frame % 30 == 1;
  if (second) {
    CheckFailure f = CheckMatchRules(scene);
    if (!f.rule.empty()) {
      // CheckMatchRules leaves the frame at 0, so it is filled in before the text is made.
      f.frame = frame;
      return f.Text();
    }
  }
  // The starting value of -1 matches just frame 0, when no holders have been noted yet.
  if (frame == staleFrame_ + 1) {
    // Those still holding the destroyed target they held a frame ago have not let it go.
    for (const StaleTarget& s : StaleTargets(scene))
      if (std::find(staleHolders_.begin(), staleHolders_.end(), s.holder) != staleHolders_.end())
        return CheckFailure{"held targets", frame, s.text}.Text();
    staleHolders_.clear();
  }
  if (second) {
    // Notes today's holders for the next frame's comparison. A component that lets go by then
    // drops out of the new list and is not reported.
    staleHolders_.clear();
    for (const StaleTarget& s : StaleTargets(scene)) staleHolders_.push_back(s.holder);
    staleFrame_ = frame;
  }
  return {};
}

}  // namespace rts
