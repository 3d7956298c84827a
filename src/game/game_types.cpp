/*
 * Fills a type registry with the game's own components and data assets, one entry per type.
 * Component and AssetType keep the two kinds apart, and a Requires chained to a component entry
 * names another type that it depends on. Read together, those links describe how objects are put
 * together: units, buildings and resources are the hubs, and the specialised parts point back to
 * them. The registry passed in is the only thing changed, and the function holds no state of its
 * own.
 */
#include "game/game_types.h"

#include "camera/attack_warning_manager.h"
#include "camera/camera_movement.h"
#include "camera/minimap_icon_manager.h"
#include "combat/attack_manager.h"
#include "combat/attack_object.h"
#include "combat/building_attack.h"
#include "combat/converter.h"
#include "combat/escape_on_attack.h"
#include "combat/healer.h"
#include "combat/mvt_target_effect.h"
#include "combat/wander.h"
#include "combat/effect_obj.h"
#include "combat/effect_obj_pool.h"
#include "combat/multiple_attack_manager.h"
#include "combat/unit_attack.h"
#include "economy/builder.h"
#include "economy/building_drop_off.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_generator.h"
#include "economy/resource_manager.h"
#include "economy/resource_type_info.h"
#include "economy/treasure.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building_placement.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "entities/building_placer.h"
#include "entities/one_shot_state_machine.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "match/custom_events_example.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "match/single_player_manager.h"
#include "npc/npc_army_creator.h"
#include "npc/npc_attack_manager.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_defense_manager.h"
#include "npc/npc_manager.h"
#include "npc/npc_population_manager.h"
#include "npc/npc_resource_collector.h"
#include "npc/npc_resource_manager.h"
#include "npc/npc_task_manager.h"
#include "npc/npc_territory_manager.h"
#include "npc/npc_unit_creator.h"
#include "npc/npc_upgrade_manager.h"
#include "orders/input_manager.h"
#include "orders/movement_manager.h"
#include "platform/camera.h"
#include "platform/content/type_registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "selection/selection_entity.h"
#include "menu/faction_ui_info.h"
#include "menu/main_menu.h"
#include "menu/map_catalog.h"
#include "menu/menu_widgets.h"
#include "selection/selection_manager.h"
#include "tasks/task_launcher.h"
#include "tasks/task_manager.h"
#include "tasks/upgrade.h"
#include "tasks/upgrade_manager.h"
#include "transport/apc.h"
#include "transport/portal.h"
#include "ui/hud_layout.h"
#include "ui/task_ui.h"
#include "ui/ui_manager.h"

namespace rts {

// The caller owns the registry and gets it back with the entries added. Requirements name types as
// template arguments, so an entry may refer to one that is registered further down, as Unit does
// with UnitHealth and UnitMovement. A new component or asset type needs its own entry here; being
// named in another entry's Requires does not register it.
void RegisterGameTypes(TypeRegistry& registry) {
  // Match core
  registry.Component<GameManager>();
  registry.Component<CustomEvents>();
  registry.Component<CustomEventsExample>();
  registry.Component<GodMode>();
  registry.Component<SinglePlayerManager>();
  registry.Component<FactionUIInfo>();
  registry.Component<MainMenu>();
  // An asset entry, not a component: it goes through AssetType and carries no Requires. The same
  // holds for FactionTypeInfo, ResourceTypeInfo and the two NPC regulators.
  registry.AssetType<MapCatalog>();
  registry.Component<WidgetCaption>();
  registry.Component<OptionStepper>();
  registry.Component<FitToScreen>();
  registry.Component<UprightPlaces>();
  registry.Component<RowScroller>();
  registry.AssetType<FactionTypeInfo>();
  // Orders and group movement
  registry.Component<InputManager>();
  registry.Component<MovementManager>();
  // Faction entities
  registry.Component<Unit>().Requires<UnitHealth>().Requires<UnitMovement>();
  // Closes a loop, since Unit requires UnitHealth and UnitHealth requires Unit. Code that follows
  // requirements from type to type has to cope with such cycles.
  registry.Component<UnitHealth>().Requires<Unit>();
  // Follows from UnitMovement driving its unit through a navigation agent. NavMeshAgent is a
  // platform type that is named here but not registered by this function.
  registry.Component<UnitMovement>().Requires<Unit>().Requires<NavMeshAgent>();
  registry.Component<UnitManager>();
  registry.Component<OneShotStateMachine>();
  registry.Component<TerrainManager>();
  // Three requirements on one entry. BuildingHealth and BuildingPlacer point back to Building, but
  // WorkerManager does not, because resources use it as well.
  registry.Component<Building>()
      .Requires<BuildingHealth>()
      .Requires<BuildingPlacer>()
      .Requires<WorkerManager>();
  registry.Component<BuildingHealth>().Requires<Building>();
  registry.Component<BuildingPlacer>().Requires<Building>();
  registry.Component<BuildingManager>();
  registry.Component<BuildingPlacement>();
  // Depends on Building alone; Building does not ask for a Border in return, so a building without
  // one still meets its own requirements.
  registry.Component<Border>().Requires<Building>();
  // Economy
  registry.AssetType<ResourceTypeInfo>();
  registry.Component<ResourceManager>();
  registry.Component<Resource>().Requires<WorkerManager>();
  // Requirements chain: Treasure needs Resource, and Resource needs WorkerManager, so a treasure
  // depends on a WorkerManager without naming it.
  registry.Component<Treasure>().Requires<Resource>();
  // Left without a requirement because both Building and Resource depend on it; tying it to either
  // one would rule out its use with the other.
  registry.Component<WorkerManager>();
  // Collecting and building are tied to Unit, while the drop-off and the generator below are tied
  // to Building.
  registry.Component<ResourceCollector>().Requires<Unit>();
  registry.Component<Builder>().Requires<Unit>();
  registry.Component<BuildingDropOff>().Requires<Building>();
  registry.Component<ResourceGenerator>().Requires<Building>();
  // Combat
  registry.Component<AttackManager>();
  registry.Component<UnitAttack>().Requires<Unit>();
  registry.Component<BuildingAttack>().Requires<Building>();
  // Names FactionEntity, where UnitAttack names Unit and BuildingAttack names Building.
  // FactionEntity has no entry of its own in this function.
  registry.Component<MultipleAttackManager>().Requires<FactionEntity>();
  registry.Component<EffectObjPool>();
  registry.Component<EffectObj>();
  // The link runs one way: an attack object needs an EffectObj, while an EffectObj can be used
  // without being an attack object.
  registry.Component<AttackObject>().Requires<EffectObj>();
  registry.Component<Healer>().Requires<Unit>();
  registry.Component<Converter>().Requires<Unit>();
  registry.Component<EscapeOnAttack>().Requires<Unit>();
  registry.Component<Wander>().Requires<Unit>();
  registry.Component<MvtTargetEffect>();
  // Tasks, upgrades, transports and portals
  registry.Component<TaskLauncher>();
  registry.Component<TaskManager>();
  registry.Component<UpgradeManager>();
  registry.Component<UnitUpgrade>().Requires<Unit>();
  registry.Component<BuildingUpgrade>().Requires<Building>();
  // Has no requirement, unlike Portal below, which is bound to Building.
  registry.Component<APC>();
  registry.Component<Portal>().Requires<Building>();
  // Selection: picking, the box, groups, context orders and selection entities
  registry.Component<SelectionManager>();
  // NPC controllers and their regulators
  registry.Component<NPCManager>();
  registry.Component<NPCUnitCreator>();
  registry.Component<NPCBuildingCreator>();
  registry.Component<NPCBuildingPlacer>();
  registry.Component<NPCBuildingConstructor>();
  registry.Component<NPCTaskManager>();
  registry.Component<NPCResourceManager>();
  registry.Component<NPCResourceCollector>();
  registry.Component<NPCPopulationManager>();
  registry.Component<NPCTerritoryManager>();
  registry.Component<NPCAttackManager>();
  registry.Component<NPCDefenseManager>();
  registry.Component<NPCArmyCreator>();
  registry.Component<NPCUnitUpgradeManager>();
  registry.Component<NPCBuildingUpgradeManager>();
  // The regulators are data assets, so they use AssetType even though they are listed among the
  // NPC components.
  registry.AssetType<NPCUnitRegulator>();
  registry.AssetType<NPCBuildingRegulator>();
  // This and the next two entries belong with SelectionManager above, not with the NPC types they
  // follow.
  registry.Component<UnitSelection>();
  registry.Component<BuildingSelection>();
  registry.Component<ResourceSelection>();
  // Camera and map aids
  registry.Component<CameraMovement>().Requires<Camera>();
  registry.Component<MinimapIconManager>();
  registry.Component<MinimapIcon>();
  registry.Component<AttackWarningManager>();
  registry.Component<AttackWarning>();
  // HUD
  registry.Component<UIManager>();
  registry.Component<TaskUI>();
  registry.Component<TaskTab>();
  registry.Component<HudLayout>();
}

}  // namespace rts
