/*
 * Assembles a playable match piece by piece, so that a test states only the values it cares about.
 * The usual order is AddServices, AddGround, the templates, then a match start, and after that
 * SpawnUnit and Faction. Templates are built outside the scene and held by the fixture;
 * SceneBuilding and SpawnUnit make the scene's own buildings and units from them. The layers set
 * on the ground and on the units' markers have to agree with the masks given to the terrain and
 * movement managers.
 */
#pragma once
// Small match scenes with real units and buildings, built in code: the scene services, flat
// ground with its navigation mesh, unit and building templates, and capitals placed in the scene
// before the game manager sets the match up.
#include <memory>
#include <string>
#include <vector>

#include "combat/attack_manager.h"
#include "combat/unit_attack.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "entities/building_placer.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "entities/unit_movement.h"
#include "match/match_fixture.h"
#include "orders/movement_manager.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "game/scene_setup.h"
#include "platform/render.h"
#include "platform/terrain.h"
#include "selection/selection_entity.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts::testing {

/// The navigation mesh of the scene's terrain, built as a match scene builds it at load.
inline bool BuildNavigation(Scene& s) { return BuildSceneNavigation(s); }

// The input of UnitTemplate. Callers use designated initialisers, so fields must be named in the
// order declared here, and those left out keep defaults that give a walking, unarmed worker.
struct UnitDef {
  std::string code = "worker";
  float radius = 0.5f;   ///< agent radius
  // When false, the template gets no agent, no target-position marker and no UnitMovement.
  bool movement = true;  ///< UnitMovement and a navigation agent
  bool attack = false;
  // Read only when attack is set. AddServices registers the codes "melee" and "ranged".
  std::string rangeType = "melee";
  int population = 1;
  int maxHealth = 100;
};

// The input of BuildingTemplate. Field order matters: StartMatchWithCapitals fills its default
// capital by position, as code, radius, addPopulation, maxHealth and placedByDefault.
struct BuildingDef {
  std::string code = "house";
  // Half the side of the square footprint: 3 gives boxes of 6 by 6 m, 3 m high.
  float radius = 3;
  int addPopulation = 0;
  int maxHealth = 200;
  bool placedByDefault = false;
  bool rallyPoint = false;  ///< a goto marker 6 m in front
  bool obstacle = false;    ///< carves the navigation mesh
};

class EntityFixture : public MatchFixture {
 protected:
  // The controller is made in the constructor so that it exists before any UnitTemplate call
  // stores its address in an animator.
  EntityFixture() { MakeAnimatorController(); }

  /// Every service a match scene carries, in the order a map lists them.
  void AddServices() {
    bus = &AddBus();
    GameObject& ui = scene->CreateObject("HUD");
    uiMgr = &ui.AddComponent<UIManager>();
    GameObject& sel = scene->CreateObject("Selection");
    selectionMgr = &sel.AddComponent<SelectionManager>();
    GameObject& units = scene->CreateObject("Units");
    unitMgr = &units.AddComponent<UnitManager>();
    GameObject& buildings = scene->CreateObject("Buildings");
    buildingMgr = &buildings.AddComponent<BuildingManager>();
    GameObject& mvt = scene->CreateObject("Movement");
    mvtMgr = &mvt.AddComponent<MovementManager>();
    // UnitTemplate puts its target-position markers on kUnit, so both masks include them. Only the
    // ground mask adds obstacles.
    mvtMgr->GroundUnitLayerMask = LayerMask::Of(Layers::kUnit) | LayerMask::Of(Layers::kObstacle);
    mvtMgr->AirUnitLayerMask = LayerMask::Of(Layers::kUnit);
    GameObject& terrain = scene->CreateObject("Terrain Manager");
    terrainMgr = &terrain.AddComponent<TerrainManager>();
    // This must be the layer AddGround gives the terrain, or the mask would leave the ground out.
    terrainMgr->GroundTerrainMask = LayerMask::Of(Layers::kTerrain);
    GameObject& attacks = scene->CreateObject("Attacks");
    attackMgr = &attacks.AddComponent<AttackManager>();
    UnitAttackRange melee;
    melee.code = "melee";
    melee.unitStoppingDistance = 1;
    melee.buildingStoppingDistance = 2;
    UnitAttackRange ranged;
    ranged.code = "ranged";
    ranged.unitStoppingDistance = 6;
    ranged.buildingStoppingDistance = 7;
    // Units pick one of these by code through rangeTypeCode, so a new range used in a UnitDef has
    // to be added here too.
    attackMgr->rangeTypes = {melee, ranged};
    GameObject& resources = scene->CreateObject("Resources");
    resourceMgr = &resources.AddComponent<ResourceManager>();
    gold = std::make_unique<ResourceTypeInfo>();
    gold->name = "gold";
    gold->Name = "gold";
    gold->StartingAmount = 100;
    ResourceManager::ResourcesVars type;
    type.TypeInfo = gold.get();
    // The assignment replaces the whole list, which leaves gold at index 0. Derived fixtures
    // append their types after it and rely on those indices.
    resourceMgr->ResourcesInfo = {type};
    generalAudio = &scene->CreateObject("General Audio");
    generalAudio->AddComponent<AudioSource>();
  }

  /// Flat ground of `size` metres centred on the origin, and its navigation mesh.
  void AddGround(float size = 80) {
    GameObject& ground = scene->CreateObject("Ground");
    ground.SetLayer(Layers::kTerrain);
    // The terrain extends from its corner, not its centre. With a size of 80 the corner goes to
    // -40, so the ground covers -40 to 40 on x and z.
    ground.transform().SetPosition(Vec3(-size / 2, 0, -size / 2));
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.size = Vec2(size, size);
    terrain.resolution = 9;
    terrain.Rebuild();  // Awake built it from the defaults already
    ground.AddComponent<TerrainCollider>();
    // The mesh is built last, when the terrain has its final place, size and collider. A failed
    // ASSERT_TRUE leaves only this function, so the calling test code still runs on.
    ASSERT_TRUE(BuildNavigation(*scene));
  }

  /// A unit template: the unit with its health, movement and agent on the root, a selection
  /// plane, a model with the animator, a target-position marker and optionally an attack.
  GameObject& UnitTemplate(const UnitDef& def) {
    auto root = std::make_unique<GameObject>(def.code);
    // The child is handed to the root on the next line, which then owns it; the reference stays
    // usable because the object itself does not move. The other children follow the same pattern.
    GameObject& plane = *new GameObject("Plane");
    root->AdoptChild(std::unique_ptr<GameObject>(&plane));
    auto& planeRenderer = plane.AddComponent<MeshRenderer>();
    planeRenderer.shape = RenderShape::Disc;
    planeRenderer.materials().push_back(Material{});
    GameObject& model = *new GameObject("Model");
    root->AdoptChild(std::unique_ptr<GameObject>(&model));
    auto& bodyRenderer = model.AddComponent<MeshRenderer>();
    // Two materials are needed because coloredRenderers below refers to index 1; with one material
    // that index would not exist.
    bodyRenderer.materials() = {Material{}, Material{}};
    Animator& animator = model.AddComponent<Animator>();
    // All unit templates share this one controller, so a change to it affects every unit the
    // fixture makes.
    animator.controller = controller.get();

    // What the click ray hits: a trigger round the body, on a child.
    GameObject& select = *new GameObject("Selection");
    root->AdoptChild(std::unique_ptr<GameObject>(&select));
    select.transform().SetLocalPosition(Vec3(0, 1, 0));
    // The sphere is a little wider than the agent: a radius of 0.5 gives 0.8, which at a height of
    // 1 m spans 0.2 to 1.8 m.
    select.AddComponent<SphereCollider>().SetRadius(def.radius + 0.3f);
    UnitSelection& selection = select.AddComponent<UnitSelection>();

    // The unit comes after its children because its fields point at the plane, model, animator and
    // selection made above.
    Unit& unit = root->AddComponent<Unit>();
    unit.selection = &selection;
    unit.code = def.code;
    unit._name = def.code;
    unit.populationSlots = def.population;
    unit.plane = &plane;
    unit.model = &model;
    unit.animator = &animator;
    unit.coloredRenderers.push_back({&bodyRenderer, 1});
    UnitHealth& health = root->AddComponent<UnitHealth>();
    health.maxHealth = def.maxHealth;
    // A kinematic body is not pushed about by physics forces, so position stays with the code that
    // moves the unit.
    root->AddComponent<Rigidbody>().isKinematic = true;
    if (def.movement) {
      NavMeshAgent& agent = root->AddComponent<NavMeshAgent>();
      agent.radius = def.radius;
      GameObject& marker = *new GameObject("Target Position");
      root->AdoptChild(std::unique_ptr<GameObject>(&marker));
      marker.SetLayer(Layers::kUnit);
      auto& markerCollider = marker.AddComponent<SphereCollider>();
      // The marker has the agent's own radius, so it covers as much ground as the unit does. As a
      // trigger it can be detected without blocking anything.
      markerCollider.SetRadius(def.radius);
      markerCollider.SetTrigger(true);
      UnitMovement& mvt = root->AddComponent<UnitMovement>();
      mvt.targetPositionCollider = &markerCollider;
    }
    if (def.attack) root->AddComponent<UnitAttack>().rangeTypeCode = def.rangeType;
    // Ownership passes to the fixture. The returned reference stays valid as more templates are
    // added, since the vector holds pointers and only those are moved when it grows.
    templates.push_back(std::move(root));
    return *templates.back();
  }

  // Builds a building with plane, model, selection box, health and placer. No faction is set here;
  // SceneBuilding sets it on the copy. Worker positions, borders and drop-offs are added by the
  // caller to the returned root.
  GameObject& BuildingTemplate(const BuildingDef& def) {
    auto root = std::make_unique<GameObject>(def.code);
    GameObject& plane = *new GameObject("Plane");
    root->AdoptChild(std::unique_ptr<GameObject>(&plane));
    plane.AddComponent<MeshRenderer>().materials().push_back(Material{});
    GameObject& model = *new GameObject("Model");
    root->AdoptChild(std::unique_ptr<GameObject>(&model));
    model.AddComponent<MeshRenderer>();
    GameObject& select = *new GameObject("Selection");
    root->AdoptChild(std::unique_ptr<GameObject>(&select));
    select.AddComponent<BoxCollider>().SetSize(Vec3(def.radius * 2, 3, def.radius * 2));
    BuildingSelection& selection = select.AddComponent<BuildingSelection>();

    Building& building = root->AddComponent<Building>();
    building.selection = &selection;
    building.code = def.code;
    building._name = def.code;
    building.radius = def.radius;
    building.addPopulation = def.addPopulation;
    building.placedByDefault = def.placedByDefault;
    building.plane = &plane;
    building.model = &model;
    // Both points lie beyond the footprint's edge along z. With a radius of 4 the spawn point is
    // at 5 and the goto marker at 10, so a unit appears outside the walls and has 5 m to go.
    if (def.rallyPoint) {
      GameObject& marker = *new GameObject("Goto");
      root->AdoptChild(std::unique_ptr<GameObject>(&marker));
      marker.transform().SetLocalPosition(Vec3(0, 0, def.radius + 6));
      building.gotoPosition = &marker;
      GameObject& spawn = *new GameObject("Spawn");
      root->AdoptChild(std::unique_ptr<GameObject>(&spawn));
      spawn.transform().SetLocalPosition(Vec3(0, 0, def.radius + 1));
      building.spawnPosition = &spawn;
    }
    BuildingHealth& health = root->AddComponent<BuildingHealth>();
    health.maxHealth = def.maxHealth;
    root->AddComponent<BuildingPlacer>();
    root->AddComponent<BoxCollider>().SetSize(Vec3(def.radius * 2, 3, def.radius * 2));
    // Without this flag the building has colliders but no navigation obstacle, so the mesh is not
    // carved for it. Set it in tests where paths must go round the building.
    if (def.obstacle)
      root->AddComponent<NavMeshObstacle>().size = Vec3(def.radius * 2, 3, def.radius * 2);
    templates.push_back(std::move(root));
    return *templates.back();
  }

  /// A building placed in the map scene for `factionID` (before the match starts).
  Building& SceneBuilding(const GameObject& tmpl, Vec3 position, int factionID) {
    // Instantiate makes a separate object, so one template can serve several slots. The faction is
    // written on that object alone and the template stays neutral.
    GameObject& o = scene->Instantiate(tmpl, position, IdentityQuat());
    Building& b = *o.GetComponent<Building>();
    b.factionID = factionID;
    return b;
  }

  /// A match whose slots use real capital buildings placed by default at their capitalPos.
  GameManager& StartMatchWithCapitals(const std::vector<SlotDef>& slots,
                                      DefeatConditions condition = DefeatConditions::destroyCapital,
                                      BuildingDef capitalSpec = {"capital", 4, 10, 500, true}) {
    // Forced on because a caller's own BuildingDef leaves it false by default, while these
    // capitals stand in the scene from the start.
    capitalSpec.placedByDefault = true;
    GameObject& capitalTemplate = BuildingTemplate(capitalSpec);
    auto tmpl = GameManagerTemplate(slots);
    GameManager& gmTemplate = *tmpl->GetComponent<GameManager>();
    // The rules are written on the template before StartMatch, so the match begins with them. A
    // peace time of zero leaves no opening truce.
    gmTemplate.defeatCondition = condition;
    gmTemplate.PeaceTime = 0;
    gmTemplate.GeneralAudioSource = generalAudio;
    // Swaps the capital object that came with each slot for a real building. The slot is pointed
    // at the new one before the old one is destroyed, so it does not hold a dead object. The
    // slot's index doubles as the faction ID.
    for (std::size_t i = 0; i < slots.size(); ++i) {
      GameObject* bare = gmTemplate.Factions[i].CapitalBuilding.get();
      Building& capital = SceneBuilding(capitalTemplate, slots[i].capitalPos, static_cast<int>(i));
      gmTemplate.Factions[i].CapitalBuilding = &capital.gameObject();
      if (bare) scene->DestroyImmediate(*bare);
    }
    GameManager& gm = StartMatch(*tmpl);
    return gm;
  }

  /// A unit created by the unit manager for `factionID`, bound to its faction by one frame.
  Unit& SpawnUnit(const GameObject& tmpl, Vec3 position, int factionID, Building* creator = nullptr,
                  bool free = false) {
    // Needs AddServices to have run, since unitMgr is null until then, and a template whose root
    // carries a Unit.
    Unit* u = unitMgr->CreateUnit(tmpl.GetComponent<Unit>(), position, factionID, creator, free);
    return *u;
  }

  /// A clip that lives as long as the fixture.
  AudioClip& Clip(const std::string& name) {
    auto clip = std::make_unique<AudioClip>();
    clip->name = name;
    clips.push_back(std::move(clip));
    return *clips.back();
  }

  // Usable only once a match has started, because it goes through GameManager::Instance. The id
  // must be the index of an existing slot.
  FactionManager& Faction(int id) { return *GameManager::Instance->Factions[id].FactionMgr; }

  // Builds one state and one boolean parameter per table row, with a transition from any state
  // that fires when the parameter is true. For the row "Moving", setting IsMoving leads to the
  // state Moving from wherever the animator is.
  void MakeAnimatorController() {
    controller = std::make_unique<AnimatorController>();
    controller->name = "unit_controller";
    const char* states[][2] = {{"Idle", "IsIdle"},
                               {"Building", "IsBuilding"},
                               {"Collecting", "IsCollecting"},
                               {"Moving", "IsMoving"},
                               {"Attacking", "IsAttacking"},
                               {"Healing", "IsHealing"},
                               {"Converting", "IsConverting"},
                               {"TookDamage", "TookDamage"},
                               {"Dead", "IsDead"}};
    for (auto& [state, parameter] : states) {
      // Parameters start false, so no transition applies at first and a new animator rests in the
      // default state, Idle.
      controller->parameters.push_back({parameter, false});
      AnimatorState s;
      s.name = state;
      controller->states.push_back(s);
      AnimatorTransition t;
      t.to = state;
      t.conditions.push_back({parameter, true});
      controller->anyStateTransitions.push_back(t);
    }
    controller->defaultState = "Idle";
  }

  // These pointers are null until AddServices runs. The components belong to the scene's objects,
  // so the fixture must not delete them.
  CustomEvents* bus = nullptr;
  UIManager* uiMgr = nullptr;
  SelectionManager* selectionMgr = nullptr;
  UnitManager* unitMgr = nullptr;
  BuildingManager* buildingMgr = nullptr;
  MovementManager* mvtMgr = nullptr;
  TerrainManager* terrainMgr = nullptr;
  AttackManager* attackMgr = nullptr;
  ResourceManager* resourceMgr = nullptr;
  GameObject* generalAudio = nullptr;
  // From here on the fixture owns what it holds. Scene objects and templates refer to these by
  // address, so they must not be reset while a match is using them.
  std::unique_ptr<ResourceTypeInfo> gold;
  std::unique_ptr<AnimatorController> controller;
  std::vector<std::unique_ptr<GameObject>> templates;
  std::vector<std::unique_ptr<AudioClip>> clips;
};

}  // namespace rts::testing
