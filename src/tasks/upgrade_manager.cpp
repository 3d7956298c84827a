// Upgrade manager.
//
// The faction an upgrade applies to is the launcher's: the upgrade component sits on the source
// type's template, whose own faction ID says nothing about who researched it. A building
// upgrade collects the faction's matching buildings first, then replaces each one in place;
// the replacement keeps the old building's territory and capital status, and its removal is no
// defeat (the replacement stands in the same frame). Upgrades for NPC regulators come with the
// NPC controllers.
#include "tasks/upgrade_manager.h"

#include <fmt/format.h>

#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "entities/building_placement.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "npc/npc_manager.h"
#include "npc/npc_upgrade_launch.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "tasks/task_launcher.h"

namespace rts {
namespace {

/// Chains deeper than this are taken for a loop.
constexpr int kMaxTriggerDepth = 16;

// Answers null for a missing game manager, an ID outside the faction list or a slot without a
// manager. Both LaunchUpgrade overloads then return before they send an event or change anything.
FactionManager* FactionMgrOf(int factionID) {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size())) return nullptr;
  return gm->Factions[factionID].FactionMgr.get();
}

}  // namespace

// Appends each problem instead of stopping at the first, so one pass reports them together. Paths
// count from 0: an unset second target is reported as /target/1. A template that is set but lacks
// the entity is not noticed here; GetTarget answers null for it at launch.
template <class T>
void Upgrade<T>::CheckContent(std::vector<ContentProblem>& out) const {
  if (!GetComponent<T>())
    out.push_back({"", fmt::format("expected a {} on the same object: it is the upgrade's source",
                                   T::kTypeName)});
  if (target.empty()) out.push_back({"/target", "expected at least one target template"});
  for (std::size_t i = 0; i < target.size(); ++i)
    if (!target[i].IsSet())
      out.push_back({fmt::format("/target/{}", i),
                     fmt::format("expected the name of a template with a {}", T::kTypeName)});
}

// The header only declares CheckContent and its body lives in this file, so these two lines emit
// the code that other files link against. An Upgrade of a further type needs a line of its own
// here.
template class Upgrade<Unit>;
template class Upgrade<Building>;

// Runs the shared source and target checks first, then adds those for the new task's look and
// price. Zero is valid for both time and cost; only negative values are reported.
void UnitUpgrade::CheckContent(std::vector<ContentProblem>& out) const {
  Upgrade<Unit>::CheckContent(out);
  if (newTaskInfo.reloadTime < 0)
    out.push_back({"/newTaskInfo/reloadTime",
                   fmt::format("expected seconds of 0 or more, got {}", newTaskInfo.reloadTime)});
  for (std::size_t i = 0; i < newTaskInfo.newResources.size(); ++i)
    if (newTaskInfo.newResources[i].Amount < 0)
      out.push_back({fmt::format("/newTaskInfo/newResources/{}/Amount", i),
                     fmt::format("expected a cost of 0 or more, got {}",
                                 newTaskInfo.newResources[i].Amount)});
}

void UpgradeManager::Awake() { instance.Claim(*this); }

// OnDisable has to bind the same method and object, as that pair is what identifies the handler to
// remove.
void UpgradeManager::OnEnable() {
  CustomEvents::TaskLauncherAdded.Subscribe(
      TaskEventHandler::Bind<&UpgradeManager::OnTaskLauncherAdded>(this));
}

void UpgradeManager::OnDisable() {
  CustomEvents::TaskLauncherAdded.Unsubscribe(
      TaskEventHandler::Bind<&UpgradeManager::OnTaskLauncherAdded>(this));
}

// A launcher that appears after an upgrade still carries its designer tasks, so the recorded
// upgrades are applied to it on arrival. The two integers belong to the shared handler signature
// and are not used.
void UpgradeManager::OnTaskLauncherAdded(TaskLauncher* launcher, int, int) {
  if (launcher) SyncUnitCreationTasks(*launcher);
}

namespace {
/// An NPC faction's controller follows the upgrade (its regulators swap kinds).
template <class U>
void LaunchNPCUpgradeOf(int factionID, const U& upgrade, int upgradeID) {
  // A faction without an NPC object or NPCManager is passed over quietly, which lets callers use
  // this for the player's faction too.
  GameManager* gm = GameManager::Instance.get();
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size())) return;
  if (GameObject* npc = gm->Factions[factionID].GetNPCMgrIns())
    if (NPCManager* manager = npc->GetComponent<NPCManager>())
      LaunchNPCUpgrade(*manager, upgrade, upgradeID);
}
}  // namespace

// A null upgrade is accepted quietly because LaunchTriggerUpgrades passes on the result of
// GetComponent untested. Triggered upgrades run last, so they find the finished result: if A
// becomes B and triggers an upgrade from B to C, the new B buildings are matched and replaced in
// turn.
void UpgradeManager::LaunchUpgrade(const BuildingUpgrade* upgrade, int upgradeID, int factionID) {
  if (!upgrade || factionID < 0) return;
  const Building* source = upgrade->GetSource();
  const Building* target = upgrade->GetTarget(upgradeID);
  // Once past this test upgradeID is a valid index, which the direct use of upgrade->target
  // further down needs.
  if (!source || upgradeID < 0 || upgradeID >= upgrade->GetTargetCount() || !target) {
    Log::Error("[Upgrade Manager] Invalid building upgrade target ID!");
    return;
  }
  FactionManager* fm = FactionMgrOf(factionID);
  if (!fm) return;
  const std::string sourceCode = source->GetCode();
  // Sent before any building is replaced, so listeners still find the old ones standing.
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnBuildingUpgraded(const_cast<BuildingUpgrade*>(upgrade));
  // Replacing a building removes one and adds another, which can change fm->Buildings, so the loop
  // that replaces must not walk that list itself.
  std::vector<Ref<Building>> matching;
  for (const Ref<Building>& b : fm->Buildings)
    if (b && b->GetCode() == sourceCode) matching.push_back(b);
  for (const Ref<Building>& b : matching)
    if (Building* instance = b.get()) UpgradeBuildingInstance(*instance, *target, factionID);
  // Entries are overwritten in place, so later placements by the player use the target while the
  // list keeps its order and length.
  if (factionID == GameManager::PlayerFactionID)
    if (BuildingPlacement* placement = BuildingPlacement::instance.get())
      for (TemplateRef& entry : placement->AllBuildings)
        if (entry)
          if (const Building* b = entry->GetComponent<Building>(); b && b->GetCode() == sourceCode)
            entry = upgrade->target[upgradeID];
  LaunchNPCUpgradeOf(factionID, *upgrade, upgradeID);
  LaunchTriggerUpgrades(upgrade->triggerUnitUpgrades, upgrade->triggerBuildingUpgrades, factionID);
}

Building* UpgradeManager::UpgradeBuildingInstance(Building& buildingInstance,
                                                  const Building& targetBuilding, int factionID) {
  // Position, centre and capital status are read before DestroyFactionEntity, since the old
  // building can't be relied on afterwards.
  const Vec3 position = buildingInstance.transform().position();
  Border* centre = buildingInstance.CurrentCenter.get();
  // A centre's CurrentCenter is its own border, which goes with it: the replacement brings its
  // own and stands in no other territory.
  if (centre == buildingInstance.BorderComp.get()) centre = nullptr;
  const bool capital = buildingInstance.FactionCapital;
  if (BuildingHealth* health = buildingInstance.HealthComp.get()) health->DestroyFactionEntity(true);
  Building* replacement =
      BuildingManager::CreatePlacedInstance(&targetBuilding, position, centre, factionID, true);
  if (!replacement) return nullptr;
  // The flag on the building and the faction's CapitalBuilding are set together; otherwise the
  // faction would still refer to the old object.
  if (capital) {
    replacement->FactionCapital = true;
    if (GameManager* gm = GameManager::Instance.get())
      if (factionID >= 0 && factionID < static_cast<int>(gm->Factions.size()))
        gm->Factions[factionID].CapitalBuilding = &replacement->gameObject();
  }
  return replacement;
}

// Rewrites the tasks that create the unit type rather than replacing units on the map. Launchers
// the faction already has are updated at once, and the record kept afterwards serves those that
// join later.
void UpgradeManager::LaunchUpgrade(const UnitUpgrade* upgrade, int upgradeID, int factionID) {
  if (!upgrade || factionID < 0) return;
  const Unit* source = upgrade->GetSource();
  if (!source || upgradeID < 0 || upgradeID >= upgrade->GetTargetCount() ||
      !upgrade->GetTarget(upgradeID)) {
    Log::Error("[Upgrade Manager] Invalid unit upgrade target ID!");
    return;
  }
  FactionManager* fm = FactionMgrOf(factionID);
  if (!fm) return;
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitUpgraded(const_cast<UnitUpgrade*>(upgrade));
  const TemplateRef& target = upgrade->target[upgradeID];
  // Walks a copy of the list, so launchers added or removed during the loop don't disturb it.
  for (const Ref<TaskLauncher>& l : std::vector<Ref<TaskLauncher>>(fm->TaskLaunchers))
    if (TaskLauncher* launcher = l.get())
      UpdateUnitCreationTask(*launcher, source->GetCode(), target, upgrade->newTaskInfo);
  // Records stay in launch order because SyncUnitCreationTasks replays them that way.
  upgradedUnitTasks.push_back({factionID, source->GetCode(), target, upgrade->newTaskInfo});
  LaunchNPCUpgradeOf(factionID, *upgrade, upgradeID);
  LaunchTriggerUpgrades(upgrade->triggerUnitUpgrades, upgrade->triggerBuildingUpgrades, factionID);
}

// Changes the launcher's task definitions only. Entries already queued keep the template, price
// and reservation they were launched with.
void UpgradeManager::UpdateUnitCreationTask(TaskLauncher& taskLauncher,
                                            const std::string& upgradedUnitCode,
                                            const TemplateRef& targetUnitPrefab,
                                            const UnitUpgrade::NewTaskInfo& newTaskInfo) {
  for (TaskLauncher::TasksVars& task : taskLauncher.TasksList) {
    if (task.TaskType != TaskTypes::CreateUnit || task.UnitCreationSettings.Prefabs.empty())
      continue;
    const TemplateRef& first = task.UnitCreationSettings.Prefabs.front();
    const Unit* u = first ? first->GetComponent<Unit>() : nullptr;
    // Only the first template decides the match. A matching task loses its whole list to the
    // single target, so any alternatives behind the first are dropped.
    if (!u || u->GetCode() != upgradedUnitCode) continue;
    task.UnitCreationSettings.Prefabs = {targetUnitPrefab};
    task.Description = newTaskInfo.description;
    task.TaskIcon = newTaskInfo.icon;
    task.ReloadTime = newTaskInfo.reloadTime;
    task.RequiredResources = newTaskInfo.newResources;
  }
}

// The order of the replay matters: with A to B recorded before B to C, a task creating A becomes B
// and then C. In reverse order it would stop at B.
void UpgradeManager::SyncUnitCreationTasks(TaskLauncher& launcher) {
  for (const UpgradedUnitTask& record : upgradedUnitTasks)
    if (record.factionID == launcher.FactionID)
      UpdateUnitCreationTask(launcher, record.upgradedUnitCode, record.targetUnitPrefab,
                             record.newTaskInfo);
}

void UpgradeManager::LaunchTriggerUpgrades(const std::vector<TemplateRef>& unitUpgrades,
                                           const std::vector<TemplateRef>& buildingUpgrades,
                                           int factionID) {
  if (unitUpgrades.empty() && buildingUpgrades.empty()) return;
  // Each nested call sees the counter one higher. The outermost enters at 0, so sixteen levels run
  // and a seventeenth finds 16, logs the error and ends the chain there.
  if (triggerDepth >= kMaxTriggerDepth) {
    Log::Error("[Upgrade Manager] Upgrade chain too deep: it loops back on itself.");
    return;
  }
  // Raised once per level, not per upgrade, so a long list of triggers doesn't use up the depth.
  // Both early returns lie above this line, which keeps the increment and decrement paired.
  ++triggerDepth;
  for (const TemplateRef& t : unitUpgrades)
    if (t) LaunchUpgrade(t->GetComponent<UnitUpgrade>(), 0, factionID);
  for (const TemplateRef& t : buildingUpgrades)
    if (t) LaunchUpgrade(t->GetComponent<BuildingUpgrade>(), 0, factionID);
  --triggerDepth;
}

// The records must be part of the state, as launchers added later are brought up to date from
// them. The depth counter is back at 0 between launches and is left out.
void UpgradeManager::VisitState(FieldVisitor& v) { v("upgradedUnitTasks", upgradedUnitTasks); }

}  // namespace rts
