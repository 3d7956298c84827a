#pragma once
// The match-wide event bus. Game parts announce what happened through the raise operations
// (On + event name); the NPC controllers, the unit and upgrade managers and designer scripts
// listen by subscribing to the static events:
//
//   CustomEvents::UnitCreated.Subscribe(UnitEventHandler::Bind<&MyScript::OnUnitCreated>(this));
//   CustomEvents::instance->OnUnitCreated(unit);
//
// Handlers are called synchronously, in subscription order, after a no-op that every list
// starts with. The handler lists are static, but they belong to one match: they are emptied when
// a scene loads and when it ends, and a listener's subscriptions end when it is destroyed. A
// listener still unsubscribes the same handler when it is disabled. See event.h for what a raise
// in progress sees of changes to its list.
#include "common/input_mode.h"
#include "match/event.h"
#include "match/game_manager.h"
#include "platform/object.h"

namespace rts {

class Unit;
class Building;
class FactionEntity;
class Resource;
class AttackEntity;
class Border;
class TaskLauncher;
class APC;
class Portal;
template <class T>
class Upgrade;

using UnitEventHandler = EventHandler<Unit*>;
/// unit, HealthPoints (the change), Source
using UnitHealthEventHandler = EventHandler<Unit*, float, FactionEntity*>;
using UnitResourceEventHandler = EventHandler<Unit*, Resource*>;
using UnitBuildingEventHandler = EventHandler<Unit*, Building*>;
/// healer, TargetUnit
using UnitHealingEventHandler = EventHandler<Unit*, Unit*>;
/// converter, TargetUnit
using UnitConvertingEventHandler = EventHandler<Unit*, Unit*>;
/// attackComp, target
using AttackEventHandler = EventHandler<AttackEntity*, FactionEntity*>;
using BuildingEventHandler = EventHandler<Building*>;
/// building, Value (the change), Source
using BuildingHealthEventHandler = EventHandler<Building*, float, FactionEntity*>;
/// The upgrade record of a unit (T = Unit) or a building (T = Building).
template <class T>
using UpgradeEventHandler = EventHandler<Upgrade<T>*>;
using BorderEventHandler = EventHandler<Border*>;
/// TaskComp, TaskID, TaskQueueID
using TaskEventHandler = EventHandler<TaskLauncher*, int, int>;
/// the slot, value
using PopulationEventHandler = EventHandler<GameManager::FactionInfo*, int>;
using ResourceEventHandler = EventHandler<Resource*>;
using APCEventHandler = EventHandler<APC*, Unit*>;
/// From, To, unit
using PortalEventHandler = EventHandler<Portal*, Portal*, Unit*>;
using GameEventHandler = EventHandler<GameManager::FactionInfo*>;
using CustomCommandEventHandler = EventHandler<NetworkInput>;

class CustomEvents : public Component {
  RTS_COMPONENT(CustomEvents)

 public:
  /// The bus of the running match (empty once its object is destroyed).
  static inline SceneSingleton<CustomEvents> instance;

  // --- Designer data ---
  bool DebugEnabled = false;  ///< each raise writes one information line before notifying

  // --- Events (static: reset with every scene) ---
  static inline Event<Unit*> UnitCreated;
  static inline Event<Unit*> UnitDead;
  static inline Event<Unit*> UnitSelected;
  static inline Event<Unit*> UnitDeselcted;  // the name designer scripts know it by
  static inline Event<Unit*> UnitMoveAttempt;
  static inline Event<Unit*, float, FactionEntity*> UnitHealthUpdated;
  static inline Event<Unit*, Resource*> UnitStartCollecting;
  static inline Event<Unit*, Resource*> UnitStopCollecting;
  static inline Event<Unit*, Resource*> UnitCollectionOrder;
  static inline Event<Unit*, Building*> UnitStartBuilding;
  static inline Event<Unit*, Building*> UnitStopBuilding;
  static inline Event<Unit*, Building*> UnitBuildingOrder;
  static inline Event<Unit*, Unit*> UnitStartHealing;
  static inline Event<Unit*, Unit*> UnitStopHealing;
  static inline Event<Unit*, Unit*> UnitStartConverting;
  static inline Event<Unit*, Unit*> UnitStopConverting;
  static inline Event<Unit*, Unit*> UnitConverted;
  static inline Event<AttackEntity*, FactionEntity*> AttackSwitch;
  static inline Event<AttackEntity*, FactionEntity*> AttackTargetLocked;
  static inline Event<AttackEntity*, FactionEntity*> AttackPerformed;
  static inline Event<AttackEntity*, FactionEntity*> AttackerInRange;
  static inline Event<Building*> BuildingPlaced;
  static inline Event<Building*> BuildingBuilt;
  static inline Event<Building*> BuildingDestroyed;
  static inline Event<Building*> BuildingSelected;
  static inline Event<Building*> BuildingDeselected;
  static inline Event<Building*> BuildingStartPlacement;
  static inline Event<Building*> BuildingStopPlacement;
  static inline Event<Building*, float, FactionEntity*> BuildingHealthUpdated;
  static inline Event<Upgrade<Unit>*> UnitUpgraded;
  static inline Event<Upgrade<Building>*> BuildingUpgraded;
  static inline Event<Border*> BorderActivated;
  static inline Event<Border*> BorderDeactivated;
  static inline Event<TaskLauncher*, int, int> TaskLauncherAdded;
  static inline Event<TaskLauncher*, int, int> TaskLauncherRemoved;
  static inline Event<TaskLauncher*, int, int> TaskLaunched;
  static inline Event<TaskLauncher*, int, int> TaskCanceled;
  static inline Event<TaskLauncher*, int, int> TaskCompleted;
  static inline Event<GameManager::FactionInfo*, int> CurrentPopulationUpdated;
  static inline Event<GameManager::FactionInfo*, int> MaxPopulationUpdated;
  static inline Event<Resource*> ResourceEmpty;
  static inline Event<Resource*> ResourceSelected;
  static inline Event<Resource*> ResourceDeselected;
  static inline Event<APC*, Unit*> APCAddUnit;
  static inline Event<APC*, Unit*> APCRemoveUnit;
  static inline Event<APC*, Unit*> APCCallUnits;
  static inline Event<Portal*, Portal*, Unit*> UnitTeleport;
  static inline Event<Portal*, Portal*, Unit*> PortalDoubleClick;
  static inline Event<GameManager::FactionInfo*> FactionEliminated;
  static inline Event<GameManager::FactionInfo*> FactionWin;
  static inline Event<NetworkInput> CustomCommand;

  // --- Raise operations: the debug line (when DebugEnabled), then the handlers ---
  // Task events: the launcher is not dereferenced, so any payload is safe.
  void OnTaskLauncherAdded(TaskLauncher* taskComp, int taskID, int taskQueueID);
  void OnTaskLauncherRemoved(TaskLauncher* taskComp, int taskID, int taskQueueID);
  void OnTaskLaunched(TaskLauncher* taskComp, int taskID, int taskQueueID);
  void OnTaskCanceled(TaskLauncher* taskComp, int taskID, int taskQueueID);
  void OnTaskCompleted(TaskLauncher* taskComp, int taskID, int taskQueueID);
  // Faction slots: the slot is read for the debug line only (a missing one has an empty name).
  void OnCurrentPopulationUpdated(GameManager::FactionInfo* slot, int value);
  void OnMaxPopulationUpdated(GameManager::FactionInfo* slot, int value);
  void OnFactionEliminated(GameManager::FactionInfo* slot);
  void OnFactionWin(GameManager::FactionInfo* slot);
  /// Never logs.
  void OnCustomCommand(NetworkInput command);
  // Units, buildings and attacks: the payload is read for the debug line only, and a missing
  // entity is written there with an empty name and faction ID -1.
  void OnUnitCreated(Unit* unit);
  void OnUnitDead(Unit* unit);
  void OnUnitMoveAttempt(Unit* unit);
  void OnUnitHealthUpdated(Unit* unit, float healthPoints, FactionEntity* source);
  void OnUnitConverted(Unit* converter, Unit* targetUnit);
  void OnUnitSelected(Unit* unit);
  /// Raises UnitDeselcted.
  void OnUnitDeselected(Unit* unit);
  void OnUnitStartBuilding(Unit* unit, Building* building);
  void OnUnitStopBuilding(Unit* unit, Building* building);
  /// Nothing in the game raises it; kept for designer scripts.
  void OnUnitBuildingOrder(Unit* unit, Building* building);
  void OnUnitStartHealing(Unit* healer, Unit* targetUnit);
  void OnUnitStopHealing(Unit* healer, Unit* targetUnit);
  void OnUnitStartConverting(Unit* converter, Unit* targetUnit);
  void OnUnitStopConverting(Unit* converter, Unit* targetUnit);
  /// The attack switcher passes no target.
  void OnAttackSwitch(AttackEntity* attackComp, FactionEntity* target);
  void OnAttackTargetLocked(AttackEntity* attackComp, FactionEntity* target);
  void OnAttackPerformed(AttackEntity* attackComp, FactionEntity* target);
  void OnAttackerInRange(AttackEntity* attackComp, FactionEntity* target);
  void OnBuildingPlaced(Building* building);
  void OnBuildingBuilt(Building* building);
  void OnBuildingDestroyed(Building* building);
  void OnBuildingSelected(Building* building);
  void OnBuildingDeselected(Building* building);
  void OnBuildingStartPlacement(Building* building);
  void OnBuildingStopPlacement(Building* building);
  void OnBuildingHealthUpdated(Building* building, float value, FactionEntity* source);
  // Resources and borders (custom_events_economy.cpp): a missing payload is written with an
  // empty name and ID -1.
  void OnUnitStartCollecting(Unit* unit, Resource* resource);
  void OnUnitStopCollecting(Unit* unit, Resource* resource);
  void OnUnitCollectionOrder(Unit* unit, Resource* resource);
  void OnResourceEmpty(Resource* resource);
  void OnResourceSelected(Resource* resource);
  void OnResourceDeselected(Resource* resource);
  void OnBorderActivated(Border* border);
  void OnBorderDeactivated(Border* border);
  // Upgrades, transports and portals (custom_events_tasks.cpp).
  void OnUnitUpgraded(Upgrade<Unit>* upgrade);
  void OnBuildingUpgraded(Upgrade<Building>* upgrade);
  void OnAPCAddUnit(APC* apc, Unit* unit);
  void OnAPCRemoveUnit(APC* apc, Unit* unit);
  /// Nothing in the game raises it; kept for designer scripts.
  void OnAPCCallUnits(APC* apc, Unit* unit);
  void OnUnitTeleport(Portal* from, Portal* to, Unit* unit);
  void OnPortalDoubleClick(Portal* from, Portal* to, Unit* unit);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override { v("DebugEnabled", DebugEnabled); }
};

}  // namespace rts
