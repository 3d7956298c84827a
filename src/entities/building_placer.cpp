/*
 * Judges a building preview and then turns it into a placed building. While the preview moves,
 * NewPos makes Update run CheckBuildingPos once, which combines territory, ground, resource and
 * overlap tests into CanPlace and the plane colour. Trigger contacts feed the same verdict through
 * collisionAmount, which enter and exit calls must keep balanced. The territory test also stores
 * CurrentCenter, which PlaceBuilding later uses to register the building. Setting Placed ends the
 * preview phase: Update and the contact handlers then ignore the building.
 */
#include "entities/building_placer.h"

#include <cmath>

#include "economy/builder.h"
#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "entities/terrain_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "selection/selection_manager.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "camera/minimap_icon_manager.h"
#include "selection/selection_entity.h"
#include "tasks/task_launcher.h"

namespace rts {

void BuildingPlacer::Awake() { building = GetComponent<Building>(); }

// CanPlace starts false, so a preview reads as invalid until a check has passed.
void BuildingPlacer::Init() {
  if (Building* b = building.get()) b->Placed = false;
  CanPlace = false;
  collisionAmount = 0;
}

void BuildingPlacer::Update() {
  const Building* b = building.get();
  // The per-frame check is limited to the local player's unplaced, non-free buildings, and to
  // frames after a move.
  if (b && !b->Placed && NewPos && !b->IsFree() && b->FactionID() == GameManager::PlayerFactionID)
    CheckBuildingPos();
}

void BuildingPlacer::CheckBuildingPos() {
  NewPos = false;
  // Evaluation stops at the first failure. The territory test comes first because it also
  // refreshes CurrentCenter; the physics overlap query runs last, once the other tests have
  // passed.
  const bool valid = IsBuildingInCenterRange() && IsBuildingOnMap() && IsBuildingNearResource() &&
                     collisionAmount <= 0 && !TouchesStaticObstacle();
  TogglePlacementStatus(valid);
}

void BuildingPlacer::TogglePlacementStatus(bool enable) {
  if (Building* b = building.get())
    if (Renderer* r = b->PlaneRenderer.get()) r->material().color = enable ? kValidColor : kInvalidColor;
  // Set even when there is no plane renderer, so the verdict does not depend on the display.
  CanPlace = enable;
}

bool BuildingPlacer::IsBuildingInCenterRange() {
  Building* b = building.get();
  if (!b) return false;
  // Returns before CurrentCenter is touched, so whatever territory was set earlier stays.
  if (placeOutsideBorder && b->FactionID() == GameManager::PlayerFactionID) return true;
  // Cleared before the search, so a failed check leaves no territory from an earlier position.
  b->CurrentCenter = nullptr;
  GameManager* gm = GameManager::Instance.get();
  if (!gm || b->IsFree()) return false;
  const Vec3 at = b->transform().position();
  // The border drawn on top (highest sorting order, the first on a tie) owns the overlap.
  Border* top = nullptr;
  for (const Ref<Border>& ref : gm->AllBorders) {
    Border* border = ref.get();
    const Building* centre = border ? border->building.get() : nullptr;
    if (!border || !border->IsActive || !centre || centre->IsFree() ||
        centre->FactionID() != b->FactionID())
      continue;
    // Measured from centre to centre, and a distance equal to the size still counts as inside. The
    // footprint itself may reach past the border.
    if (Distance(centre->transform().position(), at) > border->GetSize()) continue;
    if (!top || border->SortingOrder() > top->SortingOrder()) top = border;
  }
  // A refusal by the top border is final: a lower border that would allow the code is not tried.
  if (!top || !top->AllowBuildingInBorder(b->GetCode())) return false;
  b->CurrentCenter = top;
  return true;
}

bool BuildingPlacer::IsBuildingOnMap() const {
  const Building* b = building.get();
  const auto* box = b ? dynamic_cast<const BoxCollider*>(b->BoundaryCollider.get()) : nullptr;
  const TerrainManager* terrain = TerrainManager::Instance.get();
  if (!box || !terrain) return false;
  const Vec3 p = b->transform().position();
  const Vec3 c = box->center();
  const Vec3 s = box->size();
  const float x = p.x + c.x, z = p.z + c.z;
  const Vec2 points[] = {{x, z},
                         {x - s.x / 2, z + s.z / 2},
                         {x - s.x / 2, z - s.z / 2},
                         {x + s.x / 2, z - s.z / 2},
                         {x + s.x / 2, z + s.z / 2}};
  // Only ground counts, so only the ground layers are asked: the map's few terrain fields, not
  // every unit and building under the ray (placement checks run every frame a site is sought).
  const LayerMask ground(terrain->GroundTerrainMask.value &
                         LayerMask::DefaultRaycastLayers().value);
  // Each ray starts 0.5 above the base and is 1.5 long. With the base at y = 2 it covers 2.5 down
  // to 1, so ground slightly above the base is found too. One miss rejects the site.
  for (const Vec2& q : points)
    if (!Physics::Raycast(Vec3(q.x, p.y + 0.5f, q.y), Vec3(0, -1, 0), 1.5f, ground)) return false;
  return true;
}

bool BuildingPlacer::IsBuildingNearResource() const {
  const Building* b = building.get();
  if (!placeNearResource || !b || b->FactionID() != GameManager::PlayerFactionID) return true;
  const ResourceManager* mgr = ResourceManager::instance.get();
  if (!mgr || !resourceType) return false;
  const Vec3 at = b->transform().position();
  // The comparison is strict: with a range of 4, a resource exactly 4 away does not qualify.
  for (const Ref<Resource>& ref : mgr->AllResources)
    if (const Resource* r = ref.get(); r && r->GetResourceName() == resourceType->Name &&
                                       Distance(r->transform().position(), at) < resourceRange)
      return true;
  return false;
}

bool BuildingPlacer::TouchesStaticObstacle() const {
  const Building* b = building.get();
  const auto* boundary = b ? dynamic_cast<const BoxCollider*>(b->BoundaryCollider.get()) : nullptr;
  if (!boundary) return false;
  // From the transform: a preview's collider bounds follow it only at the next physics step.
  const Transform& t = b->transform();
  const glm::mat3 turn = glm::mat3_cast(t.rotation());
  const Vec3 half = glm::abs(boundary->size() * t.lossyScale()) * 0.5f;
  Bounds mine;
  mine.center = t.TransformPoint(boundary->center());
  // Half-size of the axis-aligned box round the turned boundary. Half-sizes 2 and 1 on x and z,
  // turned 45 degrees about y, give about 2.12 on both axes.
  mine.extents = Vec3(glm::abs(turn[0]) * half.x + glm::abs(turn[1]) * half.y +
                      glm::abs(turn[2]) * half.z);
  // Radius of the circle through the footprint's corners, so extents 3 and 4 give 5. The sphere
  // merely gathers candidates; the bounds test below decides.
  const float reach = std::sqrt(mine.extents.x * mine.extents.x + mine.extents.z * mine.extents.z);
  for (Collider* other : Physics::OverlapSphere(mine.center, reach)) {
    GameObject& root = other->gameObject().root();
    // Skips the building's own colliders, and triggers unless their root is a building.
    if (&root == &b->gameObject().root() || other->isTrigger() && !root.GetComponent<Building>())
      continue;
    if (!root.GetComponent<Building>() && !root.GetComponent<Resource>()) continue;
    const Bounds theirs = other->bounds();
    // Overlap is judged on x and z alone, and shared edges do not count: half-widths 2 and 3 are
    // clear at 5 apart but overlap at 4.9.
    if (std::abs(theirs.center.x - mine.center.x) < theirs.extents.x + mine.extents.x &&
        std::abs(theirs.center.z - mine.center.z) < theirs.extents.z + mine.extents.z) {
      return true;
    }
  }
  return false;
}

// Enter and exit must share this filter, or collisionAmount would drift.
bool BuildingPlacer::Counts(Component& otherCollider) const {
  const Building* b = building.get();
  if (!b || b->Placed) return false;
  GameObject& other = otherCollider.gameObject();
  if (&other.root() == &b->gameObject().root()) return false;
  // Selection colliders are click targets round an entity, wider than its body: not obstacles.
  if (other.GetComponent<SelectionEntity>()) return false;
  const TerrainManager* terrain = TerrainManager::Instance.get();
  return !(terrain && terrain->IsTerrainTile(other));
}

void BuildingPlacer::OnTriggerEnter(Component& otherCollider) {
  if (!Counts(otherCollider)) return;
  ++collisionAmount;
  TogglePlacementStatus(false);
}

void BuildingPlacer::OnTriggerExit(Component& otherCollider) {
  if (!Counts(otherCollider)) return;
  if (--collisionAmount <= 0) {
    // Init zeroes the count, so an exit for a contact entered before it would otherwise leave -1.
    collisionAmount = 0;
    // Free again: every other check runs too, so the last obstacle leaving never turns a
    // position outside the territory green.
    CheckBuildingPos();
  }
}

void BuildingPlacer::PlaceBuilding() {
  Building* b = building.get();
  if (!b) return;
  b->Placed = true;
  // Contacts only count for a preview (Counts): the world need not look for them any more.
  StopHearingContacts();
  if (NavMeshObstacle* obstacle = b->NavObstacle.get()) obstacle->SetEnabled(true);
  b->DisableSelectionPlane();
  if (MinimapIconManager* icons = MinimapIconManager::instance.get())
    if (SelectionEntity* s = b->GetSelection()) icons->AssignIcon(*s);

  BuildingHealth* health = b->HealthComp.get();
  // Written directly because AddHealthLocal would run the zero handler at 0 and start the
  // building's destruction.
  if (health) health->CurrHealth = 0;
  // Raised for free buildings too, and before a faction's building has joined its faction's list.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingPlaced(b);
  if (b->IsFree()) return;

  b->ToggleModel(false);
  if (FactionManager* fm = b->FactionMgr.get()) fm->AddBuildingToList(*b);
  // A building with its own border is not registered in another's territory.
  if (!placeOutsideBorder && !b->BorderComp)
    if (Border* centre = b->CurrentCenter.get()) centre->RegisterBuilding(*b);
  if (TaskLauncher* tasks = b->TaskLauncherComp.get()) tasks->OnTasksInit();
  SendSelectedBuilders(*b);
  // The direct write of 0 ran no health handler, so the construction states are requested here.
  if (health) health->CheckState(true);
}

void BuildingPlacer::SendSelectedBuilders(Building& b) {
  if (b.FactionID() != GameManager::PlayerFactionID || GodMode::Enabled || b.PlacedByDefault())
    return;
  SelectionManager* selection = SelectionManager::instance.get();
  WorkerManager* workers = b.WorkerMgr.get();
  if (!selection || !workers) return;
  // Iterates over a copy, so changes to the selection during the loop cannot invalidate it.
  for (const Ref<Unit>& ref : std::vector<Ref<Unit>>(selection->SelectedUnits)) {
    Unit* u = ref.get();
    Builder* builder = u ? u->BuilderComp.get() : nullptr;
    if (!builder) continue;
    if (!workers->HasFreePosition()) break;
    builder->SetTarget(&b, InputMode::none);
  }
}

void BuildingPlacer::VisitFields(FieldVisitor& v) {
  v("placeOutsideBorder", placeOutsideBorder);
  v("placeNearResource", placeNearResource);
  v("resourceType", resourceType);
  // With 0 no resource can qualify, as the distance test is strict.
  v("resourceRange", resourceRange, Between(0, 1000));
}

void BuildingPlacer::VisitState(FieldVisitor& v) {
  v("building", building);
  v("NewPos", NewPos);
  v("CanPlace", CanPlace);
  // Built up from contact calls alone; CheckBuildingPos reads it but cannot recompute it.
  v("collisionAmount", collisionAmount);
}

}  // namespace rts
