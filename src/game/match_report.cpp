/*
 * Reads a scene's match state into the plain figures of a MatchReport, and holds the game-side
 * steps the match runner needs around a match. The runner sets the options and adds the engine
 * systems while a scene is built, may then give the player's slot an NPC controller, and asks for
 * the report parts when it wants them. Faction figures come from the game manager's slots, the
 * faction managers' lists and the shared resource manager, joined by the faction's index. Apart
 * from the set-up functions, the code here just reads the scene.
 */
#include "game/match_report.h"

#include <fmt/format.h>

#include "camera/camera_movement.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "entities/unit.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_manager.h"
#include "npc/npc_territory_manager.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "selection/selection_manager.h"
#include "ui/hud_report.h"

namespace rts {

// One object for the whole process, handed out by reference; a value set for one match stays until
// it is set again.
MatchSetupOptions& MatchSetup() {
  static MatchSetupOptions options;  // not match state: the runner sets it before each match
  return options;
}

void AddEngineSystems(Scene& scene) {
  // Physics first, so that its fixed step (and trigger delivery) comes before anything a later
  // system does; navigation joins once the objects exist (BuildSceneNavigation).
  PhysicsSystem::Of(scene);
}

namespace {

// A linear search that keeps codes in the order first met. Codes a, b, a give a 2, b 1, so the
// report's order follows the faction's list rather than the alphabet.
void Count(std::vector<std::pair<std::string, int>>& counts, const std::string& code) {
  for (auto& [c, n] : counts)
    if (c == code) {
      ++n;
      return;
    }
  counts.emplace_back(code, 1);
}

// Expects a factionID that is not negative: the code tests just the upper bound. Destroyed entries
// are left out of the counts by code, whereas the faction's unit and building totals are plain
// list sizes, so the two can differ.
void FillNPCReport(const NPCManager& npc, const GameManager::FactionInfo& slot, int factionID,
                   NPCFactionReport& out) {
  out.level = npc.Name;
  if (const FactionManager* fm = slot.FactionMgr.get()) {
    for (const Ref<Unit>& u : fm->Units)
      if (u) Count(out.unitsByCode, u->GetCode());
    for (const Ref<Building>& b : fm->Buildings)
      if (b) Count(out.buildingsByCode, b->GetCode());
  }
  if (const ResourceManager* resources = ResourceManager::instance.get())
    if (factionID < static_cast<int>(resources->FactionResourcesInfo.size()))
      for (const auto& type : resources->FactionResourcesInfo[factionID].ResourcesTypes)
        out.gathered.emplace_back(type.TypeInfo ? type.TypeInfo->Name : "", type.Gathered);
  if (const NPCTerritoryManager* territory = npc.territoryManager_NPC.get())
    out.territoryRatio = territory->currentTerritoryRatio;
}

}  // namespace

// Must run after the scene has loaded, as it needs the game manager and its slots. Both checks
// come before the slot is touched, so a failed call leaves the scene as it was.
bool StartAutoplay(Scene& scene, const Content& content, const std::string& level) {
  GameManager* gm = scene.FindObjectOfType<GameManager>(true);
  const int player = GameManager::PlayerFactionID;
  if (!gm || player < 0 || player >= static_cast<int>(gm->Factions.size())) {
    Log::Error("rts: --autoplay needs a map with a player's slot");
    return false;
  }
  // The name alone is not proof of a controller, so the template must also carry an NPCManager.
  GameObject* tmpl = content.FindTemplate("npc_" + level);
  if (!tmpl || !tmpl->GetComponent<NPCManager>()) {
    Log::Errorf("rts: there is no NPC controller 'npc_{}' for --autoplay", level);
    return false;
  }
  GameManager::FactionInfo& slot = gm->Factions[static_cast<std::size_t>(player)];
  // The template goes into the slot before InitNPCMgr is called on that same slot.
  slot.npcMgr = tmpl;
  slot.InitNPCMgr();
  return true;
}

// Expects report.factions to be empty on entry, because the size of that list while it grows is
// used as the current faction's index.
void FillMatchReport(const Scene& scene, MatchReport& report) {
  const GameManager* gm = scene.FindObjectOfType<GameManager>(true);
  if (!gm) {
    // Without a game manager in the scene there is no match state to report.
    report.gameState = "None";
    return;
  }
  report.gameState =
      std::string(EnumNames<GameStates>::names[static_cast<int>(GameManager::GameState.value())]);
  int standing = 0;
  for (const GameManager::FactionInfo& slot : gm->Factions) {
    FactionReport f;
    f.name = slot.Name;
    f.lost = slot.Lost;
    if (const FactionManager* factionMgr = slot.FactionMgr.get()) {
      // List sizes, counted without testing whether each entry is still alive.
      f.units = static_cast<int>(factionMgr->Units.size());
      f.buildings = static_cast<int>(factionMgr->Buildings.size());
    }
    if (const ResourceManager* resources = ResourceManager::instance.get()) {
      // The slot being read has not been appended yet, so the size is its own index: 0 for the
      // first slot, 1 for the second. Moving the push_back further up would shift the resources by
      // one faction.
      const int id = static_cast<int>(report.factions.size());
      if (id < static_cast<int>(resources->FactionResourcesInfo.size()))
        for (const auto& type : resources->FactionResourcesInfo[id].ResourcesTypes)
          f.resources.emplace_back(type.TypeInfo ? type.TypeInfo->Name : "", type.Amount);
    }
    if (const GameObject* npcObject = slot.GetNPCMgrIns())
      if (const NPCManager* npc = npcObject->GetComponent<NPCManager>()) {
        f.hasNPC = true;
        FillNPCReport(*npc, slot, static_cast<int>(report.factions.size()), f.npc);
      }
    f.population = slot.GetCurrentPopulation();
    f.maxPopulation = slot.GetMaxPopulation();
    if (!slot.Lost) {
      ++standing;
      // Each standing faction overwrites the last one's name; the value is kept after the loop
      // only if there was exactly one and the match is over.
      report.winner = slot.Name;
    }
    report.factions.push_back(std::move(f));
  }
  // A winner is the one faction left standing once the match is over; a player's loss with
  // several NPC factions left has none.
  if (standing != 1 || GameManager::GameState != GameStates::Over) report.winner.clear();
}

void FillEntityReport(const Scene& scene, MatchReport& report) {
  report.withEntities = true;
  const SelectionManager* sel = SelectionManager::instance.get();
  for (const FactionEntity* e : scene.FindObjectsOfType<FactionEntity>()) {
    EntityReport r;
    r.name = e->gameObject().name();
    // A free entity is reported as faction -1, whatever its FactionID holds.
    r.faction = e->IsFree() ? -1 : e->FactionID();
    r.kind = e->Type == FactionEntityTypes::unit ? "unit" : "building";
    r.code = e->GetCode();
    r.position = e->transform().position();
    // Without a health component the figure stays at the report's default.
    if (const FactionEntityHealth* h = e->EntityHealthComp.get()) r.health = h->CurrHealth;
    // The casts pick the test that fits the entity; the cast to the other kind gives null.
    r.selected = sel && (sel->IsUnitSelected(dynamic_cast<const Unit*>(e)) ||
                         sel->IsBuildingSelected(dynamic_cast<const Building*>(e)));
    report.entities.push_back(std::move(r));
  }
  if (const CameraMovement* cam = CameraMovement::instance.get())
    if (const Camera* main = cam->MainCamera.get()) {
      // Both the lens's present field of view and the value held by CameraMovement are reported,
      // as the two can differ.
      report.hasCamera = true;
      report.camera = {main->transform().position(), main->fieldOfView, cam->FOV};
    }
}

// GameState is read through the class, not through an instance, so the Instance test first makes
// sure there is a match to speak of.
bool MatchIsOver() { return GameManager::Instance && GameManager::GameState == GameStates::Over; }

}  // namespace rts

namespace rts {

void FillHudReport(MatchReport& report) { report.hasHud = DescribeHud(report.hud); }

}  // namespace rts
