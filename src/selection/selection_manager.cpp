// Selection manager.
//
// A frame, in order: nothing unless the match is running (a drag in progress is dropped, so no
// box survives a pause); the multiple-selection key is sampled; nothing more while a building
// is being placed; the deselect and idle keys; a
// click (a primary or secondary press not over the UI) casts the ray and selects or orders; the
// selection box; the number keys of the selection groups.
//
// The box starts only on a press that began on the world, so a tap on a HUD button never wipes
// the selection it acts on. When the drag ends, every unit of the player is tested by its own
// screen position against the box, so a perspective view misses no unit in its far corners.
#include "selection/selection_manager.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_movement.h"
#include "common/audio_manager.h"
#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_placement.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/camera.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"
#include "selection/selection_entity.h"
#include "tasks/task_manager.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

void StopFollowing() {
  // Called by each change of the unit selection, so the camera doesn't keep following a unit the
  // player has moved on from.
  if (CameraMovement* cam = CameraMovement::instance.get()) cam->UnitToFollow = nullptr;
}

void PlayClip(AudioClip* clip) {
  const GameManager* gm = GameManager::Instance.get();
  AudioManager::PlayAudio(gm ? gm->GeneralAudioSource.get() : nullptr, clip, false);
}

bool IsPlayers(const FactionEntity& e) {
  // The free test comes first because a free entity never counts as the player's, even if its
  // faction id equals the player's.
  return !e.IsFree() && e.FactionID() == GameManager::PlayerFactionID;
}

}  // namespace

void SelectionManager::Awake() {
  // An instance whose claim is refused leaves its state as it is.
  if (!instance.Claim(*this)) return;
  MultipleSelectionKeyDown = false;
  for (auto& group : SelectionGroups) group.clear();
}

// --- Units ---------------------------------------------------------------------------------

bool SelectionManager::IsUnitSelected(const Unit* unit) const {
  return GetSelectedUnitID(unit) >= 0;
}

int SelectionManager::GetSelectedUnitID(const Unit* unit) const {
  // Expired references in the list also yield null, so without this test a null unit could match
  // one of them.
  if (!unit) return -1;
  // The result is a position in SelectedUnits, expired entries included. It holds only until the
  // list next changes, so use it at once, as DeselectUnit does.
  for (std::size_t i = 0; i < SelectedUnits.size(); ++i)
    if (SelectedUnits[i].get() == unit) return static_cast<int>(i);
  return -1;
}

// The list can hold references to units that are gone. A non-empty SelectedUnits therefore doesn't
// guarantee a unit here, and callers must test for null.
Unit* SelectionManager::FirstSelectedUnit() const {
  for (const Ref<Unit>& ref : SelectedUnits)
    if (Unit* u = ref.get()) return u;
  return nullptr;
}

bool SelectionManager::FirstSelectedIsPlayers() const {
  const Unit* first = FirstSelectedUnit();
  // One unit can speak for the selection because SelectUnit refuses to add a unit whose faction
  // differs from the first one's.
  return first && IsPlayers(*first);
}

// With add the unit joins the current selection, without it the unit replaces it. Units, building
// and resource exclude each other: choosing one kind drops the others. A dead unit is refused
// before anything changes, while later refusals come after the camera has stopped following and
// the building has been dropped.
void SelectionManager::SelectUnit(Unit& unit, bool add) {
  if (unit.HealthComp && unit.HealthComp->IsDead()) return;
  StopFollowing();
  DeselectBuilding();
  const bool selected = IsUnitSelected(&unit);
  // The held key makes this a toggle, and it does so for add calls as well: an already selected
  // unit caught in a box drawn with the key held leaves the selection.
  if (selected && MultipleSelectionKeyDown) {
    DeselectUnit(unit);
    return;
  }
  if (add) {
    if (const Unit* first = FirstSelectedUnit(); first && first->FactionID() != unit.FactionID())
      return;
    // A unit is listed once, also when a double tap reaches the unit that was tapped.
    if (selected) return;
    // Only the first unit has a resource to drop. SelectResource empties the unit list, so a list
    // with entries means no resource is selected.
    if (SelectedUnits.empty()) {
      DeselectResource();
      DeselectUnits();
    }
  } else {
    DeselectResource();
    DeselectUnits();
  }
  const UnitManager* unitMgr = UnitManager::Instance.get();
  unit.EnableSelectionPlane(UnitSelectionTexture,
                            unitMgr ? unitMgr->FreeUnitSelectionColor : Color{0, 0, 0, 1});
  // Listed before the event goes out, so a handler of OnUnitSelected already finds the unit in the
  // selection.
  SelectedUnits.push_back(&unit);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitSelected(&unit);
}

// Adds the player's units with the same code as the given one, up to and including the set
// distance: with a size of 10, a unit 10 away joins and one 10.5 away doesn't. The given unit
// passes the test too, at distance 0, and SelectUnit settles whether it is already listed.
void SelectionManager::SelectUnitsInRange(Unit& unit) {
  const FactionManager* player = GameManager::PlayerFactionMgr.value().get();
  if (!player) return;
  // A copy: selecting never changes the faction's list, but a unit dying mid-walk could.
  const std::vector<Ref<Unit>> units = player->Units;
  for (const Ref<Unit>& ref : units) {
    Unit* u = ref.get();
    if (!u || u->GetCode() != unit.GetCode()) continue;
    if (Distance(u->transform().position(), unit.transform().position()) <= DoubleClickSelectSize)
      SelectUnit(*u, true);
  }
}

void SelectionManager::DeselectUnits() {
  StopFollowing();
  // The list is moved out and emptied before any handler runs. Handlers of OnUnitDeselected see an
  // empty selection and can select again without disturbing this walk.
  const std::vector<Ref<Unit>> units = std::move(SelectedUnits);
  SelectedUnits.clear();
  for (const Ref<Unit>& ref : units)
    if (Unit* u = ref.get()) {
      u->DisableSelectionPlane();
      if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitDeselected(u);
    }
}

void SelectionManager::DeselectUnit(Unit& unit) {
  StopFollowing();
  const int id = GetSelectedUnitID(&unit);
  if (id < 0) return;
  // The last unit takes the same path as a full deselect. An unlisted unit has already returned
  // above, so the single entry is this one.
  if (SelectedUnits.size() == 1) {
    DeselectUnits();
    return;
  }
  // Erased before the event, so handlers see the selection without this unit; the index must be
  // used before they could shift the list.
  SelectedUnits.erase(SelectedUnits.begin() + id);
  unit.DisableSelectionPlane();
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitDeselected(&unit);
}

void SelectionManager::SelectIdleUnits() {
  // The old selection goes first, so with no idle unit the result is an empty selection.
  DeselectUnits();
  const FactionManager* player = GameManager::PlayerFactionMgr.value().get();
  if (!player) return;
  const std::vector<Ref<Unit>> units = player->Units;
  for (const Ref<Unit>& ref : units) {
    Unit* u = ref.get();
    if (!u || !u->IsIdle()) continue;
    // A worker here is a unit with both a builder and a collector; one with only one of the two is
    // passed over.
    if (selectIdleWorkersOnly && (!u->BuilderComp || !u->CollectorComp)) continue;
    SelectUnit(*u, true);
  }
}

// --- Buildings -----------------------------------------------------------------------------

void SelectionManager::SelectBuilding(Building& building) {
  // Tested before anything is deselected: a click on a building that is gone leaves the current
  // selection in place.
  if (building.HealthComp && (building.HealthComp->IsDestroyed || building.HealthComp->IsDead()))
    return;
  DeselectUnits();
  if (!building.Placed) return;
  DeselectBuilding();
  DeselectResource();
  const BuildingPlacement* placement = BuildingPlacement::instance.get();
  building.EnableSelectionPlane(BuildingSelectionTexture,
                                placement ? placement->FreeBuildingSelectionColor : Color{0, 0, 0, 1});
  SelectedBuilding = &building;
  if (GameObject* marker = building.GotoPosition())
    if (building.IsBuilt && IsPlayers(building)) marker->SetActive(true);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingSelected(&building);
}

void SelectionManager::DeselectBuilding() {
  Building* b = SelectedBuilding.get();
  // Cleared before the event, so handlers find no building selected and a nested call ends at the
  // null test. A reference to a building that no longer exists is cleared as well, with nobody to
  // notify.
  SelectedBuilding = nullptr;
  if (!b) return;
  b->DisableSelectionPlane();
  if (GameObject* marker = b->GotoPosition()) marker->SetActive(false);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingDeselected(b);
}

void SelectionManager::SelectResource(Resource& resource) {
  // Selecting the resource that is already selected also passes through here, so listeners get a
  // deselect followed by a select.
  DeselectResource();
  DeselectUnits();
  DeselectBuilding();
  const ResourceManager* resources = ResourceManager::instance.get();
  resource.EnableSelectionPlane(ResourceSelectionTexture,
                                resources ? resources->ResourceSelectionColor : Color{});
  SelectedResource = &resource;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnResourceSelected(&resource);
}

void SelectionManager::DeselectResource() {
  Resource* r = SelectedResource.get();
  // Cleared first for the same reason as in DeselectBuilding.
  SelectedResource = nullptr;
  if (!r) return;
  r->DisableSelectionPlane();
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnResourceDeselected(r);
}

bool SelectionManager::IsResourceSelected(const Resource* resource) const {
  // With no resource selected the stored reference yields null, so a null argument has to be ruled
  // out or it would count as selected.
  return resource && SelectedResource.get() == resource;
}

bool SelectionManager::IsBuildingSelected(const Building* building) const {
  return building && SelectedBuilding.get() == building;
}

bool SelectionManager::IsFactionEntitySelected(const FactionEntity* entity) const {
  if (!entity) return false;
  // Asks the entity's own selection part, so units and buildings each answer through their
  // IsSelected and no type test is needed here.
  const SelectionEntity* s = entity->selection.get();
  return s && s->IsSelected();
}

void SelectionManager::FlashSelection(GameObject* target, bool friendly) {
  if (!target) return;
  const Color color = friendly ? FriendlyFlashColor : EnemyFlashColor;
  // A target that is neither a faction entity nor a resource doesn't flash.
  if (FactionEntity* entity = target->GetComponent<FactionEntity>())
    entity->EnableSelectionFlash(FlashTime, FlashRepeatTime, color);
  else if (Resource* resource = target->GetComponent<Resource>())
    resource->EnableSelectionFlash(FlashTime, FlashRepeatTime, color);
}

// --- The frame -----------------------------------------------------------------------------

void SelectionManager::Update() {
  if (GameManager::GameState != GameStates::Running) {
    // A release while paused is never seen: the drag ends here rather than hang on.
    CancelSelectionBox();
    return;
  }
  // Sampled before the placement test below, so the key's state stays current while a building is
  // being placed.
  MultipleSelectionKeyDown = Input::GetKey(MultipleSelectionKey);
  if (BuildingPlacement::IsBuilding) return;  // the placement owns the pointer meanwhile
  if (Input::GetKeyDown(DeselectKey)) {
    DeselectUnits();
    DeselectBuilding();
    DeselectResource();
  }
  if (Input::GetKeyDown(SelectIdleUnitsKey)) SelectIdleUnits();

  if (!Input::IsPointerOverUI()) {
    // One click per frame: if both buttons go down together, the secondary one wins.
    if (Input::GetMouseButtonDown(1))
      Click(false);
    else if (Input::GetMouseButtonDown(0))
      Click(true);
  }
  // Kept outside the UI test above, because a drag that began on the world must still end when the
  // button is released over the UI.
  if (EnableSelectionBox) UpdateSelectionBox();
  if (EnableSelectionGroups) SelectionGroupKeys();
}

// Casts one ray and decides by what it hits and by the pending task. A secondary click orders the
// selection or cancels the task; a primary click supplies the task's target or, with no task,
// changes the selection. When the ray hits nothing, selection and pending task stay as they were.
void SelectionManager::Click(bool primary) {
  const Camera* cam = Camera::main();
  if (!cam) return;
  RaycastHit hit;
  if (!Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit, Physics::kInfinity,
                        RaycastLayerMask))
    return;
  GameObject* hitObject = hit.gameObject();
  if (!hitObject) return;
  SelectionEntity* selection = hitObject->GetComponent<SelectionEntity>();
  Unit* unit = nullptr;
  Building* building = nullptr;
  Resource* resource = nullptr;
  if (selection)
    if (GameObject* main = selection->GetMainObject()) {
      unit = main->GetComponent<Unit>();
      building = main->GetComponent<Building>();
      resource = main->GetComponent<Resource>();
    }
  const TerrainManager* terrain = TerrainManager::Instance.get();
  const bool onTerrain = terrain && terrain->IsTerrainTile(*hitObject);
  MovementManager* mvt = MovementManager::Instance.get();

  TaskManager* taskMgr = TaskManager::instance.get();
  // Without a task manager the task is Null. A task other than Null therefore implies taskMgr is
  // set, which the resets below rely on.
  const TaskTypes task = taskMgr ? taskMgr->AwaitingTaskType : TaskTypes::Null;
  if (!primary) {
    // With a task pending the secondary click only cancels it; no order is given and no rally
    // point moves.
    if (task != TaskTypes::Null) {
      taskMgr->ResetAwaitingTaskType();
      return;
    }
    if (!selection) {
      if (!SelectedUnits.empty() && onTerrain && FirstSelectedIsPlayers() && mvt)
        mvt->Move(OrderedUnits(nullptr), hit.point, 0, nullptr, InputMode::movement);
    } else if (building) {
      ActionOnBuilding(*building, TaskTypes::Null);
    } else if (resource) {
      ActionOnResource(*resource, TaskTypes::Null);
    } else if (unit) {
      ActionOnUnit(*unit, TaskTypes::Null);
    }
    // Reached whether or not an order was given. It acts only for a selected building, and
    // selecting units drops the building, so one click doesn't both move units and set a rally
    // point.
    ApplyRallyPoint(*hitObject, hit.point, selection);
    return;
  }

  if (task == TaskTypes::Null) {
    // The key keeps the units only when a unit was hit, so that it can be added or toggled; on
    // terrain, a building or a resource they are dropped. With a task pending nothing is dropped
    // here, since the selection has to carry it out.
    if (!MultipleSelectionKeyDown || !unit) DeselectUnits();
    DeselectBuilding();
  }
  // Dropped even with a task pending, as a resource takes no part in orders.
  DeselectResource();
  if (!selection) {
    // On bare ground only a movement task has a meaning. Other tasks give no order there, but are
    // still used up by the reset at the end.
    if (task == TaskTypes::Mvt && onTerrain && FirstSelectedIsPlayers() && mvt)
      mvt->Move(OrderedUnits(nullptr), hit.point, 0, nullptr, InputMode::movement);
  } else if (task != TaskTypes::Null) {
    if (building)
      ActionOnBuilding(*building, task);
    else if (resource)
      ActionOnResource(*resource, task);
    else if (unit)
      ActionOnUnit(*unit, task);
  } else {
    selection->Select();
  }
  if (task != TaskTypes::Null) taskMgr->ResetAwaitingTaskType();
}

void SelectionManager::CancelSelectionBox() {
  // The corner positions are left alone: UpdateSelectionBox cancels first and SelectInBox reads
  // them afterwards.
  CreatedSelectionBox = false;
  SelectionBoxEnabled = false;
}

// A press arms the drag (CreatedSelectionBox), enough distance turns it into a box
// (SelectionBoxEnabled), and the release evaluates it. With a MinBoxSize of 10, a press at (100,
// 100) released at (106, 108) is exactly 10 away and stays a click; released at (110, 108) it is
// about 12.8 away and selects.
void SelectionManager::UpdateSelectionBox() {
  const Vec3 pointer = Input::mousePosition();
  if (Input::GetMouseButtonDown(0) && !Input::IsPointerOverUI()) {
    // Both corners start at the press, so no corner of an earlier drag is carried over.
    FirstMousePos = LastMousePos = pointer;
    CreatedSelectionBox = true;
    SelectionBoxEnabled = false;
  }
  if (!CreatedSelectionBox) return;
  if (Input::GetMouseButton(0)) {
    if (Distance(FirstMousePos, pointer) > MinBoxSize) {
      SelectionBoxEnabled = true;
      LastMousePos = pointer;
    }
    return;
  }
  // Released (or the button went up unseen): evaluate a long enough drag, then back to idle.
  const bool longEnough = Distance(FirstMousePos, pointer) > MinBoxSize;
  // The final pointer position decides, not the longest reach: a drag brought back close to its
  // start selects nothing.
  if (longEnough) LastMousePos = pointer;
  // Back to idle before selecting, so handlers of the selection events don't find a box still in
  // progress.
  CancelSelectionBox();
  if (longEnough) SelectInBox();
}

void SelectionManager::SelectInBox() {
  const Camera* cam = Camera::main();
  const FactionManager* player = GameManager::PlayerFactionMgr.value().get();
  if (!cam || !player) return;
  DeselectBuilding();
  // With the key held the box extends the selection; otherwise it replaces it, even if no unit
  // lies inside.
  if (!MultipleSelectionKeyDown) DeselectUnits();
  // The drag may run in any direction, so the corners are sorted: from (300, 200) to (100, 50)
  // gives x 100 to 300 and y 50 to 200.
  const float minX = std::min(FirstMousePos.x, LastMousePos.x);
  const float maxX = std::max(FirstMousePos.x, LastMousePos.x);
  const float minY = std::min(FirstMousePos.y, LastMousePos.y);
  const float maxY = std::max(FirstMousePos.y, LastMousePos.y);
  // A copy: selecting never changes the faction's list.
  const std::vector<Ref<Unit>> units = player->Units;
  for (const Ref<Unit>& ref : units) {
    Unit* u = ref.get();
    if (!u) continue;
    const Vec3 p = cam->WorldToScreenPoint(u->transform().position());
    if (p.z <= 0) continue;  // behind the camera
    if (p.x > minX && p.x <= maxX && p.y >= minY && p.y <= maxY) SelectUnit(*u, true);
  }
  // One clip for the whole selection, taken from its first unit, instead of one for each unit
  // added.
  if (const Unit* first = FirstSelectedUnit()) PlayClip(first->GetSelectionAudio());
}

int SelectionManager::GetNumKey() const {
  // anyKeyDown is true only in the frame of a press, so holding a number key doesn't set or recall
  // its group again each frame.
  if (!Input::anyKeyDown()) return -1;
  // Counts up from Alpha0, so key 3 gives group 3, and the lowest number wins if several are down.
  for (int k = 0; k < kGroups; ++k)
    if (Input::GetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + k))) return k;
  return -1;
}

void SelectionManager::SelectionGroupKeys() {
  const int k = GetNumKey();
  if (k < 0) return;
  std::vector<Ref<Unit>>& group = SelectionGroups[k];
  // The same key does both jobs: with nothing selected it recalls the group, otherwise it
  // overwrites the group with the current selection.
  if (SelectedUnits.empty()) {
    bool any = false;
    for (std::size_t i = 0; i < group.size();) {
      Unit* u = group[i].get();
      // A unit converted to another faction since it was grouped is no longer the player's.
      if (!u || !IsPlayers(*u) || (u->HealthComp && u->HealthComp->IsDead())) {
        // The index stays put after an erase because the next unit moves into this place: in a
        // group of three whose second is dead, the third is looked at next, again at index 1.
        group.erase(group.begin() + static_cast<std::ptrdiff_t>(i));
        if (!any) PlayClip(GroupEmptyAudio.get());
        continue;
      }
      SelectUnit(*u, true);
      any = true;
      ++i;
    }
    return;
  }
  // Replaces the former members rather than adding to them; references to units that are gone are
  // left out.
  group = OrderedUnits(nullptr);
  PlayClip(GroupAssignedAudio.get());
  Message("Unit selection group set.");
}

// Returns a copy in selection order, so an order can walk it while the selection changes. Expired
// references are dropped before the comparison, so a null exclude leaves out no living unit.
std::vector<Ref<Unit>> SelectionManager::OrderedUnits(const Unit* exclude) const {
  std::vector<Ref<Unit>> out;
  for (const Ref<Unit>& ref : SelectedUnits)
    if (ref && ref.get() != exclude) out.push_back(ref);
  return out;
}

void SelectionManager::Message(const std::string& text) const {
  // Without a UI manager the text is dropped. All texts use the Error type, including plain
  // confirmations such as the one for a group being set.
  if (UIManager* ui = UIManager::instance.get())
    ui->ShowPlayerMessage(text, UIManager::MessageTypes::Error);
}

void SelectionManager::VisitFields(FieldVisitor& v) {
  v("RaycastLayerMask", RaycastLayerMask.value);
  v("UnitSelectionTexture", UnitSelectionTexture);
  v("BuildingSelectionTexture", BuildingSelectionTexture);
  v("ResourceSelectionTexture", ResourceSelectionTexture);
  v("MultipleSelectionKey", MultipleSelectionKey);
  v("DeselectKey", DeselectKey);
  v("SelectIdleUnitsKey", SelectIdleUnitsKey);
  // Zero is allowed for the sizes and times. A MinBoxSize of 0 still needs some movement to make a
  // box, because the drag has to be longer than it.
  v("DoubleClickSelectSize", DoubleClickSelectSize, AtLeast(0));
  v("selectIdleWorkersOnly", selectIdleWorkersOnly);
  v("EnableSelectionBox", EnableSelectionBox);
  v("MinBoxSize", MinBoxSize, AtLeast(0));
  v("FlashTime", FlashTime, AtLeast(0));
  v("FriendlyFlashColor", FriendlyFlashColor);
  v("EnemyFlashColor", EnemyFlashColor);
  v("FlashRepeatTime", FlashRepeatTime, AtLeast(0));
  v("EnableSelectionGroups", EnableSelectionGroups);
  v("GroupAssignedAudio", GroupAssignedAudio);
  v("GroupEmptyAudio", GroupEmptyAudio);
}

// Covers a drag in progress as well: both corners and both flags belong together, as the flags
// decide whether the corners mean anything.
void SelectionManager::VisitState(FieldVisitor& v) {
  v("MultipleSelectionKeyDown", MultipleSelectionKeyDown);
  v("SelectedUnits", SelectedUnits);
  v("SelectedBuilding", SelectedBuilding);
  v("SelectedResource", SelectedResource);
  v("FirstMousePos", FirstMousePos);
  v("LastMousePos", LastMousePos);
  v("CreatedSelectionBox", CreatedSelectionBox);
  v("SelectionBoxEnabled", SelectionBoxEnabled);
  v("SelectionGroups", SelectionGroups);
}

}  // namespace rts
