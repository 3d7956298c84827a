#pragma once
// The local player's heads-up display: the message line, the resource, population and
// peace-time read-outs, the selection panel with its health bar, the tooltip, the pause, win
// and loss panels, and the task panel (task_panel.cpp) with its in-progress row. It decides
// nothing about the match: it shows what the match holds and forwards the player's buttons.
// Pausing is the one thing it changes: the time scale goes to 0 while paused.
//
// Every widget is a designer-made object of the HUD template (content/ui/hud.json) referenced
// from the fields below; a widget left unset is skipped, so a bare HUD (tests, tools) still
// keeps the message line as text.
//
// The HUD refreshes itself every frame from the match (read-outs, the selection panel, the
// in-progress row) and rebuilds the task buttons when what they would show changes, so nothing
// in the match has to tell it. It runs on unscaled time: a paused or finished match still
// shows and answers its panels.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/statics.h"
#include "tasks/task_launcher.h"

namespace rts {

class BuildingPlacement;
class Building;
class FactionEntity;
class GameManager;
class Image;
class RectTransform;
class Resource;
class ResourceManager;
class ResourceTypeInfo;
class SelectionEntity;
class SelectionManager;
class HudLayout;
class TaskManager;
class TaskTab;
class TaskUI;
class Text;
class Unit;
class UnitManager;

class UIManager : public Component {
  RTS_COMPONENT(UIManager)

 public:
  enum class MessageTypes : int { Error = 0, Info = 1 };

  /// A sprite shown for one faction type (its code).
  struct FactionSpritesVars {
    std::string Code;
    AssetRef<Sprite> sprite;
    void Fields(FieldVisitor& v) {
      v("Code", Code);
      v("Sprite", sprite);
    }
  };
  /// An image that shows the player's faction type's sprite.
  struct FactionUIVars {
    Ref<Image> image;
    std::vector<FactionSpritesVars> FactionSprites;
    void Fields(FieldVisitor& v) {
      v("Image", image);
      v("FactionSprites", FactionSprites);
    }
  };
  /// One resource read-out: the player's stock of a resource type.
  struct ResourceUIVars {
    AssetRef<ResourceTypeInfo> TypeInfo;
    Ref<Text> AmountText;
    void Fields(FieldVisitor& v) {
      v("TypeInfo", TypeInfo);
      v("AmountText", AmountText);
    }
  };
  /// What one task button shows and launches (built by the task panel, applied to a button).
  struct TaskButtonContent {
    TaskTypes type = TaskTypes::Null;
    int id = -1;
    int category = -1;
    AssetRef<Sprite> sprite;
    Ref<TaskLauncher> launcher;
    Color tint{1, 1, 1, 1};
    std::string label;
    bool operator==(const TaskButtonContent& o) const {
      return type == o.type && id == o.id && category == o.category && sprite.get() == o.sprite.get() &&
             launcher.get() == o.launcher.get() && tint == o.tint && label == o.label;
    }
  };

  static inline SceneSingleton<UIManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  Ref<GameObject> WinningMenu;  ///< shown when the player wins (hidden at start)
  Ref<GameObject> LoosingMenu;  ///< shown when the player loses (hidden at start)
  Ref<GameObject> PauseMenu;    ///< shown while paused (hidden at start)
  Ref<GameObject> FreezeMenu;   ///< designer panel; the HUD leaves it alone
  // Task panel (task_panel.cpp).
  Ref<TaskUI> BaseTaskButton;  ///< template of the task buttons: a Button with a TaskUI
  Ref<GameObject> TaskButtonsParent;
  bool UseTaskParentCategories = false;
  std::vector<Ref<GameObject>> TaskParentCategories;
  Ref<TaskUI> FirstInProgressTaskButton;  ///< the queue's head, with the progress bar
  Ref<RectTransform> FirstInProgressTaskBarEmpty;
  Ref<RectTransform> FirstInProgressTaskBarFull;
  Ref<TaskUI> BaseInProgressTaskButton;  ///< template of the other queue buttons
  Ref<GameObject> InProgressTaskButtonsParent;
  // Selection panel.
  Ref<GameObject> SingleSelectionParent;
  Ref<Text> SelectionName;
  Ref<Text> SelectionDescription;
  Ref<Text> SelectionHealth;
  Ref<Image> SelectionIcon;
  Ref<RectTransform> SelectionHealthBarEmpty;
  Ref<RectTransform> SelectionHealthBarFull;
  Ref<Image> BaseMultipleSelectionIcon;  ///< template of the icons of several selected units
  Ref<GameObject> MultipleSelectionParent;
  // Health bars over entities.
  bool EnableHoverHealthBar = true;  ///< the mouse shows the bar of the entity under it
  bool PlayerFactionOnly = true;     ///< kept for designers; nothing reads it
  Ref<GameObject> TooltipPanel;
  Ref<Text> TooltipMsg;
  Ref<Text> PopulationText;  ///< optional
  Ref<Text> PlayerMessageLine;  ///< the message line's widget; optional
  float PlayerMessageReload = 3;  ///< seconds a player message stays [> 0]
  Ref<GameObject> PeaceTimePanel;
  Ref<Text> PeaceTimeText;  ///< optional
  std::vector<FactionUIVars> FactionUI;
  std::vector<ResourceUIVars> ResourceUI;
  /// Shown while a task waits for its target: on touch there is no right click to say where.
  Ref<GameObject> TargetBanner;
  Ref<Text> TargetBannerText;
  /// Shown while a building preview follows the pointer.
  Ref<GameObject> PlacementBanner;
  /// Seconds a finger rests on a task button before it shows the tooltip instead of clicking.
  float TooltipHoldSeconds = 0.35f;  ///< [> 0]
  /// The tab row, shown when the task buttons do not fit the grid; BaseTaskTab is its template.
  Ref<GameObject> TaskTabsParent;
  Ref<TaskTab> BaseTaskTab;
  /// Tab names by group: with categories, the category's index; else 0 orders, 1 buildings,
  /// 2 the selection's own tasks (training, research, transport).
  std::vector<std::string> TaskTabLabels;
  Color ActiveTabColor{0.35f, 0.5f, 0.75f, 1};  ///< the tab shown now; the others keep theirs
  /// The pause panel's sound line ("Volume 80%", "Muted"); optional.
  Ref<Text> VolumeText;
  float VolumeStep = 0.1f;  ///< a volume button's step [> 0, <= 1]

  /// The player's sound settings: they belong to the player, not the match, so they last the
  /// session (the client also keeps them in its preferences). They change nothing in play.
  static inline float SessionVolume = 1;    // not match state: the player's, for the session [0, 1]
  static inline bool SessionMuted = false;  // not match state: the player's, for the session

  // --- Run-time state --------------------------------------------------------------------------
  std::string PlayerMessage;  ///< the line's text; empty while hidden
  bool PlayerMessageShown = false;
  float PlayerMessageTimer = 0;  ///< seconds left for the current message
  std::vector<Ref<TaskUI>> TaskButtons;
  int ActiveTaskButtons = 0;  ///< task buttons reserved since the last HideTaskButtons
  std::vector<Ref<TaskUI>> InProgressTaskButtons;
  std::vector<Ref<Image>> MultipleSelectionIcons;
  bool HoverHealthBarActive = false;
  Ref<SelectionEntity> HoverSource;
  float HoverHealth = 0;  ///< the hover bar's health and maximum, as last given
  float HoverMaxHealth = 0;
  float timeScaleBeforePause = 1;
  bool LeaveRequested = false;  ///< a leave button was pressed
  std::vector<TaskButtonContent> shownTasks;  ///< what the task buttons show now
  Ref<TaskUI> tooltipSource;  ///< the task button whose tooltip shows
  double holdStart = 0;       ///< unscaled time the pointer came onto tooltipSource
  bool holdShown = false;     ///< the held button's tooltip is up: its click is dropped
  /// One tab of the task panel: a group of buttons, or a page of a group too long for the grid.
  struct TaskTabInfo {
    int group = 0;
    int page = 0;
    std::string label;
    bool operator==(const TaskTabInfo&) const = default;
  };
  std::vector<TaskTabInfo> taskTabs;  ///< empty while every button fits the grid
  TaskTabInfo activeTab;              ///< the tab shown (kept while the selection keeps it)
  std::vector<Ref<TaskTab>> TaskTabButtons;

  // --- Messages and read-outs ------------------------------------------------------------------
  /// Shows `text`, replacing any current message and restarting its time. The type does not
  /// change how the line looks.
  void ShowPlayerMessage(const std::string& text, MessageTypes type);
  /// The player slot's population as current/max.
  void UpdatePopulationUI();
  void UpdatePopulationUI(int currPopulation, int maxPopulation);
  /// mm:ss of the seconds left; hides the panel at 0.
  void UpdatePeaceTimeUI(float peaceTime);
  void UpdateResourcesUI();

  // --- Menus -----------------------------------------------------------------------------------
  /// Running → Paused (time stops, the pause panel shows) and back (time resumes at the scale
  /// it had). Does nothing once the match is over.
  void TogglePause();
  /// Pauses a running match; a paused one stays paused (the window lost focus, the app went to
  /// the background: only the player resumes).
  void Pause();
  /// The pause panel's sound buttons.
  void VolumeUp();
  void VolumeDown();
  void ToggleMute();
  void ShowWinningMenu();
  void ShowLoosingMenu();
  /// The leave buttons: the game manager loads the main menu.
  void LeaveGame();

  // --- Selection panel -------------------------------------------------------------------------
  void HideSelectionInfoPanel();
  void UpdateUnitUI(Unit* selectedUnit);
  void UpdateBuildingUI(Building* selectedBuilding);
  void UpdateResourceUI(Resource* selectedResource);
  void UpdateFactionEntityHealthUI(FactionEntity* factionEntity);
  void UpdateMultipleUnitsHealthUI();
  /// The name line of a unit or building: name plus its faction (or "Free Unit").
  std::string EntityLabel(const FactionEntity& entity) const;

  // --- Health bars and tooltip ------------------------------------------------------------------
  void TriggerHoverHealthBar(bool enable, SelectionEntity* source, float height);
  bool IsHoverSource(const SelectionEntity* obj) const;
  void UpdateHoverHealthBar(float health, float maxHealth);
  void ShowTooltip(const std::string& msg);
  void HideTooltip();

  // --- Task panel (task_panel.cpp) -------------------------------------------------------------
  /// Rebuilds the task buttons for the current selection.
  void UpdateTaskPanel();
  /// Rebuilds the in-progress row of the selected launcher's queue.
  void UpdateInProgressTasksUI();
  void HideTaskButtons();
  void HideInProgressTaskButtons();
  /// Reserves `amount` more task buttons, copying the base button as needed.
  void AddTaskButtons(int amount);
  void SetTaskButtonParent(int i, int categoryID);
  /// Fills button `taskButtonID` and moves the counter on.
  void AddTask(int& taskButtonID, const TaskButtonContent& content);
  void SetInProgressTaskButtons(int amount);
  /// A grid container of the task buttons takes the height of the rows `buttons` need.
  void FitTaskGrid(int buttons);
  /// What the task buttons would show for the current selection, in panel order.
  std::vector<TaskButtonContent> TaskPanelContents() const;
  /// Of those, the ones the grid shows: all of them when they fit, else the active tab's (and
  /// `taskTabs` lists the tabs). Without a HudLayout the grid grows to hold them all.
  std::vector<TaskButtonContent> VisibleTaskContents();
  /// The tab group of a button (see TaskTabLabels).
  int TaskTabGroup(const TaskButtonContent& content) const;
  /// A tab button: shows tab `index` of `taskTabs`.
  void SelectTaskTab(int index);
  /// The selected launcher whose queue the in-progress row shows, or null.
  TaskLauncher* InProgressLauncher() const;
  /// The tooltip of a task button (its type, id and launcher) for the current selection.
  std::string TaskInfo(const TaskUI& button) const;
  /// A task button's pointer came on / went off it (hover on a mouse, a finger on a phone).
  void TaskButtonEntered(TaskUI& button);
  void TaskButtonExited(TaskUI& button);
  /// Whether a click on `button` launches: not after a press-and-hold that showed its tooltip.
  bool TakeTaskClick(TaskUI& button);
  /// The pending target's Cancel button: the task no longer waits for a target.
  void CancelPendingTarget();
  /// The placement banner's Place button: places the preview where it stands when that spot is
  /// valid (green) and paid for; a red preview stays and nothing is placed.
  void ConfirmPlacement();
  /// The placement banner's Cancel button.
  void CancelPlacement();

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

  RTS_INVOKABLES(UIManager, RTS_INVOKABLE_ENTRY(UIManager, "TogglePause", &UIManager::TogglePause),
                 RTS_INVOKABLE_ENTRY(UIManager, "LeaveGame", &UIManager::LeaveGame),
                 RTS_INVOKABLE_ENTRY(UIManager, "CancelPendingTarget", &UIManager::CancelPendingTarget),
                 RTS_INVOKABLE_ENTRY(UIManager, "ConfirmPlacement", &UIManager::ConfirmPlacement),
                 RTS_INVOKABLE_ENTRY(UIManager, "CancelPlacement", &UIManager::CancelPlacement),
                 RTS_INVOKABLE_ENTRY(UIManager, "VolumeUp", &UIManager::VolumeUp),
                 RTS_INVOKABLE_ENTRY(UIManager, "VolumeDown", &UIManager::VolumeDown),
                 RTS_INVOKABLE_ENTRY(UIManager, "ToggleMute", &UIManager::ToggleMute))

 private:
  /// The selection panel as the selection stands now.
  void RefreshSelectionPanel();
  void RefreshBanners();
  void RefreshTooltipHold();
  void RefreshTaskTabs();
  void RefreshVolumeText();
  void ArrangeForScreen();
  bool tabColorTaken_ = false;
  Color tabColor_{1, 1, 1, 1};
  void ShowSinglePanel();
  void ShowMenu(const Ref<GameObject>& menu, bool show);
  void ApplyFactionSprites();
  bool PlayerOwns(const FactionEntity* entity) const;
};

/// "mm:ss" of a number of seconds, rounded to the nearest second (halves to even); minutes grow
/// past two digits ("100:00").
std::string FormatPeaceTime(float seconds);
/// `health` over `maxHealth` clamped to [0, 1]; 0 when the maximum is not above 0.
float HealthRatio(float health, float maxHealth);

}  // namespace rts

RTS_ENUM_NAMES(rts::UIManager::MessageTypes, "Error", "Info");
