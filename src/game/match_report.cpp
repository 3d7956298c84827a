#include "game/match_report.h"

#include "camera/camera_movement.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "entities/unit.h"
#include "match/faction_manager.h"
#include "platform/camera.h"
#include "selection/selection_manager.h"
#include "platform/physics/physics.h"
#include "match/game_manager.h"

namespace rts {

MatchSetupOptions& MatchSetup() {
  static MatchSetupOptions options;  // not match state: the runner sets it before each match
  return options;
}

void AddEngineSystems(Scene& scene) {
  // Physics first, so that its fixed step (and trigger delivery) comes before anything a later
  // system does; navigation joins once the objects exist (BuildSceneNavigation).
  PhysicsSystem::Of(scene);
}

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
      f.units = static_cast<int>(factionMgr->Units.size());
      f.buildings = static_cast<int>(factionMgr->Buildings.size());
    }
    if (const ResourceManager* resources = ResourceManager::instance.get()) {
      const int id = static_cast<int>(report.factions.size());
      if (id < static_cast<int>(resources->FactionResourcesInfo.size()))
        for (const auto& type : resources->FactionResourcesInfo[id].ResourcesTypes)
          f.resources.emplace_back(type.TypeInfo ? type.TypeInfo->Name : "", type.Amount);
    }
    f.population = slot.GetCurrentPopulation();
    f.maxPopulation = slot.GetMaxPopulation();
    if (!slot.Lost) {
      ++standing;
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
    r.faction = e->IsFree() ? -1 : e->FactionID();
    r.kind = e->Type == FactionEntityTypes::unit ? "unit" : "building";
    r.code = e->GetCode();
    r.position = e->transform().position();
    if (const FactionEntityHealth* h = e->EntityHealthComp.get()) r.health = h->CurrHealth;
    r.selected = sel && (sel->IsUnitSelected(dynamic_cast<const Unit*>(e)) ||
                         sel->IsBuildingSelected(dynamic_cast<const Building*>(e)));
    report.entities.push_back(std::move(r));
  }
  if (const CameraMovement* cam = CameraMovement::instance.get())
    if (const Camera* main = cam->MainCamera.get()) {
      report.hasCamera = true;
      report.camera = {main->transform().position(), main->fieldOfView, cam->FOV};
    }
}

bool MatchIsOver() { return GameManager::Instance && GameManager::GameState == GameStates::Over; }

}  // namespace rts
