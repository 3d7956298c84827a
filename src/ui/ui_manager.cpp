/*
 * Keeps the player's HUD in step with the match and handles what its buttons ask for. Start hides
 * the panels and seeds the widget pools with the template's base widgets; from then on Update
 * reads the managers through their instances and writes texts, sprites and active flags. Pools
 * grow by copying the base, and widgets that are not needed are hidden and kept for reuse. The
 * layout step comes after the task panel is brought up to date, since the number of buttons and
 * tabs decides how much room the grid takes. Handlers for pause, volume and placement change
 * shared state that the next Update shows.
 */
#include "ui/ui_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "economy/resource_type_info.h"
#include "economy/worker_manager.h"
#include "entities/building.h"
#include "entities/building_placement.h"
#include "entities/building_placer.h"
#include "entities/faction_entity_health.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time.h"
#include "platform/ui/ui.h"
#include "selection/selection_entity.h"
#include "selection/selection_manager.h"
#include "tasks/task_manager.h"
#include "transport/apc.h"
#include "ui/hud_layout.h"
#include "ui/task_ui.h"

// How the HUD keeps up with the match. The Parts that change what it shows could call it; here
// it looks every frame instead: the read-outs and the selection panel are rewritten from the
// match, the in-progress row follows the selected queue, and the task buttons are rebuilt only
// when the list of buttons the panel would show differs from the one shown (a rebuild hides and
// re-shows buttons, which would drop a finger resting on one). All of it depends only on the
// match state, so a replay shows the same HUD.
//
// Pause stops time: the time scale goes to 0, so units, task queues, attacks and the peace-time
// count-down all stand still behind the panel; resume puts back the scale that was in force.

namespace rts {
namespace {

// Acts only when the object's own flag differs, so calling it every frame costs a comparison and
// nothing is switched again. An unset reference is ignored, which lets a template leave widgets
// out.
void SetActive(const Ref<GameObject>& object, bool active) {
  if (GameObject* o = object.get(); o && o->activeSelf() != active) o->SetActive(active);
}
template <class C>
void SetActive(const Ref<C>& component, bool active) {
  if (C* c = component.get(); c && c->gameObject().activeSelf() != active)
    c->gameObject().SetActive(active);
}
void SetText(const Ref<Text>& text, const std::string& value) {
  if (Text* t = text.get()) t->text = value;
}

}  // namespace

// Gives minutes and seconds, at least two digits each: 89.5 and 90.5 both round to 90 and give
// 01:30. Minutes are not carried into hours, so 3600 gives 60:00.
std::string FormatPeaceTime(float seconds) {
  // nearbyint rounds halves to even under the default rounding mode.
  const long total = std::lround(std::nearbyint(static_cast<double>(seconds)));
  return fmt::format("{:02}:{:02}", total / 60, total % 60);
}

// The result stays within 0 to 1: 30 of 40 gives 0.75, 150 of 100 gives 1, and -5 of 100 gives 0.
// The negated test also catches a maximum that is not a number, and the last line turns such a
// health into 0.
float HealthRatio(float health, float maxHealth) {
  if (!(maxHealth > 0)) return 0;
  const float r = health / maxHealth;
  return r > 1 ? 1 : r > 0 ? r : 0;
}

void UIManager::Awake() {
  if (!instance.Claim(*this)) return;
}

void UIManager::Start() {
  HideSelectionInfoPanel();
  // The pools start with their base widgets.
  if (TaskUI* base = BaseTaskButton.get()) {
    base->ID = 0;
    // The base is the pool's first entry as well as the pattern for copies, so it has to be hidden
    // here or it would show as a button without a task.
    TaskButtons = {base};
    SetActive(BaseTaskButton, false);
  }
  ActiveTaskButtons = 0;
  if (Image* icon = BaseMultipleSelectionIcon.get()) {
    MultipleSelectionIcons = {icon};
    SetActive(BaseMultipleSelectionIcon, false);
  }
  SetActive(MultipleSelectionParent, false);
  SetActive(SingleSelectionParent, false);
  // This row has two template widgets: the separate first button takes ID 0 and the base takes ID
  // 1, so with both set an ID equals its place in the list. They are appended, hence the clearing
  // first.
  InProgressTaskButtons.clear();
  if (TaskUI* first = FirstInProgressTaskButton.get()) {
    first->ID = 0;
    InProgressTaskButtons.push_back(first);
  }
  if (TaskUI* base = BaseInProgressTaskButton.get()) {
    base->ID = 1;
    InProgressTaskButtons.push_back(base);
  }
  HideInProgressTaskButtons();
  ShowMenu(WinningMenu, false);
  ShowMenu(LoosingMenu, false);
  ShowMenu(PauseMenu, false);
  HoverSource = nullptr;
  HoverHealthBarActive = false;
  HideTooltip();
  ApplyFactionSprites();
  RefreshBanners();
  SetActive(TaskTabsParent, false);
  RefreshVolumeText();
}

// Gives each listed image the sprite whose Code equals that of the player's faction type. An image
// with no matching entry keeps the template's sprite. Start calls this once and Update does not,
// so the player's slot needs its TypeInfo by then.
void UIManager::ApplyFactionSprites() {
  const GameManager* gm = GameManager::Instance.get();
  const int player = GameManager::PlayerFactionID;
  if (!gm || player < 0 || player >= static_cast<int>(gm->Factions.size())) return;
  const FactionTypeInfo* type = gm->Factions[player].TypeInfo.get();
  if (!type) return;
  for (const FactionUIVars& entry : FactionUI) {
    Image* image = entry.image.get();
    if (!image) continue;
    for (const FactionSpritesVars& s : entry.FactionSprites)
      if (s.Code == type->Code) {
        image->sprite = s.sprite;
        // The first matching entry wins; later duplicates of a Code are ignored.
        break;
      }
  }
}

// --- Messages and read-outs ----------------------------------------------------------------------

void UIManager::ShowPlayerMessage(const std::string& text, MessageTypes /*type*/) {
  // A new message replaces the one showing and restarts the full time instead of adding to it:
  // with a reload of 3, a message arriving 2 seconds into another stays its own 3 seconds. The
  // flag tells that a line is up, so even an empty text is taken down properly. The message type
  // makes no difference here.
  PlayerMessageShown = true;
  PlayerMessage = text;
  PlayerMessageTimer = PlayerMessageReload;
  SetText(PlayerMessageLine, text);
  SetActive(PlayerMessageLine, true);
}

void UIManager::UpdatePopulationUI(int currPopulation, int maxPopulation) {
  SetText(PopulationText, fmt::format("{}/{}", currPopulation, maxPopulation));
}

// Reads the player's slot and hands its figures to the two-argument form. Without a game manager
// or a valid slot the old text stays.
void UIManager::UpdatePopulationUI() {
  const GameManager* gm = GameManager::Instance.get();
  const int player = GameManager::PlayerFactionID;
  if (!gm || player < 0 || player >= static_cast<int>(gm->Factions.size())) return;
  const GameManager::FactionInfo& slot = gm->Factions[player];
  UpdatePopulationUI(slot.GetCurrentPopulation(), slot.GetMaxPopulation());
}

void UIManager::UpdatePeaceTimeUI(float peaceTime) {
  if (!PeaceTimeText) return;
  // Only 0 or less hides the panel, so with 0.4 seconds left it still shows, reading 00:00.
  if (peaceTime <= 0) {
    SetActive(PeaceTimePanel, false);
    return;
  }
  SetActive(PeaceTimePanel, true);
  SetText(PeaceTimeText, FormatPeaceTime(peaceTime));
}

void UIManager::UpdateResourcesUI() {
  const ResourceManager* mgr = ResourceManager::instance.get();
  if (!mgr) return;
  // Amounts are looked up by the type's name for the player's faction; an entry without a type is
  // skipped and its text is left alone.
  for (const ResourceUIVars& r : ResourceUI)
    if (const ResourceTypeInfo* type = r.TypeInfo.get())
      SetText(r.AmountText,
              fmt::format("{}", mgr->GetResourceAmount(GameManager::PlayerFactionID, type->Name)));
}

void UIManager::Update() {
  // Out of the player's sight the match waits for them, and resumes when they say so.
  if (Input::LeftForeground()) Pause();
  // Unscaled: a message shown as the match ends (a defeat) still goes after its time.
  const float dt = Time::unscaledDeltaTime;
  if (PlayerMessageTimer > 0) PlayerMessageTimer -= dt;
  // A timer that lands exactly on 0 hides too, or that message would stay for good.
  if (PlayerMessageShown && PlayerMessageTimer <= 0) {
    PlayerMessage.clear();
    PlayerMessageShown = false;
    // The last step usually takes the timer a little below 0; the remainder is dropped here.
    PlayerMessageTimer = 0;
    SetText(PlayerMessageLine, "");
    SetActive(PlayerMessageLine, false);
  }
  UpdatePopulationUI();
  UpdateResourcesUI();
  if (const GameManager* gm = GameManager::Instance.get()) UpdatePeaceTimeUI(gm->PeaceTime);
  RefreshSelectionPanel();
  // The tabs depend on the screen too: turning the phone may make the buttons fit, or not.
  if (VisibleTaskContents() != shownTasks) UpdateTaskPanel();
  // Has to follow the task panel's update: it counts shownTasks and looks at taskTabs, and run
  // earlier it would size the grid for the previous frame's buttons.
  ArrangeForScreen();
  UpdateInProgressTasksUI();
  RefreshBanners();
  RefreshTooltipHold();
  RefreshVolumeText();
}

// Works in two passes: Measure gives the grid's columns for this screen, then the button count is
// turned into rows for Apply. This holds because the columns do not depend on the rows. With 6
// columns, 8 buttons need (8 + 6 - 1) / 6 = 2 rows, and no buttons need 0.
void UIManager::ArrangeForScreen() {
  HudLayout* layout = GetComponent<HudLayout>();
  if (!layout) return;
  const bool tabs = !taskTabs.empty();
  const HudArrangement measured = layout->Measure(tabs);
  const TaskLauncher* launcher = InProgressLauncher();
  // The queue row takes room only while the launcher it follows has something queued.
  const bool queue = launcher && launcher->GetTaskQueueCount() > 0;
  layout->Apply(measured.RowsFor(static_cast<int>(shownTasks.size())), tabs, queue);
}

// --- Sound settings ----------------------------------------------------------------------------

void UIManager::VolumeUp() {
  // Stops at full volume. Turning up also ends a mute, whereas VolumeDown leaves the mute as it
  // is.
  SessionVolume = std::min(1.f, SessionVolume + VolumeStep);
  SessionMuted = false;
}

void UIManager::VolumeDown() {
  // Snapped to the step, so ten presses from full reach silence exactly.
  SessionVolume = std::max(0.f, std::round((SessionVolume - VolumeStep) / VolumeStep) * VolumeStep);
}

void UIManager::ToggleMute() { SessionMuted = !SessionMuted; }

void UIManager::RefreshVolumeText() {
  // Muting leaves SessionVolume untouched, so unmuting brings the former percentage back.
  SetText(VolumeText, SessionMuted ? std::string("Muted")
                                   : fmt::format("Volume {}%", std::lround(SessionVolume * 100)));
}

// --- Menus ---------------------------------------------------------------------------------------

void UIManager::ShowMenu(const Ref<GameObject>& menu, bool show) { SetActive(menu, show); }

// Switches between Running and Paused only. In any other game state it does nothing, so a press
// then can neither restart time nor change the state.
void UIManager::TogglePause() {
  if (GameManager::GameState == GameStates::Paused) {
    ShowMenu(PauseMenu, false);
    Time::timeScale = timeScaleBeforePause;
    GameManager::GameState = GameStates::Running;
  } else if (GameManager::GameState == GameStates::Running) {
    // Must be read before the next line sets the scale to 0, or resuming would put back 0 and time
    // would stay stopped. A match at double speed goes 2, 0, 2.
    timeScaleBeforePause = Time::timeScale;
    Time::timeScale = 0;
    ShowMenu(PauseMenu, true);
    GameManager::GameState = GameStates::Paused;
  }
}

// Only ever pauses. Update may call it again while the match is already paused, where a plain
// toggle would resume it.
void UIManager::Pause() {
  if (GameManager::GameState == GameStates::Running) TogglePause();
}

// Swaps the panels and nothing else; the game state and the time scale are left as they are. The
// same goes for the defeat menu below.
void UIManager::ShowWinningMenu() {
  ShowMenu(PauseMenu, false);
  ShowMenu(WinningMenu, true);
}

void UIManager::ShowLoosingMenu() {
  ShowMenu(PauseMenu, false);
  ShowMenu(LoosingMenu, true);
}

void UIManager::LeaveGame() {
  // Set whether or not there is a scene to go to, so the request can be read in both cases.
  LeaveRequested = true;
  // Without a menu scene to go back to, the front end ends the match on LeaveRequested instead.
  GameManager* gm = GameManager::Instance.get();
  if (gm && SceneManager::HasScene(gm->MainMenuScene)) gm->LeaveGame();
}

// --- Selection panel -----------------------------------------------------------------------------

bool UIManager::PlayerOwns(const FactionEntity* entity) const {
  // A free entity never counts as the player's, even if its faction number happens to match.
  return entity && !entity->IsFree() && entity->FactionID() == GameManager::PlayerFactionID;
}

// The children are switched on one by one because activating the parent does not activate a child
// that is switched off itself. The health bars are left out: UpdateFactionEntityHealthUI shows
// them and UpdateResourceUI hides them.
void UIManager::ShowSinglePanel() {
  SetActive(MultipleSelectionParent, false);
  SetActive(SingleSelectionParent, true);
  SetActive(SelectionName, true);
  SetActive(SelectionDescription, true);
  SetActive(SelectionIcon, true);
  SetActive(SelectionHealth, true);
}

void UIManager::HideSelectionInfoPanel() {
  SetActive(MultipleSelectionParent, false);
  SetActive(SingleSelectionParent, false);
  for (const Ref<Image>& icon : MultipleSelectionIcons) SetActive(icon, false);
  HideInProgressTaskButtons();
}

// For a barracks in slot Red of type North this gives "Barracks (Red - North)", and "Barracks
// (Red)" when the slot has no type. A free one gives "Barracks (Free Building)"; that test comes
// first, so a free entity's faction number is never looked up. An invalid slot leaves the bare
// name.
std::string UIManager::EntityLabel(const FactionEntity& entity) const {
  const bool unit = dynamic_cast<const Unit*>(&entity) != nullptr;
  if (entity.IsFree()) return entity.GetName() + (unit ? " (Free Unit)" : " (Free Building)");
  const GameManager* gm = GameManager::Instance.get();
  const int id = entity.FactionID();
  if (!gm || id < 0 || id >= static_cast<int>(gm->Factions.size())) return entity.GetName();
  const GameManager::FactionInfo& slot = gm->Factions[id];
  if (const FactionTypeInfo* type = slot.TypeInfo.get())
    return fmt::format("{} ({} - {})", entity.GetName(), slot.Name, type->Name);
  return fmt::format("{} ({})", entity.GetName(), slot.Name);
}

void UIManager::RefreshSelectionPanel() {
  const SelectionManager* sel = SelectionManager::instance.get();
  if (!sel) return;
  // The order is the priority when several kinds are selected: building, then units, then
  // resource. With none of them the panel is hidden.
  if (Building* b = sel->SelectedBuilding.get()) {
    UpdateBuildingUI(b);
  } else if (Unit* u = sel->FirstSelectedUnit()) {
    UpdateUnitUI(u);
  } else if (Resource* r = sel->SelectedResource.get()) {
    UpdateResourceUI(r);
  } else {
    HideSelectionInfoPanel();
  }
}

void UIManager::UpdateUnitUI(Unit* selectedUnit) {
  const SelectionManager* sel = SelectionManager::instance.get();
  if (!selectedUnit || !sel) return;
  // References to units that no longer exist resolve to null and are left out, so no icon is spent
  // on them.
  std::vector<Unit*> units;
  for (const Ref<Unit>& u : sel->SelectedUnits)
    if (Unit* p = u.get()) units.push_back(p);
  if (units.size() <= 1) {
    ShowSinglePanel();
    SetText(SelectionName, EntityLabel(*selectedUnit));
    std::string description = selectedUnit->GetDescription();
    if (const APC* apc = selectedUnit->APCComp.get())
      description += fmt::format("\nCapacity: {}/{}", apc->GetCount(), apc->GetCapacity());
    SetText(SelectionDescription, description);
    if (Image* icon = SelectionIcon.get()) icon->sprite = const_cast<Sprite*>(selectedUnit->GetIcon());
  } else {
    SetActive(SingleSelectionParent, false);
    SetActive(MultipleSelectionParent, true);
    const Image* base = BaseMultipleSelectionIcon.get();
    GameObject* parent = MultipleSelectionParent.get();
    // Grows the pool to the largest selection seen and never shrinks it: 3 units with 1 icon make
    // 2 copies, and a later selection of 2 just hides the third. Without a base or a parent the
    // loop is skipped and the icons at hand are used.
    while (base && parent && MultipleSelectionIcons.size() < units.size()) {
      GameObject& copy = scene()->Instantiate(base->gameObject(), parent);
      copy.transform().SetLocalScale(Vec3(1));
      MultipleSelectionIcons.push_back(copy.GetComponent<Image>());
    }
    for (std::size_t i = 0; i < MultipleSelectionIcons.size(); ++i) {
      Image* icon = MultipleSelectionIcons[i].get();
      if (!icon) continue;
      SetActive(MultipleSelectionIcons[i], i < units.size());
      // Extra icons only need hiding; going on would read past the end of units.
      if (i >= units.size()) continue;
      icon->sprite = const_cast<Sprite*>(units[i]->GetIcon());
      // Without a picture, the icon says which unit it is.
      if (Text* label = icon->GetComponentInChildren<Text>()) label->text = units[i]->GetName();
    }
  }
  UpdateFactionEntityHealthUI(selectedUnit);
}

void UIManager::UpdateBuildingUI(Building* selectedBuilding) {
  if (!selectedBuilding) return;
  ShowSinglePanel();
  SetText(SelectionName, EntityLabel(*selectedBuilding));
  // The builders line goes above the description, and only for the player's own building with at
  // least one worker on it, so selecting another faction's building does not tell how many are at
  // work.
  std::string description = selectedBuilding->GetDescription();
  if (const WorkerManager* workers = selectedBuilding->WorkerMgr.get();
      workers && workers->currWorkers > 0 && PlayerOwns(selectedBuilding))
    description = fmt::format("Builders: {}/{}\n{}", workers->currWorkers,
                              workers->GetAvailableSlots(), description);
  SetText(SelectionDescription, description);
  if (Image* icon = SelectionIcon.get()) icon->sprite = const_cast<Sprite*>(selectedBuilding->GetIcon());
  UpdateFactionEntityHealthUI(selectedBuilding);
}

void UIManager::UpdateResourceUI(Resource* selectedResource) {
  if (!selectedResource) return;
  // A resource has no health, so the bars go and the health text is used for the amount instead.
  SetActive(SelectionHealthBarEmpty, false);
  SetActive(SelectionHealthBarFull, false);
  ShowSinglePanel();
  SetText(SelectionName, selectedResource->GetResourceName());
  std::string health, description;
  if (selectedResource->showAmount)
    health = selectedResource->IsInfinite()
                 ? "Infinite Amount"
                 : fmt::format("Amount: {}", selectedResource->GetAmount());
  if (selectedResource->showCollectors)
    if (const WorkerManager* workers = selectedResource->WorkerMgr.get())
      description =
          fmt::format("Collectors: {}/{}", workers->currWorkers, workers->GetAvailableSlots());
  // Written even when empty, since the widgets are shared and would otherwise keep the text of the
  // previous selection.
  SetText(SelectionHealth, health);
  SetText(SelectionDescription, description);
  if (Image* icon = SelectionIcon.get()) {
    // Cleared before the search, or a resource whose name is not in the list would show the icon
    // of whatever was selected before.
    icon->sprite = nullptr;
    if (const ResourceManager* mgr = ResourceManager::instance.get())
      for (const ResourceManager::ResourcesVars& r : mgr->ResourcesInfo)
        if (const ResourceTypeInfo* type = r.TypeInfo.get();
            type && type->Name == selectedResource->GetResourceName())
          icon->sprite = type->Icon;
  }
}

void UIManager::UpdateFactionEntityHealthUI(FactionEntity* factionEntity) {
  const SelectionManager* sel = SelectionManager::instance.get();
  // The selection decides here, not the argument: with more than one unit reference and no
  // building, the argument is ignored and the icons' small bars are filled instead. A selected
  // building takes precedence, as in RefreshSelectionPanel.
  if (sel && sel->SelectedUnits.size() > 1 && !sel->SelectedBuilding) {
    UpdateMultipleUnitsHealthUI();
    return;
  }
  const FactionEntityHealth* health = factionEntity ? factionEntity->EntityHealthComp.get() : nullptr;
  if (!health) return;
  SetText(SelectionHealth, fmt::format("{}/{}", health->CurrHealth, health->MaxHealth()));
  RectTransform* empty = SelectionHealthBarEmpty.get();
  RectTransform* full = SelectionHealthBarFull.get();
  // Checked after the figures are written, so a template without bars still shows the numbers.
  if (!empty || !full) return;
  SetActive(SelectionHealthBarEmpty, true);
  SetActive(SelectionHealthBarFull, true);
  SetFillBar(*empty, *full,
             HealthRatio(static_cast<float>(health->CurrHealth), static_cast<float>(health->MaxHealth())));
}

void UIManager::UpdateMultipleUnitsHealthUI() {
  const SelectionManager* sel = SelectionManager::instance.get();
  if (!sel) return;
  std::size_t i = 0;
  for (const Ref<Unit>& ref : sel->SelectedUnits) {
    const Unit* unit = ref.get();
    if (!unit) continue;
    if (i >= MultipleSelectionIcons.size()) break;
    // Icons pair with units by position. Missing units are skipped before the index moves on, just
    // as in UpdateUnitUI, and the index moves even when this icon has no bars; otherwise the later
    // bars would show another unit's health.
    const Image* icon = MultipleSelectionIcons[i++].get();
    const TaskUI* bars = icon ? icon->GetComponent<TaskUI>() : nullptr;
    const FactionEntityHealth* health = unit->EntityHealthComp.get();
    if (!bars || !health || !bars->EmptyBar || !bars->FullBar) continue;
    SetFillBar(*bars->EmptyBar, *bars->FullBar,
               HealthRatio(static_cast<float>(health->CurrHealth),
                           static_cast<float>(health->MaxHealth())));
  }
}

// --- Health bars and tooltip ---------------------------------------------------------------------

void UIManager::TriggerHoverHealthBar(bool enable, SelectionEntity* source, float /*height*/) {
  // The client draws the bar at the source's hover height; the HUD keeps whose it is.
  if (enable) {
    // The first source keeps the bar: while it is active, a request from another source is ignored
    // until the bar is released.
    if (!source || HoverHealthBarActive) return;
    HoverSource = source;
    HoverHealthBarActive = true;
    return;
  }
  // Only the source that holds the bar can release it, so a late call from another one does not
  // hide it. If the holder is gone, any release works. HoverSource itself stays set, so
  // IsHoverSource may be true while the bar is off; HoverHealthBarActive tells whether it is on.
  if (!HoverSource || HoverSource.get() == source) HoverHealthBarActive = false;
}

bool UIManager::IsHoverSource(const SelectionEntity* obj) const {
  return HoverSource && HoverSource.get() == obj;
}

// Stores the figures without asking whose they are; IsHoverSource answers that for the caller.
void UIManager::UpdateHoverHealthBar(float health, float maxHealth) {
  HoverHealth = health;
  HoverMaxHealth = maxHealth;
}

void UIManager::ShowTooltip(const std::string& msg) {
  SetActive(TooltipPanel, true);
  SetText(TooltipMsg, msg);
}

void UIManager::HideTooltip() {
  SetActive(TooltipPanel, false);
  SetText(TooltipMsg, "");
}

// --- Banners -------------------------------------------------------------------------------------

void UIManager::RefreshBanners() {
  // Both banners are worked out afresh from the managers and nothing is remembered between calls.
  // The handlers below call this as well, so a banner changes at once and does not wait for the
  // next Update.
  const TaskManager* tasks = TaskManager::instance.get();
  const bool awaiting = tasks && tasks->AwaitingTaskType != TaskTypes::Null;
  SetActive(TargetBanner, awaiting);
  SetText(TargetBannerText, awaiting ? "Tap a target" : "");
  const BuildingPlacement* placement = BuildingPlacement::instance.get();
  SetActive(PlacementBanner, placement && placement->CurrentBuilding);
}

void UIManager::CancelPendingTarget() {
  if (TaskManager* tasks = TaskManager::instance.get()) tasks->ResetAwaitingTaskType();
  RefreshBanners();
}

void UIManager::ConfirmPlacement() {
  BuildingPlacement* placement = BuildingPlacement::instance.get();
  Building* preview = placement ? placement->CurrentBuilding.get() : nullptr;
  BuildingPlacer* placer = preview ? preview->PlacerComp.get() : nullptr;
  if (!placer) return;
  // Has to come before CanPlace is read, so that the answer takes the new position into account.
  if (placer->NewPos) placer->CheckBuildingPos();
  // A bad position is refused without a message; only a lack of resources tells the player. In
  // both cases the preview stays, so it can be moved or confirmed again.
  if (!placer->CanPlace) return;
  if (!placement->CheckBuildingResources(*preview)) {
    ShowPlayerMessage("Not enough resources for this building", MessageTypes::Error);
    return;
  }
  placement->PlaceBuilding();
  RefreshBanners();
}

void UIManager::CancelPlacement() {
  // Without a current building there is nothing to cancel, and only the banners are refreshed.
  if (BuildingPlacement* placement = BuildingPlacement::instance.get();
      placement && placement->CurrentBuilding)
    placement->CancelBuildingPlacement();
  RefreshBanners();
}

// --- Fields --------------------------------------------------------------------------------------

void UIManager::VisitFields(FieldVisitor& v) {
  v("WinningMenu", WinningMenu);
  v("LoosingMenu", LoosingMenu);
  v("PauseMenu", PauseMenu);
  v("FreezeMenu", FreezeMenu);
  v("BaseTaskButton", BaseTaskButton);
  v("TaskButtonsParent", TaskButtonsParent);
  v("UseTaskParentCategories", UseTaskParentCategories);
  v("TaskParentCategories", TaskParentCategories);
  v("FirstInProgressTaskButton", FirstInProgressTaskButton);
  v("FirstInProgressTaskBarEmpty", FirstInProgressTaskBarEmpty);
  v("FirstInProgressTaskBarFull", FirstInProgressTaskBarFull);
  v("BaseInProgressTaskButton", BaseInProgressTaskButton);
  v("InProgressTaskButtonsParent", InProgressTaskButtonsParent);
  v("SingleSelectionParent", SingleSelectionParent);
  v("SelectionName", SelectionName);
  v("SelectionDescription", SelectionDescription);
  v("SelectionHealth", SelectionHealth);
  v("SelectionIcon", SelectionIcon);
  v("SelectionHealthBarEmpty", SelectionHealthBarEmpty);
  v("SelectionHealthBarFull", SelectionHealthBarFull);
  v("BaseMultipleSelectionIcon", BaseMultipleSelectionIcon);
  v("MultipleSelectionParent", MultipleSelectionParent);
  v("EnableHoverHealthBar", EnableHoverHealthBar);
  v("PlayerFactionOnly", PlayerFactionOnly);
  v("TooltipPanel", TooltipPanel);
  v("TooltipMsg", TooltipMsg);
  v("PopulationText", PopulationText);
  v("PlayerMessageLine", PlayerMessageLine);
  // With a reload of 0 a message would be taken down by the very next Update.
  v("PlayerMessageReload", PlayerMessageReload, Above(0));
  v("PeaceTimePanel", PeaceTimePanel);
  v("PeaceTimeText", PeaceTimeText);
  v("FactionUI", FactionUI);
  v("ResourceUI", ResourceUI);
  v("TargetBanner", TargetBanner);
  v("TargetBannerText", TargetBannerText);
  v("PlacementBanner", PlacementBanner);
  v("TooltipHoldSeconds", TooltipHoldSeconds, Above(0));
  v("TaskTabsParent", TaskTabsParent);
  v("BaseTaskTab", BaseTaskTab);
  v("TaskTabLabels", TaskTabLabels);
  v("ActiveTabColor", ActiveTabColor);
  v("VolumeText", VolumeText);
  // VolumeDown divides by the step, so it must not be 0; a step of 1 goes from full to silent in
  // one press.
  v("VolumeStep", VolumeStep, Above(0).AtMost(1));
}

void UIManager::VisitState(FieldVisitor& v) {
  v("PlayerMessage", PlayerMessage);
  v("PlayerMessageShown", PlayerMessageShown);
  v("PlayerMessageTimer", PlayerMessageTimer);
  v("TaskButtons", TaskButtons);
  v("ActiveTaskButtons", ActiveTaskButtons);
  v("InProgressTaskButtons", InProgressTaskButtons);
  v("MultipleSelectionIcons", MultipleSelectionIcons);
  v("HoverHealthBarActive", HoverHealthBarActive);
  v("HoverSource", HoverSource);
  // While the match is paused this is the only place here that holds the speed to resume at.
  v("timeScaleBeforePause", timeScaleBeforePause);
  v("LeaveRequested", LeaveRequested);
  v("tooltipSource", tooltipSource);
  v("holdShown", holdShown);
}

void UIManager::CheckContent(std::vector<ContentProblem>& out) const {
  // Adds one problem, under the field's name with a leading slash, when the condition fails; the
  // checks go on, so one pass reports all of them.
  auto needs = [&](bool ok, const char* field, const char* what) {
    if (!ok) out.push_back({std::string("/") + field, what});
  };
  // A task button reacts through the Button on its own object, which TaskUI::Awake looks up;
  // without one, clicks would do nothing. An unset base is accepted, as Start skips it.
  if (const TaskUI* base = BaseTaskButton.get())
    needs(base->GetComponent<Button>() != nullptr, "BaseTaskButton", "an object with a Button");
  if (const TaskUI* base = BaseInProgressTaskButton.get())
    needs(base->GetComponent<Button>() != nullptr, "BaseInProgressTaskButton",
          "an object with a Button");
  if (const TaskUI* first = FirstInProgressTaskButton.get())
    needs(first->GetComponent<Button>() != nullptr, "FirstInProgressTaskButton",
          "an object with a Button");
  // Reads as "if there is a base, there must be a container"; leaving both unset is fine. The
  // container checks below follow the same form.
  needs(!BaseTaskButton || TaskButtonsParent, "TaskButtonsParent",
        "a container for the task buttons (BaseTaskButton is set)");
  needs(!BaseInProgressTaskButton || InProgressTaskButtonsParent, "InProgressTaskButtonsParent",
        "a container for the in-progress buttons (BaseInProgressTaskButton is set)");
  needs(!BaseTaskTab || TaskTabsParent, "TaskTabsParent",
        "a container for the task tabs (BaseTaskTab is set)");
  if (const TaskTab* tab = BaseTaskTab.get())
    needs(tab->GetComponent<Button>() != nullptr && tab->GetComponent<Image>() != nullptr,
          "BaseTaskTab", "an object with a Button and an Image");
  needs(!BaseMultipleSelectionIcon || MultipleSelectionParent, "MultipleSelectionParent",
        "a container for the selection icons (BaseMultipleSelectionIcon is set)");
}

}  // namespace rts
