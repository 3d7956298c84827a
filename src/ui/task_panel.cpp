// The task panel half of the HUD: which buttons the selection gets, in what order, and the row
// of the selected launcher's queue.
//
// TaskPanelContents lists the buttons without touching a widget; UpdateTaskPanel reserves
// exactly that many buttons in the pool and fills them, so a group of buttons (the building
// list, attack switches, transport ejects) can never be filled past what was reserved.
//
// Buttons the task manager cannot carry out yet (collecting a generator, switching attacks,
// toggling wandering) are not offered: a button that does nothing is worse than none.
#include <fmt/format.h>

#include <algorithm>

#include "combat/converter.h"
#include "combat/healer.h"
#include "combat/unit_attack.h"
#include "combat/building_attack.h"
#include "economy/builder.h"
#include "economy/resource_collector.h"
#include "entities/building.h"
#include "entities/building_placement.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui/ui.h"
#include "ui/hud_layout.h"
#include "selection/selection_manager.h"
#include "tasks/task_manager.h"
#include "transport/apc.h"
#include "ui/task_ui.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

// The neutral tint, which HideTaskButtons puts back on icons and labels.
constexpr Color kWhite{1, 1, 1, 1};
// Marks a button whose unit or building has reached the faction's limit; the button is still
// offered.
constexpr Color kLimitRed{1, 0.35f, 0.35f, 1};

/// A task code as a button label: "upgrade_manor" → "Upgrade manor".
std::string CodeLabel(const std::string& code) {
  std::string out = code;
  for (char& c : out)
    if (c == '_') c = ' ';
  // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte can be. The
  // test for empty guards out[0].
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// Only the first prefab counts: it gives a creation task its name and the code its limit is looked
// up by. Null when the list is empty, the reference is empty or the prefab has no Unit.
const Unit* FirstUnitOf(const TaskLauncher::TasksVars& task) {
  const auto& prefabs = task.UnitCreationSettings.Prefabs;
  const GameObject* t = prefabs.empty() ? nullptr : prefabs.front().get();
  return t ? t->GetComponent<Unit>() : nullptr;
}

// A creation task is named after its unit; other tasks, and a creation task without a usable
// prefab, fall back on the code.
std::string TaskLabel(const TaskLauncher::TasksVars& task) {
  if (task.TaskType == TaskTypes::CreateUnit)
    if (const Unit* unit = FirstUnitOf(task)) return unit->GetName();
  return CodeLabel(task.Code);
}

// The index is a position in AllBuildings. TaskPanelContents stores it as the button's id and
// TaskInfo looks it up again here, so both must count the same list.
const Building* PlacementTemplate(const BuildingPlacement& placement, int i) {
  if (i < 0 || i >= static_cast<int>(placement.AllBuildings.size())) return nullptr;
  const GameObject* t = placement.AllBuildings[static_cast<std::size_t>(i)].get();
  return t ? t->GetComponent<Building>() : nullptr;
}

// Without a player faction no limit counts as reached.
bool LimitReached(const std::string& code) {
  const FactionManager* fm = GameManager::PlayerFactionMgr->get();
  return fm && fm->HasReachedLimit(code);
}

/// The player's faction type allows none of `code` (a limit of 0): its button would stay red
/// the whole match, so it is not offered. The first limit with the code counts, as for the
/// limit itself.
bool NeverAllowed(const std::string& code) {
  const FactionManager* fm = GameManager::PlayerFactionMgr->get();
  if (!fm) return false;
  for (const auto& limit : fm->Limits)
    if (limit.Code == code) return limit.MaxAmount <= 0;
  return false;
}

// Adds nothing for an empty list, so callers need no test. Costs of 50 Wood and 20 Gold read "
// Wood: 50 - Gold: 20" after the heading.
void AppendResources(std::string& text, const std::vector<ResourceManager::Resources>& costs) {
  if (costs.empty()) return;
  text += "\n<b>Required Resources :</b>";
  for (std::size_t i = 0; i < costs.size(); ++i)
    text += fmt::format("{} {}: {}", i > 0 ? " -" : "", costs[i].Name, costs[i].Amount);
}

}  // namespace

// The order of the add calls is the order of the buttons, and also the order in which tab groups
// first appear. What an id means depends on the type: -1 for a plain order, otherwise an index
// into the buildings, the launcher's tasks or the transport's stored units.
std::vector<UIManager::TaskButtonContent> UIManager::TaskPanelContents() const {
  std::vector<TaskButtonContent> out;
  const SelectionManager* sel = SelectionManager::instance.get();
  const TaskManager* tasks = TaskManager::instance.get();
  if (!sel || !tasks) return out;
  auto add = [&](TaskTypes type, int id, int category, const AssetRef<Sprite>& sprite,
                 std::string label, TaskLauncher* launcher = nullptr, Color tint = kWhite) {
    out.push_back({type, id, category, sprite, launcher, tint, std::move(label)});
  };
  // A placement in progress has the screen: its banner stands in for the panel.
  if (const BuildingPlacement* placement = BuildingPlacement::instance.get();
      placement && placement->CurrentBuilding)
    return out;

  // Either branch below may set these two; the shared code after them then adds launcher and
  // transport buttons the same way for a building and a unit.
  TaskLauncher* launcher = nullptr;
  APC* transport = nullptr;
  if (Building* building = sel->SelectedBuilding.get()) {
    // The attack button comes before the faction test: an enemy tower can be attacked.
    if (building->IsBuilt && building->AttackComp && tasks->AttackTaskIcon)
      add(TaskTypes::Attack, -1, tasks->AttackTaskCategory, tasks->AttackTaskIcon, "Attack");
    // Returns what has been gathered so far, so a building of another faction shows the attack
    // button at most.
    if (!PlayerOwns(building)) return out;
    launcher = building->TaskLauncherComp.get();
    transport = building->APCComp.get();
  } else if (Unit* first = sel->FirstSelectedUnit()) {
    // The first unit's owner decides for the whole selection.
    if (!PlayerOwns(first)) return out;
    // References that no longer resolve are dropped here, so the size test and the ability loop
    // see live units only.
    std::vector<Unit*> units;
    for (const Ref<Unit>& u : sel->SelectedUnits)
      if (Unit* p = u.get()) units.push_back(p);
    // Launcher and transport buttons act on one object, so they are left out when several units
    // are selected.
    if (units.size() == 1) {
      launcher = first->TaskLauncherComp.get();
      transport = first->APCComp.get();
    }
    // What every selected unit can do.
    auto canMove = [](const Unit* u) { return u->MovementComp && u->MovementComp->CanMove(); };
    // Each flag starts true and one unit without the ability clears it: two builders and a healer
    // lose both Build and Heal, but keep Move if all three can move.
    bool move = true, build = true, collect = true, attack = true, heal = true, convert = true;
    for (const Unit* u : units) {
      move = move && canMove(u);
      build = build && u->BuilderComp;
      collect = collect && u->CollectorComp;
      attack = attack && u->AttackComp;
      heal = heal && u->HealerComp;
      convert = convert && u->ConverterComp;
      // A cleared flag cannot come back, so once all are false the remaining units change nothing.
      if (!(move || build || collect || attack || heal || convert)) break;
    }
    // A missing icon in the task manager leaves its button out rather than showing a blank.
    if (move && tasks->MvtTaskIcon)
      add(TaskTypes::Mvt, -1, tasks->MvtTaskCategory, tasks->MvtTaskIcon, "Move");
    if (collect && tasks->CollectTaskIcon)
      add(TaskTypes::Collect, -1, tasks->CollectTaskCategory, tasks->CollectTaskIcon, "Collect");
    if (attack && tasks->AttackTaskIcon)
      add(TaskTypes::Attack, -1, tasks->AttackTaskCategory, tasks->AttackTaskIcon, "Attack");
    if (heal && tasks->HealTaskIcon)
      add(TaskTypes::Heal, -1, tasks->HealTaskCategory, tasks->HealTaskIcon, "Heal");
    if (convert && tasks->ConvertTaskIcon)
      add(TaskTypes::Convert, -1, tasks->ConvertTaskCategory, tasks->ConvertTaskIcon, "Convert");
    if (build) {
      // The id is the template's place in AllBuildings, not its place on the panel: if template 1
      // is left out, the buttons carry ids 0 and 2. Renumbering them would make TaskInfo describe
      // the wrong building.
      if (const BuildingPlacement* placement = BuildingPlacement::instance.get())
        for (int i = 0; i < static_cast<int>(placement->AllBuildings.size()); ++i)
          if (const Building* t = PlacementTemplate(*placement, i); t && !NeverAllowed(t->GetCode()))
            add(TaskTypes::PlaceBuilding, i, t->GetTaskPanelCategory(), t->icon, t->GetName(),
                nullptr, LimitReached(t->GetCode()) ? kLimitRed : kWhite);
      if (tasks->BuildTaskIcon)
        add(TaskTypes::Build, -1, tasks->BuildTaskCategory, tasks->BuildTaskIcon, "Build");
    }
  }

  if (launcher) {
    for (int i = 0; i < launcher->GetTasksCount(); ++i) {
      const TaskLauncher::TasksVars& task = launcher->TasksList[static_cast<std::size_t>(i)];
      const bool creation = task.TaskType == TaskTypes::CreateUnit;
      // A unit creation task stays on offer while it is active, so its button can be pressed
      // again. Any other task leaves the panel while active and once reached.
      if (!tasks->IsTaskEnabled(task.Code, launcher->FactionID, task.IsAvailable()) ||
          !launcher->CanManageTask() || (!creation && (task.Active || task.Reached)))
        continue;
      // Null for tasks that create no unit, which therefore pass both limit tests below untouched.
      const Unit* unit = creation ? FirstUnitOf(task) : nullptr;
      if (unit && NeverAllowed(unit->GetCode())) continue;
      add(task.TaskType, i, task.TaskPanelCategory, task.TaskIcon, TaskLabel(task), launcher,
          unit && LimitReached(unit->GetCode()) ? kLimitRed : kWhite);
    }
  }
  if (transport) {
    if (!transport->IsEmpty()) {
      // The const_cast only lets the icon fit the AssetRef parameter; nothing here changes the
      // sprite.
      if (transport->CanEject(true))
        add(TaskTypes::APCEjectAll, 0, transport->GetTaskCategory(true),
            const_cast<Sprite*>(transport->GetEjectAllUnitsIcon()), "Eject all");
      // The id is the storage slot, which TaskInfo passes back to GetStoredUnit. An empty slot is
      // skipped without shifting the ids after it.
      if (transport->CanEject(false))
        for (int i = 0; i < transport->GetCount(); ++i)
          if (const Unit* stored = transport->GetStoredUnit(i))
            add(TaskTypes::APCEject, i, transport->GetTaskCategory(false),
                const_cast<Sprite*>(stored->GetIcon()), "Eject " + stored->GetName());
    }
    // Tested apart from the eject buttons, so a partly filled transport can offer both, an empty
    // one only the call and a full one only the ejects.
    if (!transport->IsFull() && transport->CanCallUnits())
      add(TaskTypes::APCCall, -1, transport->GetCallUnitsTaskCategory(),
          const_cast<Sprite*>(transport->GetCallUnitsIcon()), "Call units");
  }
  return out;
}

// The result also indexes TaskTabLabels. Without parent categories, orders to units are group 0,
// building placement is group 1, and everything else, such as launcher tasks and transport
// buttons, is group 2.
int UIManager::TaskTabGroup(const TaskButtonContent& content) const {
  if (UseTaskParentCategories) return content.category;
  switch (content.type) {
    case TaskTypes::Mvt:
    case TaskTypes::Build:
    case TaskTypes::Collect:
    case TaskTypes::Convert:
    case TaskTypes::Heal:
    case TaskTypes::Attack:
    case TaskTypes::AttackTypeSelection:
    case TaskTypes::ToggleWander:
      return 0;
    case TaskTypes::PlaceBuilding:
      return 1;
    default:
      return 2;
  }
}

// Decides which buttons the panel shows now: all of them when they fit, otherwise those of one
// tab. It also rewrites taskTabs and activeTab, so RefreshTaskTabs has to run after it.
std::vector<UIManager::TaskButtonContent> UIManager::VisibleTaskContents() {
  std::vector<TaskButtonContent> all = TaskPanelContents();
  const HudLayout* layout = GetComponent<HudLayout>();
  const int count = static_cast<int>(all.size());
  if (!layout || count <= 0) {
    // An empty tab list makes RefreshTaskTabs hide the row. activeTab is left alone, so the same
    // tab can return when the panel overflows again.
    taskTabs.clear();
    return all;
  }
  // Measured without tabs first, because the tab row itself takes height from the grid. With 6
  // columns and 3 rows, 18 buttons need no tabs and 19 do.
  const HudArrangement plain = layout->Measure(false);
  if (count <= plain.columns * plain.maxRows) {
    taskTabs.clear();
    return all;
  }
  // Too many for the grid: a tab per group, in the order the groups first appear, and a group
  // longer than the grid holds split into pages, so every tab fits.
  const HudArrangement tabbed = layout->Measure(true);
  // At least 1, since the page count below divides by it.
  const std::size_t capacity = static_cast<std::size_t>(std::max(tabbed.columns * tabbed.maxRows, 1));
  std::vector<int> groups;
  for (const TaskButtonContent& c : all)
    if (std::find(groups.begin(), groups.end(), TaskTabGroup(c)) == groups.end())
      groups.push_back(TaskTabGroup(c));
  std::vector<TaskTabInfo> tabs;
  std::vector<std::vector<TaskButtonContent>> members;
  for (int g : groups) {
    std::vector<TaskButtonContent> in;
    for (const TaskButtonContent& c : all)
      if (TaskTabGroup(c) == g) in.push_back(c);
    // Rounds up: 20 buttons with a capacity of 12 give (20 + 11) / 12 = 2 pages. The first holds
    // buttons 0 to 11; the second would run to 24 but is cut at 20.
    const std::size_t pages = (in.size() + capacity - 1) / capacity;
    // A group with no label of its own is numbered from one, so group 3 becomes "Tab 4".
    const std::string name = g >= 0 && g < static_cast<int>(TaskTabLabels.size())
                                 ? TaskTabLabels[static_cast<std::size_t>(g)]
                                 : fmt::format("Tab {}", g + 1);
    for (std::size_t p = 0; p < pages; ++p) {
      // The page number is part of the label only when the group has several pages. Each tab
      // pushed here is matched by one entry in members at the same index.
      tabs.push_back({g, static_cast<int>(p), pages > 1 ? fmt::format("{} {}", name, p + 1) : name});
      const auto from = in.begin() + static_cast<std::ptrdiff_t>(p * capacity);
      members.emplace_back(from, in.begin() + static_cast<std::ptrdiff_t>(std::min(in.size(), (p + 1) * capacity)));
    }
  }
  // The tab is found again by group and page rather than by index, so it stays chosen when other
  // groups come or go. If it no longer exists, the first tab is shown.
  std::size_t shown = 0;
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].group == activeTab.group && tabs[i].page == activeTab.page) shown = i;
  // Copied before tabs is moved away. The index is valid because there is at least one button
  // here, hence at least one group with one page.
  activeTab = tabs[shown];
  taskTabs = std::move(tabs);
  return members[shown];
}

// Only records the choice; the rebuild then finds it through activeTab. An index past the current
// tabs is ignored.
void UIManager::SelectTaskTab(int index) {
  if (index < 0 || index >= static_cast<int>(taskTabs.size())) return;
  activeTab = taskTabs[static_cast<std::size_t>(index)];
  UpdateTaskPanel();
}

// Brings the tab widgets in line with taskTabs. The pool only grows: surplus tabs are switched off
// and used again later.
void UIManager::RefreshTaskTabs() {
  GameObject* parent = TaskTabsParent.get();
  if (!parent) return;
  const bool on = !taskTabs.empty();
  if (parent->activeSelf() != on) parent->SetActive(on);
  // The template itself serves as the first tab, so it must enter the pool before the loop below
  // makes copies for the rest.
  if (TaskTab* base = BaseTaskTab.get(); base && TaskTabButtons.empty()) TaskTabButtons.push_back(base);
  while (BaseTaskTab && TaskTabButtons.size() < taskTabs.size()) {
    GameObject& copy = scene()->Instantiate(BaseTaskTab->gameObject(), parent);
    copy.transform().SetLocalScale(Vec3(1));
    TaskTabButtons.push_back(copy.GetComponent<TaskTab>());
  }
  for (std::size_t i = 0; i < TaskTabButtons.size(); ++i) {
    TaskTab* tab = TaskTabButtons[i].get();
    if (!tab) continue;
    const bool used = i < taskTabs.size();
    if (tab->gameObject().activeSelf() != used) tab->gameObject().SetActive(used);
    if (!used) continue;
    // The position in taskTabs, which is the numbering SelectTaskTab takes.
    tab->Index = static_cast<int>(i);
    if (Text* label = tab->Label.get()) label->text = taskTabs[i].label;
    // The tab shown takes the highlight; the rest show the template's own colour.
    if (Image* image = tab->GetComponent<Image>()) {
      // Read once, before any highlight is painted. The template is also the first tab, so a later
      // reading could return ActiveTabColor and leave every tab highlighted.
      if (!tabColorTaken_) {
        const Image* base = BaseTaskTab ? BaseTaskTab->GetComponent<Image>() : nullptr;
        tabColor_ = base ? base->color : image->color;
        tabColorTaken_ = true;
      }
      image->color = taskTabs[i] == activeTab ? ActiveTabColor : tabColor_;
    }
  }
}

// Rebuilds the panel in a fixed order: choose the contents, release all buttons, reserve the
// number needed, fill them, then refresh the tabs. Reserving before releasing would count the old
// buttons as still in use.
void UIManager::UpdateTaskPanel() {
  std::vector<TaskButtonContent> contents = VisibleTaskContents();
  HideTaskButtons();
  // The selection changed what the panel offers: a tooltip of the old buttons is stale.
  HideTooltip();
  // Forgetting the source also stops a hold begun on an old button from bringing up a tooltip for
  // whatever the button holds now.
  tooltipSource = nullptr;
  holdShown = false;
  AddTaskButtons(static_cast<int>(contents.size()));
  int next = 0;
  // AddTask takes next by reference and moves it on, so each content gets the following button.
  for (const TaskButtonContent& content : contents) AddTask(next, content);
  if (!GetComponent<HudLayout>()) FitTaskGrid(static_cast<int>(contents.size()));
  // Moved only after the last use of contents; DescribeHud reads the button labels from this copy.
  shownTasks = std::move(contents);
  RefreshTaskTabs();
}

void UIManager::FitTaskGrid(int buttons) {
  // A grid container grows (from its pivot: the bottom edge, in the HUD) to as many rows as the
  // buttons need, so a long list of buildings never runs off the screen and the row of queued
  // tasks above it moves up with it.
  GameObject* parent = TaskButtonsParent.get();
  const LayoutGroup* grid = parent ? parent->GetComponent<LayoutGroup>() : nullptr;
  RectTransform* rect = parent ? parent->GetComponent<RectTransform>() : nullptr;
  if (!grid || !rect || grid->kind != LayoutKind::Grid) return;
  // The padding is ordered left, right, top, bottom: x and y narrow the width here, z and w add to
  // the height below.
  const float inner = rect->size().x - grid->padding.x - grid->padding.y;
  const float cell = grid->cellSize.x + grid->spacing.x;
  // Columns have one gap fewer than cells, so one spacing is added before dividing. With cells of
  // 60 and gaps of 6, an inner width of 390 gives 396 / 66 = 6 columns; without it the result
  // would be 5.
  const int columns = cell > 0 ? std::max(1, static_cast<int>((inner + grid->spacing.x) / cell)) : 1;
  // Rounds up and keeps one row even without buttons. With 6 columns, 14 buttons take 3 rows,
  // which at a cell height of 60, gaps of 6 and padding of 6 makes 12 + 180 + 12 = 204.
  const int rows = std::max(1, (buttons + columns - 1) / columns);
  const float height = grid->padding.z + grid->padding.w + static_cast<float>(rows) * grid->cellSize.y +
                       static_cast<float>(rows - 1) * grid->spacing.y;
  rect->SetSize({rect->size().x, height});
}

// Buttons go back to the pool rather than being destroyed. The white tint clears a limit's red,
// and the count must be zero before AddTaskButtons, which reserves on top of it.
void UIManager::HideTaskButtons() {
  for (const Ref<TaskUI>& ref : TaskButtons) {
    TaskUI* button = ref.get();
    if (!button) continue;
    if (button->gameObject().activeSelf()) button->gameObject().SetActive(false);
    if (Image* image = button->IconImage()) image->color = kWhite;
    if (Text* label = button->Label.get()) label->color = kWhite;
  }
  ActiveTaskButtons = 0;
}

// Switches the buttons off but keeps them pooled; UpdateInProgressTasksUI turns on again those the
// queue needs.
void UIManager::HideInProgressTaskButtons() {
  for (const Ref<TaskUI>& ref : InProgressTaskButtons)
    if (TaskUI* button = ref.get(); button && button->gameObject().activeSelf())
      button->gameObject().SetActive(false);
}

// Here amount is added to the buttons already in use. With none in use and 8 pooled, asking for 11
// makes 3 copies and asking for 5 makes none.
void UIManager::AddTaskButtons(int amount) {
  const TaskUI* base = BaseTaskButton.get();
  GameObject* parent = TaskButtonsParent.get();
  while (base && parent && static_cast<int>(TaskButtons.size()) < ActiveTaskButtons + amount) {
    GameObject& copy = scene()->Instantiate(base->gameObject(), parent);
    copy.transform().SetLocalScale(Vec3(1));
    TaskUI* button = copy.GetComponent<TaskUI>();
    // A provisional number: AddTask replaces it with the content's id.
    button->ID = static_cast<int>(TaskButtons.size());
    TaskButtons.push_back(button);
  }
  // Raised even when a missing template or parent kept the pool short; AddTask checks its index
  // against the real pool size.
  ActiveTaskButtons += amount;
}

// Puts a button under its category's container when categories are in use. A negative category
// means the common container, and one past the list is logged and goes there too.
void UIManager::SetTaskButtonParent(int i, int categoryID) {
  if (i < 0 || i >= static_cast<int>(TaskButtons.size())) return;
  TaskUI* button = TaskButtons[static_cast<std::size_t>(i)].get();
  if (!button) return;
  GameObject* parent = TaskButtonsParent.get();
  if (UseTaskParentCategories && categoryID >= 0) {
    if (categoryID < static_cast<int>(TaskParentCategories.size()))
      parent = TaskParentCategories[static_cast<std::size_t>(categoryID)].get();
    else
      Log::Error(fmt::format("[UI Manager]: task panel category {} is not one of the {} categories.",
                             categoryID, TaskParentCategories.size()));
  }
  if (parent && button->gameObject().parent() != parent)
    button->gameObject().SetParent(parent, false);
  button->gameObject().transform().SetLocalScale(Vec3(1));
}

// Fills one reserved button and switches it on. An index outside the pool is ignored and not moved
// on.
void UIManager::AddTask(int& taskButtonID, const TaskButtonContent& content) {
  if (taskButtonID < 0 || taskButtonID >= static_cast<int>(TaskButtons.size())) return;
  SetTaskButtonParent(taskButtonID, content.category);
  TaskUI* button = TaskButtons[static_cast<std::size_t>(taskButtonID)].get();
  // Moved on before the null test, so a button that no longer exists uses up its slot instead of
  // stopping all later contents at the same place.
  ++taskButtonID;
  if (!button) return;
  button->gameObject().SetActive(true);
  Image* icon = button->IconImage();
  Text* label = button->Label.get();
  // When the icon is the button's own Image, its object is never switched off for want of a
  // sprite, since that would hide the whole button.
  if (icon) {
    icon->sprite = content.sprite;
    icon->color = content.tint;
    // A separate icon without a picture would cover the button in plain white.
    if (icon != button->GetComponent<Image>() && icon->gameObject().activeSelf() != bool(content.sprite))
      icon->gameObject().SetActive(bool(content.sprite));
  }
  if (label) {
    label->text = content.label;
    // Without a picture the label carries the tint (red: the limit is reached).
    label->color = content.sprite ? kWhite : content.tint;
  }
  // These fields are what TaskInfo reads. A null launcher sends it to the selected building or
  // unit for the description.
  button->TaskType = content.type;
  button->TaskSprite = content.sprite;
  button->ID = content.id;
  button->TaskComp = content.launcher;
}

// Here amount is the total wanted, not an addition as in AddTaskButtons. The pool never shrinks.
void UIManager::SetInProgressTaskButtons(int amount) {
  const TaskUI* base = BaseInProgressTaskButton.get();
  GameObject* parent = InProgressTaskButtonsParent.get();
  while (base && parent && static_cast<int>(InProgressTaskButtons.size()) < amount) {
    GameObject& copy = scene()->Instantiate(base->gameObject(), parent);
    copy.transform().SetLocalScale(Vec3(1));
    TaskUI* button = copy.GetComponent<TaskUI>();
    button->ID = static_cast<int>(InProgressTaskButtons.size());
    InProgressTaskButtons.push_back(button);
  }
}

// Finds whose queue is shown. A selected building settles it alone, so one of another faction
// gives null without looking at the units; several selected units also give null.
TaskLauncher* UIManager::InProgressLauncher() const {
  const SelectionManager* sel = SelectionManager::instance.get();
  if (!sel) return nullptr;
  if (Building* b = sel->SelectedBuilding.get()) return PlayerOwns(b) ? b->TaskLauncherComp.get() : nullptr;
  if (sel->SelectedUnits.size() == 1)
    if (Unit* u = sel->FirstSelectedUnit(); PlayerOwns(u)) return u->TaskLauncherComp.get();
  return nullptr;
}

// Matches the queue row to the launcher's queue, one button per entry in queue order. Without a
// launcher the count is 0 and every pooled button is switched off.
void UIManager::UpdateInProgressTasksUI() {
  TaskLauncher* launcher = InProgressLauncher();
  const int count = launcher ? launcher->GetTaskQueueCount() : 0;
  SetInProgressTaskButtons(count);
  for (int i = 0; i < static_cast<int>(InProgressTaskButtons.size()); ++i) {
    TaskUI* button = InProgressTaskButtons[static_cast<std::size_t>(i)].get();
    if (!button) continue;
    const bool shown = i < count;
    if (button->gameObject().activeSelf() != shown) button->gameObject().SetActive(shown);
    if (!shown) continue;
    // The launcher is not null here, because i is below count and count is 0 without one.
    const TaskLauncher::TasksQueueInfo& entry = launcher->TasksQueue[static_cast<std::size_t>(i)];
    // The entry's ID is an index into TasksList. An entry outside that list still gets a button,
    // with an empty label.
    const bool known = entry.ID >= 0 && entry.ID < launcher->GetTasksCount();
    const TaskLauncher::TasksVars* task =
        known ? &launcher->TasksList[static_cast<std::size_t>(entry.ID)] : nullptr;
    button->TaskType = TaskTypes::CancelPendingTask;
    button->TaskComp = launcher;
    // For a pending task this is the place in the queue, not the task's index; TaskInfo reads it
    // the same way.
    button->ID = i;
    if (Text* label = button->Label.get()) label->text = task ? TaskLabel(*task) : "";
    if (GameObject* mark = button->CancelMark.get(); mark && !mark->activeSelf()) mark->SetActive(true);
    Image* icon = button->IconImage();
    if (icon && task) {
      icon->sprite = task->TaskIcon;
      if (icon != button->GetComponent<Image>() && icon->gameObject().activeSelf() != bool(task->TaskIcon))
        icon->gameObject().SetActive(bool(task->TaskIcon));
    }
    // Waiting entries stay at half alpha. The first one climbs from half to full as it runs: a
    // done of 0.75 gives 0.5 + 0.375 = 0.875.
    float alpha = 0.5f;
    if (i == 0 && task) {
      // A task that takes no time is done as it starts: full bar, full colour, and no 0/0.
      const float r = task->ReloadTime;
      // The timer is treated as time left, so r - t is the time already spent: with 20 in all and
      // 5 left, 15.
      const float t = launcher->TaskQueueTimer;
      const float done = r > 0 ? HealthRatio(r - t, r) : 1;
      alpha = 0.5f + 0.5f * done;
      if (RectTransform* empty = FirstInProgressTaskBarEmpty.get())
        if (RectTransform* full = FirstInProgressTaskBarFull.get()) SetFillBar(*empty, *full, done);
    }
    // The button keeps its colour; only its alpha says how far along it is.
    if (icon) icon->color.a = alpha;
    // Skipped when the icon is the background itself, whose alpha has just been set.
    if (Image* background = button->GetComponent<Image>(); background && background != icon)
      background->color.a = alpha;
  }
}

// --- Tooltips ------------------------------------------------------------------------------------

std::string UIManager::TaskInfo(const TaskUI& button) const {
  // The first source that exists describes the button: its launcher, then the selected building,
  // then the first selected unit. Costs are collected on the way and appended once at the end; a
  // case that finds nothing leaves the text empty.
  const SelectionManager* sel = SelectionManager::instance.get();
  std::string text;
  std::vector<ResourceManager::Resources> costs;
  if (const TaskLauncher* launcher = button.TaskComp.get()) {
    // A pending task is found in two steps: button 1 may point at a queue entry whose ID is 4, and
    // task 4 gives the text. Costs stay empty, so a queued task shows no price.
    if (button.TaskType == TaskTypes::CancelPendingTask) {
      const int q = button.ID;
      if (q >= 0 && q < launcher->GetTaskQueueCount()) {
        const int id = launcher->TasksQueue[static_cast<std::size_t>(q)].ID;
        if (id >= 0 && id < launcher->GetTasksCount())
          text = launcher->TasksList[static_cast<std::size_t>(id)].Description;
      }
    } else if (button.ID >= 0 && button.ID < launcher->GetTasksCount()) {
      const TaskLauncher::TasksVars& task = launcher->TasksList[static_cast<std::size_t>(button.ID)];
      text = task.Description;
      costs = task.RequiredResources;
    }
  } else if (const Building* building = sel ? sel->SelectedBuilding.get() : nullptr) {
    const APC* apc = building->APCComp.get();
    switch (button.TaskType) {
      case TaskTypes::APCEjectAll:
        text = "Eject all units inside the APC.";
        break;
      case TaskTypes::APCEject:
        if (const Unit* stored = apc ? apc->GetStoredUnit(button.ID) : nullptr)
          text = "Eject unit: " + stored->GetName() + " from the APC.";
        break;
      case TaskTypes::APCCall:
        text = "Call units to get in the APC";
        break;
      default:
        break;
    }
  } else if (const Unit* first = sel ? sel->FirstSelectedUnit() : nullptr) {
    switch (button.TaskType) {
      case TaskTypes::Mvt: text = "Move unit(s)."; break;
      case TaskTypes::PlaceBuilding: {
        const BuildingPlacement* placement = BuildingPlacement::instance.get();
        const Building* t = placement ? PlacementTemplate(*placement, button.ID) : nullptr;
        if (!t) break;
        text = t->GetName() + ": " + t->GetDescription();
        const auto& required = t->GetRequiredBuildings();
        if (!required.empty()) {
          text += "\n<b>Required Buildings:</b>";
          // The std::string in the middle makes this text joining; two plain literals cannot be
          // added. Two buildings read " Barracks - Mill" after the heading.
          for (std::size_t i = 0; i < required.size(); ++i)
            text += (i > 0 ? " -" : "") + std::string(" ") + required[i].GetName();
        }
        costs = t->GetResources();
        break;
      }
      case TaskTypes::Build: text = "Construct a building."; break;
      case TaskTypes::Collect: text = "Collect resources."; break;
      case TaskTypes::Convert: text = "Convert enemy unit(s)."; break;
      case TaskTypes::Heal: text = "Heal unit(s)."; break;
      case TaskTypes::APCEject:
        if (const APC* apc = first->APCComp.get())
          if (const Unit* stored = apc->GetStoredUnit(button.ID))
            text = "Eject unit: " + stored->GetName() + " from the APC.";
        break;
      case TaskTypes::APCEjectAll: text = "Eject all units inside the APC."; break;
      case TaskTypes::APCCall: text = "Call units to get in the APC"; break;
      case TaskTypes::AttackTypeSelection: text = "Switch attack type."; break;
      case TaskTypes::Attack: text = "Attack enemy units/buildings."; break;
      case TaskTypes::ToggleWander: text = "Toggle wandering."; break;
      default: break;
    }
  }
  AppendResources(text, costs);
  return text;
}

// Starts a new hover or press. Hiding first removes a tooltip that an earlier hold left up, and
// the start time is what RefreshTooltipHold measures from.
void UIManager::TaskButtonEntered(TaskUI& button) {
  HideTooltip();
  tooltipSource = &button;
  holdStart = Time::unscaledTime;
  holdShown = false;
  // A mouse hovers: the tooltip shows at once. A finger has to rest first.
  if (!Input::pointerIsTouch()) ShowTooltip(TaskInfo(button));
}

void UIManager::TaskButtonExited(TaskUI& button) {
  // If the next button was entered before this one was left, the source is already the new button,
  // and this exit must not hide its tooltip.
  if (tooltipSource.get() != &button) return;
  tooltipSource = nullptr;
  // After a press-and-hold the tooltip stays up once the finger lifts, so it can be read; the
  // next touch on a button or a change of selection takes it away.
  if (!holdShown) HideTooltip();
}

void UIManager::RefreshTooltipHold() {
  TaskUI* button = tooltipSource.get();
  // Goes on only for a finger still down on a button whose tooltip this press has not shown yet.
  if (!button || holdShown || !Input::pointerIsTouch() || !Input::GetMouseButton(0)) return;
  // The small allowance lets a time that rounding leaves just under the limit count as reached.
  if (Time::unscaledTime - holdStart + 1e-6 < TooltipHoldSeconds) return;
  holdShown = true;
  ShowTooltip(TaskInfo(*button));
}

// Returns false for the release that ends a press-and-hold, and true for any other click.
bool UIManager::TakeTaskClick(TaskUI& button) {
  // Clearing the source makes a later exit of this button return early, so the tooltip stays up to
  // be read, and the next click on it counts again.
  if (holdShown && tooltipSource.get() == &button) {
    // The press was a long one: it showed the tooltip, and the release is not a click.
    tooltipSource = nullptr;
    return false;
  }
  return true;
}

}  // namespace rts
