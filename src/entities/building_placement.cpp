// Building placement.
//
// idle -> StartPlacingBuilding (checks pass) -> previewing (follows the pointer, re-checked after
// each move) -> confirmed (valid and paid: the real building is created, the preview destroyed)
// -> idle, or previewing again with hold-and-spawn; or cancelled -> idle. A preview is only a
// look: it is never registered with its faction, its territory or any task list.
#include "entities/building_placement.h"

#include <fmt/format.h>

#include "common/audio_manager.h"
#include "economy/resource_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_manager.h"
#include "entities/building_placer.h"
#include "entities/terrain_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/camera.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts {

void BuildingPlacement::Awake() {
  if (!instance.Claim(*this)) return;
  IsBuilding = false;
}

// Null for an ID out of range, an entry that does not resolve, or an object without a Building, so
// callers need just one test.
const Building* BuildingPlacement::Template(int buildingID) const {
  if (buildingID < 0 || buildingID >= static_cast<int>(AllBuildings.size())) return nullptr;
  const GameObject* t = AllBuildings[buildingID].get();
  return t ? t->GetComponent<Building>() : nullptr;
}

void BuildingPlacement::ShowPlayerMessage(const std::string& text) const {
  if (UIManager* ui = UIManager::instance.get())
    ui->ShowPlayerMessage(text, UIManager::MessageTypes::Error);
}

// Casts against the ground layers only when a terrain manager exists, so other objects under the
// pointer do not lift the preview. On failure `at` is left as it was.
bool BuildingPlacement::PointerGround(Vec3& at, float maxDistance) const {
  const Camera* cam = Camera::main();
  if (!cam) return false;
  const TerrainManager* terrain = TerrainManager::Instance.get();
  const LayerMask mask = terrain ? terrain->GroundTerrainMask : LayerMask::DefaultRaycastLayers();
  RaycastHit hit;
  if (!Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit, maxDistance, mask))
    return false;
  at = hit.point + Vec3(0, BuildingYOffset, 0);
  return true;
}

// Runs all the checks before touching a running preview, so a refused request leaves that preview
// in place. Nothing is paid here; the price is taken on confirmation.
void BuildingPlacement::StartPlacingBuilding(int buildingID) {
  const Building* tmpl = Template(buildingID);
  if (!tmpl) return;
  FactionManager* fm = GameManager::PlayerFactionMgr->get();
  if (!fm) return;
  if (fm->HasReachedLimit(tmpl->GetCode())) {
    ShowPlayerMessage(fmt::format("Building {} has reached its placement limit", tmpl->GetName()));
    return;
  }
  if (!fm->CheckRequiredBuildings(*tmpl)) {
    ShowPlayerMessage(
        fmt::format("Building requirements for {} are missing.", tmpl->GetName()));
    return;
  }
  if (!CheckBuildingResources(*tmpl)) {
    ShowPlayerMessage("Not enough resources to launch task!");
    return;
  }
  // One preview at a time: a second start replaces the first instead of orphaning it.
  if (CurrentBuilding) CancelBuildingPlacement();
  const GameObject& original = tmpl->gameObject();
  GameObject& copy =
      scene()->Instantiate(original, Vec3(0, 0, 0), original.transform().rotation());
  Building* preview = copy.GetComponent<Building>();
  // Kept because PlaceBuilding creates the real building from the template, not from the preview,
  // and hold-and-spawn starts again with the same ID.
  LastBuildingID = buildingID;
  CurrentBuilding = preview;
  if (!preview) return;
  preview->InitPlacementInstance(GameManager::PlayerFactionID, nullptr);
  if (BuildingPlacer* placer = preview->PlacerComp.get()) placer->Init();
  if (const Camera* cam = Camera::main()) {
    RaycastHit hit;
    if (Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit))
      copy.transform().SetPosition(hit.point + Vec3(0, BuildingYOffset, 0));
  }
  // Forces a first check even if the pointer stays still. MoveBuilding raises this flag only when
  // the position changes, and the preview began as not placeable.
  if (BuildingPlacer* placer = preview->PlacerComp.get()) placer->NewPos = true;
  IsBuilding = true;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingStartPlacement(preview);
}

// Moves the preview first, so a click is judged at this frame's position. The right button is
// tested before the left, so pressing both cancels.
void BuildingPlacement::Update() {
  Building* preview = CurrentBuilding.get();
  if (!preview) {
    // IsBuilding follows CurrentBuilding every frame, which is why cancelling and confirming do
    // not clear it themselves. It can stay true until the next update.
    IsBuilding = false;
    return;
  }
  IsBuilding = true;
  MoveBuilding();
  if (Input::GetMouseButtonDown(1)) {
    CancelBuildingPlacement();
    return;
  }
  const BuildingPlacer* placer = preview->PlacerComp.get();
  if (!placer || !Input::GetMouseButtonDown(0)) return;
  // The placer's own step may not have run since the last move: judge the position as it is.
  if (BuildingPlacer* p = preview->PlacerComp.get(); p && p->NewPos) p->CheckBuildingPos();
  if (!placer->CanPlace) return;
  // Checked again because the stock may have been spent since the preview started.
  if (!CheckBuildingResources(*preview)) {
    ShowPlayerMessage("Not enough resources for this building");
    return;
  }
  PlaceBuilding();
}

void BuildingPlacement::MoveBuilding() {
  Building* preview = CurrentBuilding.get();
  if (!preview) return;
  // On the HUD (its placement buttons, say) the pointer is not pointing at the ground.
  if (Input::IsPointerOverUI()) return;
  Vec3 at;
  if (!PointerGround(at, kMaxPointerDistance)) return;
  // Compared before the move below, as afterwards the two positions would always match and no new
  // check would be asked for.
  if (at != preview->transform().position())
    if (BuildingPlacer* placer = preview->PlacerComp.get()) placer->NewPos = true;
  preview->transform().SetPosition(at);
}

// The event goes out before the preview is destroyed, so listeners can still read it. Does nothing
// visible without a preview.
void BuildingPlacement::CancelBuildingPlacement() {
  Building* preview = CurrentBuilding.get();
  if (preview)
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingStopPlacement(preview);
  if (preview) scene()->Destroy(preview->gameObject());
  CurrentBuilding = nullptr;
}

// Having exactly the price is enough: with a cost of 100, a stock of 100 passes and 99 fails.
// Without a resource manager, only buildings with an empty price list pass.
bool BuildingPlacement::CheckBuildingResources(const Building& b) const {
  if (GodMode::Enabled) return true;
  const ResourceManager* mgr = ResourceManager::instance.get();
  if (!mgr) return b.GetResources().empty();
  for (const ResourceManager::Resources& cost : b.GetResources())
    if (mgr->GetResourceAmount(GameManager::PlayerFactionID, cost.Name) < cost.Amount) return false;
  return true;
}

// Takes the price by adding negative amounts and does not check the stock, so
// CheckBuildingResources must have passed first. It skips payment in the same mode in which that
// check always passes.
void BuildingPlacement::TakeBuildingResources(const Building& b) {
  if (GodMode::Enabled) return;
  if (ResourceManager* mgr = ResourceManager::instance.get())
    for (const ResourceManager::Resources& cost : b.GetResources())
      mgr->AddResource(GameManager::PlayerFactionID, cost.Name, -cost.Amount);
}

// Pays, creates the real building where the preview stands, then removes the preview. The position
// and territory are read from the preview, so it has to outlive the creation call.
void BuildingPlacement::PlaceBuilding() {
  Building* preview = CurrentBuilding.get();
  const Building* tmpl = Template(LastBuildingID);
  if (!preview || !tmpl) return;
  TakeBuildingResources(*preview);
  // The last argument is placedByDefault: with GodMode on, the building is completed in its first
  // frame instead of waiting for builders.
  BuildingManager::CreatePlacedInstance(tmpl, preview->transform().position(),
                                        preview->CurrentCenter.get(), GameManager::PlayerFactionID,
                                        GodMode::Enabled);
  scene()->Destroy(preview->gameObject());
  // Cleared before the restart below, so StartPlacingBuilding finds no preview to cancel and
  // raises no stop event for a building that was really placed.
  CurrentBuilding = nullptr;
  if (GameManager* gm = GameManager::Instance.get())
    AudioManager::PlayAudio(gm->GeneralAudioSource.get(), PlaceBuildingAudio.get(), false);
  // The restart checks everything again after payment. With 250 in stock and a cost of 100, a
  // first building leaves 150 and a new preview starts; a second leaves 50 and the restart is
  // refused with a message.
  if (HoldAndSpawn && Input::GetKey(HoldAndSpawnKey)) StartPlacingBuilding(LastBuildingID);
}

// Reports each bad entry by its zero-based index, so the third one appears as /AllBuildings/2.
void BuildingPlacement::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < AllBuildings.size(); ++i) {
    const GameObject* t = AllBuildings[i].get();
    if (!t || !t->GetComponent<Building>())
      out.push_back({fmt::format("/AllBuildings/{}", i),
                     "expected the name of a building template"});
  }
}

void BuildingPlacement::VisitFields(FieldVisitor& v) {
  v("AllBuildings", AllBuildings);
  v("BuildingYOffset", BuildingYOffset);
  v("HoldAndSpawn", HoldAndSpawn);
  v("HoldAndSpawnKey", HoldAndSpawnKey);
  v("FreeBuildingSelectionColor", FreeBuildingSelectionColor);
  v("SendToBuildAudio", SendToBuildAudio);
  v("PlaceBuildingAudio", PlaceBuildingAudio);
}

// IsBuilding is not listed because Update derives it from CurrentBuilding.
void BuildingPlacement::VisitState(FieldVisitor& v) {
  v("CurrentBuilding", CurrentBuilding);
  v("LastBuildingID", LastBuildingID);
}

}  // namespace rts
