// The match controller.
//
// Set-up runs entirely in Awake, before any component of the match scene has its first frame,
// in a fixed order where later steps rely on earlier ones: shuffle the start capitals, find the
// scene services, add a faction manager per slot (taking each capital's position), apply the
// single-player menu's choices, find the player's slot, copy each faction type's limits, start
// the NPC controllers, keep carried units apart from the others in physics, and mark the match
// running. Problems found on the way are logged and set-up carries on with what it has.
//
// The statics (Instance, GameState, PlayerFactionID, PlayerFactionMgr, initialized) are match-wide
// statics: every scene load and end puts them back to their declared values (platform/statics.h),
// and Instance and PlayerFactionMgr are weak handles besides, so a finished match's controller
// never lingers in them.
#include "match/game_manager.h"

#include <fmt/format.h>

#include "camera/camera_movement.h"
#include "common/veldor_helper.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/building_manager.h"
#include "entities/building_placement.h"
#include "entities/faction_entity_health.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/faction_type_info.h"
#include "match/single_player_manager.h"
#include "npc/npc_building_creator.h"
#include "npc/npc_manager.h"
#include "npc/npc_population_manager.h"
#include "npc/npc_territory_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time.h"
#include "platform/ui/graphic.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

/// The bus a slot's population events go to: the registered one, else the game manager's.
CustomEvents* Bus() {
  if (CustomEvents* bus = CustomEvents::instance.get()) return bus;
  if (GameManager* gameMgr = GameManager::Instance.get()) return gameMgr->Events.get();
  return nullptr;
}

}  // namespace

// --- Faction slots -------------------------------------------------------------------------

void GameManager::FactionInfo::UpdateMaxPopulation(int value, bool add) {
  if (add)
    maxPopulation += value;
  else
    maxPopulation = value;
  if (CustomEvents* bus = Bus()) bus->OnMaxPopulationUpdated(this, value);
}

void GameManager::FactionInfo::UpdateCurrentPopulation(int value) {
  currentPopulation += value;
  if (CustomEvents* bus = Bus()) bus->OnCurrentPopulationUpdated(this, value);
}

bool GameManager::FactionInfo::IsNPCFaction() const {
  return !playerControlled && static_cast<bool>(npcMgr);
}

void GameManager::FactionInfo::InitNPCMgr() {
  if (!npcMgr) {
    Log::Error("[Game Manager]: NPC Manager hasn't been set for NPC faction.");
    return;
  }
  GameManager* gameMgr = Instance.get();
  Scene* scene = gameMgr ? gameMgr->scene() : Scene::Active();
  if (!scene) return;
  GameObject& clone = scene->Instantiate(*npcMgr);
  npcMgrIns = &clone;
  NPCManager* mgr = clone.GetComponent<NPCManager>();
  if (!mgr) {
    Log::Error(fmt::format("[Game Manager]: NPC Manager template '{}' has no NPC Manager component.",
                           TemplateName(npcMgr.get())));
    return;
  }
  mgr->FactionMgr = FactionMgr;
  mgr->Init();
  const FactionTypeInfo* type = TypeInfo.get();
  if (!type) return;
  auto regulatorOf = [&](const TemplateRef& building) -> NPCBuildingRegulator* {
    const Building* b = building ? building->GetComponent<Building>() : nullptr;
    return mgr->GetBuildingRegulatorAsset(b);
  };
  if (type->centerBuilding)
    if (NPCTerritoryManager* territory = mgr->territoryManager_NPC.get())
      territory->centerRegulator = regulatorOf(type->centerBuilding);
  if (type->populationBuilding)
    if (NPCPopulationManager* population = mgr->populationManager_NPC.get())
      population->populationBuilding = regulatorOf(type->populationBuilding);
  NPCBuildingCreator* creator = mgr->buildingCreator_NPC.get();
  for (const TemplateRef& extra : type->extraBuildings) {
    if (!extra) {
      Log::Error(fmt::format("[Game Manager]: Faction {} (Code: {}) has missing building "
                             "regulator(s) in extra buildings.",
                             type->Name, type->Code));
      continue;
    }
    // What only this type trains is regulated only for the factions of this type.
    if (const Building* b = extra->GetComponent<Building>()) mgr->AddUnitRegulatorsOf(*b);
    // The type's own centre and population building are listed for the player's sake; the
    // territory and population managers build them for the NPC. As independent regulators they
    // would be built round every centre besides, and a centre, once built, counts in its own
    // territory rather than the one whose regulator placed it.
    if (extra.get() == type->centerBuilding.get() || extra.get() == type->populationBuilding.get())
      continue;
    NPCBuildingRegulator* regulator = regulatorOf(extra);
    // A building the NPC has no regulator for is left out: every entry of the creator's list
    // is activated for each centre.
    if (!regulator) {
      Log::Error(fmt::format("[Game Manager]: NPC Manager '{}' has no building regulator for the "
                             "extra building '{}' of faction type {}.",
                             mgr->Name, extra.name(), type->Code));
      continue;
    }
    if (creator) creator->independentBuildingRegulators.emplace_back(regulator);
  }
}

void GameManager::FactionInfo::Fields(FieldVisitor& v) {
  v("Name", Name);
  v("TypeInfo", TypeInfo);
  v("FactionColor", FactionColor);
  v("playerControlled", playerControlled);
  v("maxPopulation", maxPopulation, Between(0, 10000));
  v("CapitalBuilding", CapitalBuilding);
  v("npcMgr", npcMgr);
}

void GameManager::FactionInfo::State(FieldVisitor& v) {
  v("currentPopulation", currentPopulation);
  v("CapitalPos", CapitalPos);
  v("FactionMgr", FactionMgr);
  v("npcMgrIns", npcMgrIns);
  v("Lost", Lost);
}

// --- Set-up --------------------------------------------------------------------------------

void GameManager::Awake() {
  if (!Instance.Claim(*this)) return;
  SetUp();
}

void GameManager::SetUp() {
  // A finished match leaves the time scale at 0.
  Time::timeScale = 1;
  initialized = false;

  RandomizePlayerFaction();
  FindServices();
  InitFactionMgrs();
  InitSinglePlayerGame();
  SetPlayerFactionID();
  InitFactionCapitals();
  if (ResourceManager* resources = ResourceMgr.get()) resources->InitFactionResources();
  InitFactions();

  // Units carried inside a transport sit on the Hidden layer and must not touch the units
  // outside.
  const int hidden = LayerMask::NameToLayer("Hidden");
  const int unit = LayerMask::NameToLayer("Unit");
  if (hidden >= 0 && unit >= 0) PhysicsSystem::Of(*scene()).IgnoreLayerCollision(hidden, unit);

  activeFactionsAmount = static_cast<int>(Factions.size());
  GameState = GameStates::Running;
  initialized = true;
}

void GameManager::FindServices() {
  Scene& s = *scene();
  ResourceMgr = s.FindObjectOfType<ResourceManager>();
  if (ResourceManager* resources = ResourceMgr.get()) resources->gameMgr = this;
  UIMgr = s.FindObjectOfType<UIManager>();
  Events = s.FindObjectOfType<CustomEvents>();
  UnitMgr = s.FindObjectOfType<UnitManager>();
  SelectionMgr = s.FindObjectOfType<SelectionManager>();
  TerrainMgr = s.FindObjectOfType<TerrainManager>();
  MvtMgr = s.FindObjectOfType<MovementManager>();
  PlacementMgr = s.FindObjectOfType<BuildingPlacement>();
}

void GameManager::RandomizePlayerFaction() {
  if (!randomPlayerFaction) return;
  // Only the capitals and the NPC templates move: names, colours, types and the player flag stay
  // with their slots, so the player starts at a random capital.
  const int count = static_cast<int>(Factions.size());
  for (int i = 0; i < count; ++i) {
    const int r = Random::Range(0, count);
    if (r == i) continue;
    VeldorHelper::Swap(Factions[r].CapitalBuilding, Factions[i].CapitalBuilding);
    VeldorHelper::Swap(Factions[r].npcMgr, Factions[i].npcMgr);
  }
}

void GameManager::InitFactionMgrs() {
  for (std::size_t i = 0; i < Factions.size(); ++i) {
    FactionManager& factionMgr = gameObject().AddComponent<FactionManager>();
    factionMgr.FactionID = static_cast<int>(i);
    FactionInfo& slot = Factions[i];
    slot.FactionMgr = &factionMgr;
    if (GameObject* capital = slot.CapitalBuilding.get()) {
      slot.CapitalPos = capital->transform().position();
    } else {
      Log::Error(
          fmt::format("[Game Manager]: Faction '{}' (Faction ID: {}) has no capital building: "
                      "'CapitalBuilding' must name a building placed in the map scene.",
                      slot.Name, i));
    }
  }
}

bool GameManager::InitSinglePlayerGame() {
  SinglePlayerManager* menu = scene()->FindObjectOfType<SinglePlayerManager>(true);
  if (!menu) return false;
  if (menu->Factions.size() > Factions.size()) {
    Log::Error(
        "[Game Manager]: Not enough slots available for all the factions coming from the single "
        "player menu.");
    // The refused setup goes too: left alive, the next visit to the menu would find it.
    scene()->DestroyImmediate(menu->gameObject());
    return false;
  }
  for (std::size_t i = 0; i < menu->Factions.size(); ++i) {
    const SinglePlayerManager::FactionVars& choice = menu->Factions[i];
    FactionInfo& slot = Factions[i];
    slot.Name = choice.FactionName;
    slot.FactionColor = choice.FactionColor;
    slot.playerControlled = choice.playerControlled;
    slot.UpdateMaxPopulation(choice.InitialPopulation, false);
    slot.TypeInfo = choice.TypeInfo;
    slot.Lost = false;
    slot.npcMgr = slot.playerControlled ? TemplateRef() : choice.npcMgr;
  }
  while (Factions.size() > menu->Factions.size()) RemoveLastSlot();
  scene()->DestroyImmediate(menu->gameObject());
  return true;
}

void GameManager::RemoveLastSlot() {
  FactionInfo& last = Factions.back();
  const int removed = static_cast<int>(Factions.size()) - 1;
  if (FactionManager* factionMgr = last.FactionMgr.get()) scene()->DestroyImmediate(*factionMgr);
  if (GameObject* capital = last.CapitalBuilding.get()) scene()->DestroyImmediate(*capital);
  // The map's other units and buildings of the slot go with it: left behind they would belong
  // to a faction ID that no longer exists.
  for (FactionEntity* entity : scene()->FindObjectsOfType<FactionEntity>(true))
    if (!entity->IsFree() && entity->FactionID() == removed)
      scene()->DestroyImmediate(entity->gameObject());
  Factions.pop_back();
}

bool GameManager::SetPlayerFactionID() {
  PlayerFactionID = -1;
  PlayerFactionMgr = nullptr;
  for (std::size_t i = 0; i < Factions.size(); ++i) {
    if (!Factions[i].playerControlled) continue;
    if (PlayerFactionID != -1) {
      Log::Error("[Game Manager]: There's more than one faction labeled as player controlled.");
      return false;
    }
    PlayerFactionID = static_cast<int>(i);
    PlayerFactionMgr = Factions[i].FactionMgr;
  }
  if (PlayerFactionID == -1) {
    Log::Error("[Game Manager]: There's no faction labeled as player controlled.");
    return false;
  }
  return true;
}

void GameManager::InitFactions() {
  for (FactionInfo& slot : Factions) {
    if (!slot.playerControlled && slot.IsNPCFaction()) slot.InitNPCMgr();

    // The player's faction type adds its own buildings to what the player may place.
    if (slot.playerControlled && slot.TypeInfo)
      if (BuildingPlacement* placement = PlacementMgr.get())
        for (const TemplateRef& extra : slot.TypeInfo->extraBuildings)
          placement->AllBuildings.push_back(extra);

    FactionManager* factionMgr = slot.FactionMgr.get();
    if (slot.TypeInfo && factionMgr) {
      // Fresh copies: the type is shared by every slot of that type and is never counted.
      factionMgr->Limits.clear();
      for (const FactionTypeInfo::FactionLimitsVars& limit : slot.TypeInfo->Limits)
        factionMgr->Limits.push_back({limit.Code, limit.MaxAmount, 0});
    }
  }
}

// --- Play ----------------------------------------------------------------------------------

void GameManager::Start() {
  // In Start rather than set-up: the camera's service may come later in the scene than this.
  CameraMovement* cam = CameraMovement::instance.get();
  if (!cam || PlayerFactionID < 0 || PlayerFactionID >= static_cast<int>(Factions.size())) return;
  if (const GameObject* capital = Factions[PlayerFactionID].CapitalBuilding.get()) {
    cam->LookAt(capital->transform().position());
    cam->SetMiniMapCursorPos(capital->transform().position());
  }
}

void GameManager::Update() {
  if (PeaceTime > 0) {
    PeaceTime -= Time::deltaTime;
    if (PeaceTime < 0) PeaceTime = 0;
  }
}

void GameManager::OnFactionDefeated(int factionID) { OnFactionDefeatedLocal(factionID); }

template <class T>
void GameManager::DestroyAll(std::vector<Ref<T>>& list) {
  // Each destruction takes its entity off the list; the front is destroyed first.
  while (!list.empty()) {
    const Ref<T> first = list.front();
    FactionEntityHealth* health = first ? first->EntityHealthComp.get() : nullptr;
    if (health) health->DestroyFactionEntityLocal(false);
    if (!list.empty() && list.front() == first) list.erase(list.begin());
  }
}

bool GameManager::IsLocalPlayer(const GameObject& object) {
  const FactionEntity* entity = object.GetComponent<Unit>();
  if (!entity) entity = object.GetComponent<Building>();
  return entity && !entity->IsFree() && entity->FactionID() == PlayerFactionID;
}

void GameManager::InitFactionCapitals() {
  for (std::size_t i = 0; i < Factions.size(); ++i) {
    FactionInfo& slot = Factions[i];
    const GameObject* typeCapital = slot.TypeInfo ? slot.TypeInfo->capitalBuilding.get() : nullptr;
    const Building* capitalTemplate = typeCapital ? typeCapital->GetComponent<Building>() : nullptr;
    if (!capitalTemplate) continue;
    if (GameObject* old = slot.CapitalBuilding.get()) scene()->DestroyImmediate(*old);
    Building* capital = BuildingManager::CreatePlacedInstance(capitalTemplate, slot.CapitalPos,
                                                              static_cast<int>(i), true);
    slot.CapitalBuilding = capital ? &capital->gameObject() : nullptr;
  }
  for (FactionInfo& slot : Factions)
    if (GameObject* capital = slot.CapitalBuilding.get())
      if (Building* building = capital->GetComponent<Building>()) building->FactionCapital = true;
}

void GameManager::OnFactionDefeatedLocal(int factionID) {
  if (factionID < 0 || factionID >= static_cast<int>(Factions.size())) {
    Log::Error(fmt::format("[Game Manager]: Faction ID {} is not a faction slot.", factionID));
    return;
  }
  FactionInfo& slot = Factions[factionID];
  // A second report of the same defeat would count the faction out twice and could end the match
  // while two factions still play.
  if (slot.Lost) return;

  if (UIManager* ui = UIManager::instance.get())
    ui->ShowPlayerMessage(
        fmt::format("{} (Faction ID:{}) has been defeated.", slot.Name, factionID),
        UIManager::MessageTypes::Info);

  // Also a player's slot run by an NPC controller (autoplay). Such a slot's defeat ends nothing
  // by itself: the match goes on until one faction is left, so that it has a winner.
  const bool npcRun = slot.npcMgrIns.get() != nullptr;
  if (GameObject* npc = slot.npcMgrIns.get()) scene()->Destroy(*npc);

  // Marked lost before its entities go: under eliminateAll the last removal reports this same
  // defeat again from inside the faction manager, and that report must change nothing.
  slot.Lost = true;
  if (FactionManager* factionMgr = slot.FactionMgr.get()) {
    DestroyAll(factionMgr->Units);
    DestroyAll(factionMgr->Buildings);
  }
  --activeFactionsAmount;

  if (CustomEvents* bus = Events.get()) bus->OnFactionEliminated(&slot);

  if (factionID == PlayerFactionID && !npcRun) {
    LooseGame();
  } else if (activeFactionsAmount == 1) {
    WinGame();
    // The one faction left: the local player's, or under autoplay whichever stands.
    if (CustomEvents* bus = Events.get())
      for (FactionInfo& standing : Factions)
        if (!standing.Lost) bus->OnFactionWin(&standing);
  }
}

void GameManager::LooseGame() {
  if (UIManager* ui = UIMgr.get()) ui->ShowLoosingMenu();
  Time::timeScale = 0;
  GameState = GameStates::Over;
}

void GameManager::WinGame() {
  if (SelectionManager* selection = SelectionMgr.get()) selection->DeselectUnits();
  if (UIManager* ui = UIMgr.get()) ui->ShowWinningMenu();
  Time::timeScale = 0;
  GameState = GameStates::Over;
}

void GameManager::LeaveGame() { SceneManager::LoadScene(MainMenuScene); }

void GameManager::VisitFields(FieldVisitor& v) {
  v("MainMenuScene", MainMenuScene);
  v("defeatCondition", defeatCondition);
  v("Factions", Factions, Count(32));
  v("randomPlayerFaction", randomPlayerFaction);
  v("PeaceTime", PeaceTime, AtLeast(0));
  v("GeneralAudioSource", GeneralAudioSource);
}

void GameManager::CheckContent(std::vector<ContentProblem>& out) const {
  if (!(PeaceTime >= 0))
    out.push_back({"/PeaceTime", fmt::format("expected seconds of 0 or more, got {}", PeaceTime)});
  for (std::size_t i = 0; i < Factions.size(); ++i)
    if (!Factions[i].CapitalBuilding.IsSet())
      out.push_back({fmt::format("/Factions/{}/CapitalBuilding", i),
                     "expected the path of the slot's capital building placed in the scene"});
}

void GameManager::VisitState(FieldVisitor& v) {
  const std::size_t n = v.BeginArray("Factions", Factions.size());
  Factions.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      Factions[i].State(v);
      v.EndRecord();
    }
  }
  v.EndArray();
  v("activeFactionsAmount", activeFactionsAmount);
  v("LastBorderSortingOrder", LastBorderSortingOrder);
  v("ResourceMgr", ResourceMgr);
  v("UIMgr", UIMgr);
  v("Events", Events);
  v("UnitMgr", UnitMgr);
  v("SelectionMgr", SelectionMgr);
  v("TerrainMgr", TerrainMgr);
  v("MvtMgr", MvtMgr);
  v("PlacementMgr", PlacementMgr);
}

// --- God mode ------------------------------------------------------------------------------

void GodMode::Start() {
  Enabled = false;
  ShowState();
}

void GodMode::ToggleGodMode() {
  Enabled = !Enabled;
  ShowState();
}

void GodMode::ShowState() {
  if (Text* label = ButtonText.get())
    label->color = Enabled ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
}

void GodMode::VisitFields(FieldVisitor& v) { v("ButtonText", ButtonText); }

}  // namespace rts
