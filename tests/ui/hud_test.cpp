// The HUD: messages, read-outs, pause, the selection panel, the task panel and its queue row,
// tooltips, built on a small widget tree made in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "economy/economy_fixture.h"
#include "match/faction_type_info.h"
#include "tasks/task_launcher.h"
#include "platform/input.h"
#include "platform/player_input.h"
#include "platform/ui/ui.h"
#include "tasks/task_manager.h"
#include "platform/camera.h"
#include "ui/hud_layout.h"
#include "ui/task_ui.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

// Puts the widgets UIManager needs into a scene by hand, along with templates for a capital, two
// units and two buildings. SetUp starts no match: a test first changes what it needs and then
// calls StartWith or StartWithLauncher. Widgets that few tests use, such as the target banner or
// the multiple selection icons, are made in those tests.
class HudTest : public testing::EconomyFixture {
 protected:
  // AddEconomy comes first: BuildWidgets writes to uiMgr and the last line to placementMgr, and
  // both are inherited from the economy fixture.
  void SetUp() override {
    AddEconomy();
    GameObject& tasks = scene->CreateObject("Tasks");
    taskMgr = &tasks.AddComponent<TaskManager>();
    BuildWidgets();
    capital = &CentreTemplate("capital", 20);
    worker = &WorkerTemplate();
    soldier = &UnitTemplate({.code = "soldier", .attack = true});
    house = &BuildingTemplate({.code = "house", .radius = 1.5f});
    // The tests rely on these costs: placing a house takes wood from 100 to 70, and the tooltip
    // lists wood before gold, in this order.
    house->GetComponent<Building>()->resources = {{"wood", 30}, {"gold", 5}};
    barracks = &BuildingTemplate({.code = "barracks", .radius = 2});
    // The order matters: StartPlacingBuilding(0) picks the house, and the builder's buttons show
    // house before barracks.
    placementMgr->AllBuildings = {house, barracks};
  }

  // Makes an object with a RectTransform, under parent or, when that is null, at the root of the
  // scene.
  GameObject& Widget(const std::string& name, GameObject* parent) {
    GameObject& o = scene->CreateObject(name);
    if (parent) o.SetParent(parent, false);
    o.AddComponent<RectTransform>();
    return o;
  }
  Text& TextWidget(const std::string& name, GameObject* parent) {
    return Widget(name, parent).AddComponent<Text>();
  }
  /// A button with a TaskUI and a label, as the HUD template's task buttons are.
  TaskUI& TaskButton(const std::string& name, GameObject* parent) {
    GameObject& o = Widget(name, parent);
    o.AddComponent<Image>();
    o.AddComponent<Button>();
    Text& label = TextWidget("Label", &o);
    TaskUI& ui = o.AddComponent<TaskUI>();
    ui.Label = &label;
    return ui;
  }
  // Builds the whole tree under one canvas and hands each widget to uiMgr. Everything must be
  // assigned before the first Step, since the HUD refreshes from these refs.
  void BuildWidgets() {
    GameObject& root = Widget("Canvas", nullptr);
    root.AddComponent<Canvas>();
    auto panel = [&](const std::string& name) { return &Widget(name, &root); };
    uiMgr->PauseMenu = panel("Pause Menu");
    uiMgr->WinningMenu = panel("Winning Menu");
    uiMgr->LoosingMenu = panel("Loosing Menu");
    uiMgr->TooltipPanel = panel("Tooltip");
    uiMgr->TooltipMsg = &TextWidget("Text", uiMgr->TooltipPanel.get());
    uiMgr->PopulationText = &TextWidget("Population", &root);
    uiMgr->PeaceTimePanel = panel("Peace Time");
    uiMgr->PeaceTimeText = &TextWidget("Text", uiMgr->PeaceTimePanel.get());
    uiMgr->SingleSelectionParent = panel("Single");
    uiMgr->SelectionName = &TextWidget("Name", uiMgr->SingleSelectionParent.get());
    uiMgr->SelectionHealth = &TextWidget("Health", uiMgr->SingleSelectionParent.get());
    uiMgr->SelectionDescription = &TextWidget("Description", uiMgr->SingleSelectionParent.get());
    GameObject& empty = Widget("Bar Empty", uiMgr->SingleSelectionParent.get());
    // The empty and the full bar start equally wide, and health sets the width of the full one: 25
    // of 100 gives 50 of these 200.
    empty.GetComponent<RectTransform>()->sizeDelta = {200, 10};
    GameObject& full = Widget("Bar Full", uiMgr->SingleSelectionParent.get());
    full.GetComponent<RectTransform>()->sizeDelta = {200, 10};
    uiMgr->SelectionHealthBarEmpty = empty.GetComponent<RectTransform>();
    uiMgr->SelectionHealthBarFull = full.GetComponent<RectTransform>();
    uiMgr->TaskButtonsParent = panel("Tasks");
    uiMgr->BaseTaskButton = &TaskButton("Task Button", uiMgr->TaskButtonsParent.get());
    uiMgr->InProgressTaskButtonsParent = panel("Queue");
    uiMgr->FirstInProgressTaskButton = &TaskButton("First", uiMgr->InProgressTaskButtonsParent.get());
    uiMgr->BaseInProgressTaskButton = &TaskButton("Queued", uiMgr->InProgressTaskButtonsParent.get());
    GameObject& barEmpty = Widget("Progress Empty", uiMgr->InProgressTaskButtonsParent.get());
    // 60 wide, so a task half done shows a bar of 30.
    barEmpty.GetComponent<RectTransform>()->sizeDelta = {60, 6};
    GameObject& barFull = Widget("Progress Full", uiMgr->InProgressTaskButtonsParent.get());
    barFull.GetComponent<RectTransform>()->sizeDelta = {60, 6};
    uiMgr->FirstInProgressTaskBarEmpty = barEmpty.GetComponent<RectTransform>();
    uiMgr->FirstInProgressTaskBarFull = barFull.GetComponent<RectTransform>();
  }

  /// The player's capital with a launcher: train a worker, and a one-off upgrade.
  Building& StartWithLauncher(float reload = 10) {
    // The launcher goes on the capital's template before StartWith, so the capital placed for the
    // player has it too. The building returned is that placed capital, not the template.
    TaskLauncher& l = capital->AddComponent<TaskLauncher>();
    TaskLauncher::TasksVars train;
    train.Code = "train_worker";
    train.Description = "Train a worker.";
    train.ReloadTime = reload;
    train.RequiredResources = {{"food", 10}};
    train.UnitCreationSettings.Prefabs = {worker};
    TaskLauncher::TasksVars upgrade;
    // It has no description and no unit, so its button's label is made from the code: "Upgrade
    // walls".
    upgrade.Code = "upgrade_walls";
    upgrade.TaskType = TaskTypes::CustomTask;
    upgrade.ReloadTime = 5;
    l.TasksList = {train, upgrade};
    l.MaxTasks = 5;
    StartWith(*capital, {0, 0, 0});
    // Enough for the few workers a test queues, at 10 food each.
    resourceMgr->AddResource(0, "food", 100);
    return *GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>();
  }
  // The labels in the order the buttons are shown, so tests can check the order as well as the
  // set.
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const auto& b : uiMgr->shownTasks) out.push_back(b.label);
    return out;
  }
  // Looks at active buttons, since the pool also keeps hidden ones that may hold an old label.
  // When none matches, it records a failure and returns the first button so that the caller still
  // has a valid reference; the pool must not be empty.
  TaskUI& ShownButton(const std::string& label) {
    for (const Ref<TaskUI>& b : uiMgr->TaskButtons)
      if (b && b->gameObject().activeSelf() && b->Label->text == label) return *b;
    ADD_FAILURE() << "no button " << label;
    return *uiMgr->TaskButtons.front();
  }
  // Reads the object's own flag, so a hidden parent doesn't count.
  bool Shown(const Ref<GameObject>& o) const { return o->activeSelf(); }

  TaskManager* taskMgr = nullptr;
  GameObject* capital = nullptr;
  GameObject* worker = nullptr;
  GameObject* soldier = nullptr;
  GameObject* house = nullptr;
  GameObject* barracks = nullptr;
};

// The seconds are rounded before they are split into minutes: 59.6 becomes 60 and shows 01:00, not
// 00:60. 0.5 goes down to 0, while 1.5 and 2.5 both give 2. Minutes run past 99, so 6000 shows
// 100:00.
TEST(HudFormat, PeaceTimeRoundsToTheNearestSecondWithHalvesToEven) {
  const std::pair<float, const char*> cases[] = {
      {59.6f, "01:00"}, {605, "10:05"}, {6000, "100:00"}, {9.4f, "00:09"},
      {0.5f, "00:00"},  {1.5f, "00:02"}, {2.5f, "00:02"}, {61.49f, "01:01"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatPeaceTime(seconds), text) << seconds;
}

// 150 of 100 gives 1 and -10 gives 0. A maximum of 0 or less gives 0 with no division, so 0 of 0
// can't become NaN.
TEST(HudFormat, HealthRatiosAreClampedAndAZeroMaximumGivesAnEmptyBar) {
  const std::array<float, 3> cases[] = {
      {50, 100, 0.5f}, {-10, 100, 0}, {150, 100, 1}, {5, 0, 0}, {5, -4, 0}, {0, 0, 0}};
  for (const auto& [health, max, ratio] : cases)
    EXPECT_EQ(HealthRatio(health, max), ratio) << health << "/" << max;
  // NaN needs its own check: every ordering comparison with it is false, so a plain clamp would
  // let it through.
  EXPECT_EQ(HealthRatio(std::nanf(""), 100), 0);
}

// Half-second steps are exact in binary, so six of them take a 3 s timer to precisely 0, the edge
// tested at the end.
TEST_F(HudTest, AMessageStaysItsTimeFromItsOwnStartAndATimerLandingOnZeroHides) {
  StartWith(*capital, {0, 0, 0});
  uiMgr->PlayerMessageReload = 3;
  uiMgr->ShowPlayerMessage("first", UIManager::MessageTypes::Error);
  // The first message has used 1 s of its 3. If the second took over that timer it would be gone
  // after 2 s, and the check at 2.5 s would fail.
  Step(2, 0.5f);
  uiMgr->ShowPlayerMessage("second", UIManager::MessageTypes::Info);
  Step(5, 0.5f);  // 2.5 s of its 3
  EXPECT_EQ(uiMgr->PlayerMessage, "second");
  Step(1, 0.5f);  // exactly 0 left: hidden, not stuck for good
  EXPECT_FALSE(uiMgr->PlayerMessageShown);
  EXPECT_EQ(uiMgr->PlayerMessage, "");
}

// One frame takes 9.4 s to about 9.37, which still rounds to 00:09.
TEST_F(HudTest, ReadOutsShowPopulationAndPeaceTimeAndHideThePanelAtZero) {
  GameManager& gm = StartWith(*capital, {0, 0, 0});
  gm.PeaceTime = 9.4f;
  Step();
  EXPECT_EQ(uiMgr->PopulationText->text,
            fmt::format("{}/{}", gm.Factions[0].currentPopulation, gm.Factions[0].maxPopulation));
  EXPECT_TRUE(Shown(uiMgr->PeaceTimePanel));
  EXPECT_EQ(uiMgr->PeaceTimeText->text, "00:09");
  gm.PeaceTime = 0;
  Step();
  EXPECT_FALSE(Shown(uiMgr->PeaceTimePanel));
}

// Pausing sets the time scale to 0 and must remember the scale it had, here 0.5 and not the usual
// 1.
TEST_F(HudTest, PauseStopsTimeUntilResumedAndDoesNothingOnceTheMatchIsOver) {
  GameManager& gm = StartWith(*capital, {0, 0, 0});
  gm.PeaceTime = 30;
  Time::timeScale = 0.5f;  // a slowed match comes back slowed
  uiMgr->TogglePause();
  EXPECT_EQ(GameManager::GameState, GameStates::Paused);
  EXPECT_EQ(Time::timeScale, 0);
  EXPECT_TRUE(Shown(uiMgr->PauseMenu));
  Step(60);
  EXPECT_EQ(gm.PeaceTime, 30);
  // If a second Pause saved the current scale it would save 0, and resuming would leave the match
  // frozen. The 0.5 expected after the resume rules that out.
  uiMgr->Pause();  // losing focus again keeps it paused
  EXPECT_EQ(GameManager::GameState, GameStates::Paused);
  uiMgr->TogglePause();
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_EQ(Time::timeScale, 0.5f);
  EXPECT_FALSE(Shown(uiMgr->PauseMenu));
  Step(30);
  EXPECT_LT(gm.PeaceTime, 30);

  // Once the match is over, the pause toggle must neither change the state nor open its menu over
  // the losing one.
  gm.LooseGame();
  EXPECT_TRUE(Shown(uiMgr->LoosingMenu));
  uiMgr->TogglePause();
  EXPECT_EQ(GameManager::GameState, GameStates::Over);
  EXPECT_FALSE(Shown(uiMgr->PauseMenu));
}

// The client hands the app's leaving the foreground in with a frame's input, so a replay or a
// resumed match pauses at the same frame as the player's did.
TEST_F(HudTest, AFrameFedAsTheAppLeftTheForegroundPausesUntilThePlayerResumes) {
  StartWith(*capital, {0, 0, 0});
  // Feeds one frame's input and then ticks once by the same 1/30 s. All but the flag is left at
  // the frame's defaults.
  auto feed = [&](bool away) {
    PlayerFrame f;
    f.input.leftForeground = away;
    FeedPlayerFrame(*scene, f, 1.0f / 30);
    Step();
  };
  feed(false);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  feed(true);
  EXPECT_EQ(GameManager::GameState, GameStates::Paused);
  EXPECT_TRUE(Shown(uiMgr->PauseMenu));
  // Being back in the foreground isn't enough to resume; that takes the toggle below.
  feed(false);
  EXPECT_EQ(GameManager::GameState, GameStates::Paused);
  uiMgr->TogglePause();
  feed(false);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_NE(Time::timeScale, 0);
}

TEST_F(HudTest, AQueuedTaskDoesNotProgressWhilePaused) {
  Building& hq = StartWithLauncher();
  selectionMgr->SelectBuilding(hq);
  Step();
  ShownButton("worker").OnTaskClick();
  TaskLauncher& l = *hq.TaskLauncherComp;
  ASSERT_EQ(l.GetTaskQueueCount(), 1);
  uiMgr->TogglePause();
  // Read after the pause, so the frames before it don't matter. 90 frames would be 3 s of the
  // worker's 10 if time ran.
  const float left = l.TaskQueueTimer;
  Step(90);
  EXPECT_EQ(l.TaskQueueTimer, left);
  EXPECT_EQ(l.GetTaskQueueCount(), 1);
}

// The label is the entity's name with its owner in brackets, and the faction type is added when
// the faction has one.
TEST_F(HudTest, TheNameLineTellsFreeEntitiesAndFactionsWithAndWithoutAType) {
  FactionTypeInfo settlers;
  settlers.Name = "Settlers";
  StartWith(*capital, {0, 0, 0}, true);
  Unit& own = SpawnUnit(*worker, {4, 0, 4}, 0);
  // The last argument makes the unit free. The label must say so although a faction id of 0, the
  // player's, is passed too.
  Unit& free = SpawnUnit(*worker, {6, 0, 4}, 0, nullptr, true);
  Step();
  EXPECT_EQ(uiMgr->EntityLabel(free), "worker (Free Unit)");
  EXPECT_EQ(uiMgr->EntityLabel(own), "worker (Player)");
  GameManager::Instance->Factions[0].TypeInfo = &settlers;
  EXPECT_EQ(uiMgr->EntityLabel(own), "worker (Player - Settlers)");
  Building& enemy = *GameManager::Instance->Factions[1].CapitalBuilding->GetComponent<Building>();
  EXPECT_EQ(uiMgr->EntityLabel(enemy), "capital (Enemy)");
}

// Health is changed after the selection, so the panel has to follow it each frame and not just
// when the unit is picked.
TEST_F(HudTest, TheSelectionPanelShowsHealthAndItsBarFollowsDamage) {
  StartWith(*capital, {0, 0, 0});
  Unit& w = SpawnUnit(*worker, {4, 0, 4}, 0);
  Step();
  selectionMgr->SelectUnit(w, false);
  w.HealthComp->CurrHealth = 25;
  Step();
  EXPECT_TRUE(Shown(uiMgr->SingleSelectionParent));
  EXPECT_EQ(uiMgr->SelectionHealth->text, "25/100");
  EXPECT_FLOAT_EQ(uiMgr->SelectionHealthBarFull->size().x, 50);
  selectionMgr->DeselectUnits();
  Step();
  EXPECT_FALSE(Shown(uiMgr->SingleSelectionParent));
}

// Three units with 100, 50 and 0 health must give bars 40, 20 and 0 wide, so each icon reads its
// own unit.
TEST_F(HudTest, SeveralUnitsShowOneIconEachWithItsOwnHealthBar) {
  GameObject& parent = Widget("Multiple", nullptr);
  uiMgr->MultipleSelectionParent = &parent;
  GameObject& icon = Widget("Icon", &parent);
  icon.AddComponent<Image>();
  GameObject& empty = Widget("Empty", &icon);
  empty.GetComponent<RectTransform>()->sizeDelta = {40, 4};
  GameObject& full = Widget("Full", &icon);
  full.GetComponent<RectTransform>()->sizeDelta = {40, 4};
  // The TaskUI on the base icon holds refs to its two bars. Each icon shown must have bars of its
  // own, or all three would end at the same width.
  TaskUI& bars = icon.AddComponent<TaskUI>();
  bars.EmptyBar = empty.GetComponent<RectTransform>();
  bars.FullBar = full.GetComponent<RectTransform>();
  uiMgr->BaseMultipleSelectionIcon = icon.GetComponent<Image>();
  StartWith(*capital, {0, 0, 0});
  std::vector<Unit*> units;
  for (int i = 0; i < 3; ++i) units.push_back(&SpawnUnit(*worker, {4.f + 2 * i, 0, 4}, 0));
  Step();
  const int health[] = {100, 50, 0};
  for (int i = 0; i < 3; ++i) {
    // The first unit replaces the selection and the others are added to it. CurrHealth is written
    // directly, so the unit at 0 doesn't go through damage and stays selected.
    selectionMgr->SelectUnit(*units[i], i > 0);
    units[i]->HealthComp->CurrHealth = health[i];
  }
  Step();
  EXPECT_FALSE(Shown(uiMgr->SingleSelectionParent));
  EXPECT_TRUE(parent.activeSelf());
  ASSERT_EQ(uiMgr->MultipleSelectionIcons.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const Image& shown = *uiMgr->MultipleSelectionIcons[i];
    EXPECT_TRUE(shown.gameObject().activeSelf());
    const TaskUI& b = *shown.GetComponent<TaskUI>();
    EXPECT_FLOAT_EQ(b.FullBar->size().x, 40.f * health[i] / 100) << i;
  }
  // Its icon is hidden but stays in the list, which is why index 2 can still be read.
  selectionMgr->DeselectUnit(*units[2]);
  Step();
  EXPECT_FALSE(uiMgr->MultipleSelectionIcons[2]->gameObject().activeSelf());
}

// With a worker alone, the buildings stand between its own commands and Build, in the order of
// AllBuildings. Adding a soldier, who can neither collect nor build, leaves Move.
TEST_F(HudTest, ABuilderGetsTheBuildingsAndMixedUnitsOnlyWhatTheyAllCanDo) {
  Sprite icon;
  taskMgr->MvtTaskIcon = taskMgr->BuildTaskIcon = taskMgr->AttackTaskIcon = taskMgr->CollectTaskIcon = &icon;
  StartWith(*capital, {0, 0, 0});
  Unit& w = SpawnUnit(*worker, {4, 0, 4}, 0);
  Unit& s = SpawnUnit(*soldier, {6, 0, 4}, 0);
  Step();
  selectionMgr->SelectUnit(w, false);
  Step();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Move", "Collect", "house", "barracks", "Build"}));
  selectionMgr->SelectUnit(s, true);
  Step();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Move"}));
  // The pool keeps every button made and shows only those in use.
  EXPECT_EQ(uiMgr->TaskButtons.size(), 5u);
  // Five buttons were made for the worker and one is in use now. The loop below counts the active
  // objects as well, so the number and what is really shown must agree.
  EXPECT_EQ(uiMgr->ActiveTaskButtons, 1);
  int shown = 0;
  for (const Ref<TaskUI>& b : uiMgr->TaskButtons) shown += b->gameObject().activeSelf();
  EXPECT_EQ(shown, 1);
}

// Walks one building through a full limit, a limit with room and a limit of 0, and checks after
// each that the barracks, which has no limit, is unaffected.
TEST_F(HudTest, ABuildingAtItsLimitIsRedUntilTheLimitClearsAndALimitOf0HidesIt) {
  StartWith(*capital, {0, 0, 0});
  Unit& w = SpawnUnit(*worker, {4, 0, 4}, 0);
  Step();
  selectionMgr->SelectUnit(w, false);
  // max and current go into the faction's limit for the house; offered tells whether its button is
  // there, red whether its label is tinted.
  struct Case {
    int max, current;
    bool offered, red;
  };
  // A limit of 0: the faction type never has one, so no button (a red one for the whole match
  // would only mislead).
  for (const Case& c : {Case{1, 1, true, true}, Case{2, 1, true, false}, Case{0, 0, false, false}}) {
    SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.max));
    FactionTypeInfo::FactionLimitsVars limit;
    limit.Code = "house";
    limit.MaxAmount = c.max;
    limit.CurrentAmount = c.current;
    // Replaces the whole list, so nothing of the case before remains.
    Faction(0).Limits = {limit};
    Step();
    const std::vector<std::string> labels = Labels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "house"), c.offered ? 1 : 0);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "barracks"), 1);
    if (c.offered) {
      // Any colour but white counts as red here, so the exact tint can change without breaking the
      // test.
      EXPECT_EQ(ShownButton("house").Label->color != (Color{1, 1, 1, 1}), c.red);
    }
    EXPECT_EQ(ShownButton("barracks").Label->color, (Color{1, 1, 1, 1}));
  }
  // The last case had hidden the button. It must come back in white, with no tint left from when
  // the house was at its limit.
  Faction(0).Limits.clear();
  Step();
  EXPECT_EQ(ShownButton("house").Label->color, (Color{1, 1, 1, 1}));
}

TEST_F(HudTest, LauncherTasksAreOfferedUnlessAOneOffIsAlreadyRunning) {
  Building& hq = StartWithLauncher();
  selectionMgr->SelectBuilding(hq);
  Step();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"worker", "Upgrade walls"}));
  // Both tasks are marked as running, yet only the one-off goes: training a worker can be queued
  // again while another is under way.
  for (TaskLauncher::TasksVars& t : hq.TaskLauncherComp->TasksList) t.Active = true;
  Step();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"worker"}));
  // Nor is a unit the faction type may never have.
  FactionTypeInfo::FactionLimitsVars none;
  none.Code = "worker";
  none.MaxAmount = 0;
  // The limit is matched by the unit's code, "worker", not by the task's, "train_worker". The
  // upgrade is still running, so no button is left.
  Faction(0).Limits = {none};
  Step();
  EXPECT_TRUE(Labels().empty());
}

// The head's icon goes from half to full alpha with its progress: at 5 s of 10 it is 0.5 + 0.5 ×
// 0.5 = 0.75, and the bar is 30 of 60. The tolerances allow for rounding over 150 frames.
TEST_F(HudTest, TheQueueRowShowsProgressOnItsHeadAndHalfAlphaBehindIt) {
  Building& hq = StartWithLauncher(10);
  selectionMgr->SelectBuilding(hq);
  Step();
  for (int i = 0; i < 3; ++i) ShownButton("worker").OnTaskClick();
  Step(150);  // 5 s of the head's 10
  ASSERT_EQ(uiMgr->InProgressTaskButtons.size(), 3u);
  // Finds the button again on each call instead of keeping a reference while the row is rebuilt.
  auto alpha = [&](int i) { return uiMgr->InProgressTaskButtons[i]->IconImage()->color.a; };
  EXPECT_NEAR(alpha(0), 0.75f, 0.02f);
  EXPECT_EQ(alpha(1), 0.5f);
  EXPECT_EQ(alpha(2), 0.5f);
  EXPECT_NEAR(uiMgr->FirstInProgressTaskBarFull->size().x, 30, 1);
  EXPECT_EQ(uiMgr->InProgressTaskButtons[1]->TaskType, TaskTypes::CancelPendingTask);
  // Clicking the second button cancels the second task, so two of the three remain.
  uiMgr->InProgressTaskButtons[1]->OnTaskClick();  // the cancel mark
  EXPECT_EQ(hq.TaskLauncherComp->GetTaskQueueCount(), 2);
}

// With a reload time of 0, progress as elapsed over total would be 0 / 0. Such a task has to count
// as done.
TEST_F(HudTest, ATaskThatTakesNoTimeShowsAFullBarAndNoNaN) {
  Building& hq = StartWithLauncher(0);
  hq.TaskLauncherComp->MaxTasks = 5;
  selectionMgr->SelectBuilding(hq);
  Step();
  TaskLauncher& l = *hq.TaskLauncherComp;
  // Queue it without a frame for the launcher to finish it.
  l.TasksQueue.push_back({0, {}, {}, 0, ""});
  l.TaskQueueTimer = 0;
  // Draws the row directly, since a Step would also tick the launcher.
  uiMgr->UpdateInProgressTasksUI();
  // Full progress gives 0.5 + 0.5 = 1. A NaN would fail here as well, since it equals nothing.
  EXPECT_EQ(uiMgr->InProgressTaskButtons[0]->IconImage()->color.a, 1);
  EXPECT_FLOAT_EQ(uiMgr->FirstInProgressTaskBarFull->size().x, 60);
}

// Buildings and costs are each joined with " - " in the order of their lists, after the
// description. The house's two costs come from SetUp.
TEST_F(HudTest, TooltipsListRequirementsAndCostsInOrder) {
  StartWith(*capital, {0, 0, 0});
  Building& b = *house->GetComponent<Building>();
  b.description = "Room for more.";
  Building::RequiredBuilding a, c;
  a.name = "Barracks";
  c.name = "Temple";
  b.requiredBuildings = {a, c};
  Unit& w = SpawnUnit(*worker, {4, 0, 4}, 0);
  Step();
  selectionMgr->SelectUnit(w, false);
  Step();
  EXPECT_EQ(uiMgr->TaskInfo(ShownButton("house")),
            "house: Room for more.\n<b>Required Buildings:</b> Barracks - Temple"
            "\n<b>Required Resources :</b> wood: 30 - gold: 5");
}

// A press counts as resting once it has lasted 0.35 s. The click that comes with its release must
// then be swallowed, or reading a tooltip would spend food.
TEST_F(HudTest, AFingerRestingOnAButtonShowsItsTooltipAndLaunchesNothing) {
  Building& hq = StartWithLauncher();
  selectionMgr->SelectBuilding(hq);
  Step();
  TaskUI& train = ShownButton("worker");
  Input::SetPointerIsTouch(true);
  Input::SetMouseButton(0, true);
  uiMgr->TaskButtonEntered(train);
  Step(5);  // 0.17 s: not yet
  EXPECT_FALSE(Shown(uiMgr->TooltipPanel));
  // 13 frames in all, about 0.43 s.
  Step(8);  // past 0.35 s
  EXPECT_TRUE(Shown(uiMgr->TooltipPanel));
  EXPECT_EQ(uiMgr->TooltipMsg->text, "Train a worker.\n<b>Required Resources :</b> food: 10");
  // The order is that of a real release: the button goes up, then the click comes, then the
  // pointer leaves.
  Input::SetMouseButton(0, false);
  train.OnTaskClick();  // the release
  uiMgr->TaskButtonExited(train);
  EXPECT_EQ(hq.TaskLauncherComp->GetTaskQueueCount(), 0);
  EXPECT_TRUE(Shown(uiMgr->TooltipPanel));  // still there to be read

  // A short tap clicks.
  Input::SetMouseButton(0, true);
  // Entering again must start the hold from 0. If the 13 frames before still counted, this tap
  // would pass for a rest and launch nothing.
  uiMgr->TaskButtonEntered(train);
  // 0.1 s, well short of resting.
  Step(3);
  Input::SetMouseButton(0, false);
  train.OnTaskClick();
  EXPECT_EQ(hq.TaskLauncherComp->GetTaskQueueCount(), 1);
}

TEST_F(HudTest, APendingTargetShowsTheBannerAndCancelDropsIt) {
  GameObject& banner = Widget("Target Banner", nullptr);
  uiMgr->TargetBanner = &banner;
  StartWith(*capital, {0, 0, 0});
  Step();
  EXPECT_FALSE(banner.activeSelf());
  // Adds a move that still lacks its target, so the task manager waits for one and the banner
  // shows.
  taskMgr->AddTask(-1, TaskTypes::Mvt, {});
  Step();
  EXPECT_TRUE(banner.activeSelf());
  uiMgr->CancelPendingTarget();
  EXPECT_EQ(taskMgr->AwaitingTaskType, TaskTypes::Null);
  // Checked with no Step in between, so the cancel itself has to hide the banner and not leave it
  // to the next frame.
  EXPECT_FALSE(banner.activeSelf());
}

TEST_F(HudTest, ThePlaceButtonPlacesAGreenPreviewAndLeavesARedOne) {
  // Set before StartWith, which hands out the starting amounts. 100 wood and 50 gold cover a house
  // at 30 and 5.
  resourceMgr->ResourcesInfo[1].TypeInfo->StartingAmount = 100;  // wood
  gold->StartingAmount = 50;
  StartWith(*capital, {0, 0, 0});
  placementMgr->StartPlacingBuilding(0);
  Building& preview = *placementMgr->CurrentBuilding;
  preview.transform().SetPosition({40, 0, 0});  // beyond the border of 20
  // The test moves the preview itself, so it must also mark the position as new itself, here and
  // after the second move.
  preview.PlacerComp->NewPos = true;
  uiMgr->ConfirmPlacement();
  // A refused placement leaves the preview in hand and the wood unspent, so the player can move it
  // and try again.
  EXPECT_TRUE(placementMgr->CurrentBuilding);
  EXPECT_EQ(Stock("wood"), 100);
  // 10 from the capital is within its border of 20, so this time the house is placed and 100 - 30
  // = 70 wood is left.
  preview.transform().SetPosition({10, 0, 0});
  preview.PlacerComp->NewPos = true;
  uiMgr->ConfirmPlacement();
  EXPECT_FALSE(placementMgr->CurrentBuilding);
  EXPECT_EQ(Stock("wood"), 70);
}

TEST_F(HudTest, TheGameManagerShowsTheWinPanel) {
  // The last argument adds an enemy. It is the one opponent, so its defeat leaves the player as
  // the winner.
  GameManager& gm = StartWith(*capital, {0, 0, 0}, true);
  gm.OnFactionDefeated(1);
  EXPECT_TRUE(Shown(uiMgr->WinningMenu));
  EXPECT_FALSE(Shown(uiMgr->LoosingMenu));
  EXPECT_EQ(Time::timeScale, 0);
}

}  // namespace
}  // namespace rts

namespace rts {
namespace {

// Raises the number of buildings past what the grid holds and checks the tabs, the buttons shown
// and the grid's height at each step. The numbers depend on the screen size and the cell sizes set
// below.
TEST_F(HudTest, TheTaskButtonsGoIntoTabsExactlyWhenTheGridCannotHoldThemAll) {
  Sprite icon;
  taskMgr->MvtTaskIcon = taskMgr->BuildTaskIcon = taskMgr->CollectTaskIcon = &icon;
  uiMgr->TaskTabLabels = {"Orders", "Build", "Tasks"};
  // The HUD's own object is the root of a screen canvas a unit of which is a dp.
  GameObject& hud = uiMgr->gameObject();
  hud.AddComponent<RectTransform>();
  hud.AddComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPhysicalSize;
  HudLayout& layout = hud.AddComponent<HudLayout>();
  GameObject& grid = *uiMgr->TaskButtonsParent;
  // The widgets' own canvas measures in dp too, so both trees share one space.
  grid.parent()->GetComponent<Canvas>()->scaleMode = CanvasScaleMode::ConstantPhysicalSize;
  LayoutGroup& cells = grid.AddComponent<LayoutGroup>();
  // The same sizes as in the arrangement's own test: six columns take 6 + 6 × 60 + 5 × 6 + 6 = 402
  // of the width.
  cells.cellSize = {60, 60};
  cells.spacing = {6, 6};
  cells.padding = {6, 6, 6, 6};
  layout.TaskGrid = grid.GetComponent<RectTransform>();
  // 800 × 360 dp: six columns of two rows (see HudArrangement's test), twelve buttons.
  Canvas::SetScreenSize({800, 360});
  // At 160 dpi one dp is one pixel, so the screen rects below can be compared with the dp sizes
  // directly.
  Screen::dpi = 160;
  StartWith(*capital, {0, 0, 0});
  Unit& w = SpawnUnit(*worker, {4, 0, 4}, 0);
  Step();
  selectionMgr->SelectUnit(w, false);

  struct Case {
    int buildings;  // beside Move, Collect and Build
    std::vector<std::string> tabs;
    std::size_t firstTab;  // buttons in the first tab
  };
  // Two rows of six hold 12 buttons. 3 commands and 9 buildings fill them exactly; a tenth
  // building makes 13, so the commands go to Orders and the buildings to Build. 13 buildings are
  // more than one full grid, so they split into 12 and 1.
  const Case cases[] = {
      {9, {}, 12},                                   // 12: they all fit
      {10, {"Orders", "Build"}, 3},                  // 13: one too many
      {13, {"Orders", "Build 1", "Build 2"}, 3},     // a group past a full grid is paged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buildings);
    placementMgr->AllBuildings.clear();
    // Two templates take turns. A template listed again still gets a button of its own, so the
    // length of the list sets the number of buttons.
    for (int i = 0; i < c.buildings; ++i) placementMgr->AllBuildings.push_back(i % 2 ? barracks : house);
    Step();
    std::vector<std::string> tabs;
    for (const auto& t : uiMgr->taskTabs) tabs.push_back(t.label);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(uiMgr->shownTasks.size(), c.firstTab);
    // What shows fits: the grid's rows stay in the lower half of the screen.
    const Rect r = grid.GetComponent<RectTransform>()->ScreenRect();
    // Half of the screen's 360, and half a pixel for rounding.
    EXPECT_LE(r.max().y, 180.5f);
    // Padding of 6 above and below, 60 for each row and 6 between two rows: 138 for twelve
    // buttons, 72 for the three in Orders.
    EXPECT_EQ(r.size.y, 6 + 6 + 60 * (c.firstTab > 6 ? 2 : 1) + (c.firstTab > 6 ? 6 : 0));
  }
  // A tab shows its group, and keeps showing it while the selection offers it.
  uiMgr->SelectTaskTab(2);
  // The 13th building, alone on the second page.
  EXPECT_EQ(uiMgr->shownTasks.size(), 1u);
  EXPECT_EQ(uiMgr->shownTasks.front().type, TaskTypes::PlaceBuilding);
  Step(3);
  EXPECT_EQ(uiMgr->activeTab.label, "Build 2");
  // The screen size and density are static and would otherwise carry over into the next test.
  Canvas::SetScreenSize({1280, 720});
  Screen::dpi = 0;
}

// Each press moves the volume by 10%. Volume and mute are static, so the test sets both at the
// start and puts them back by its end.
TEST_F(HudTest, TheSoundButtonsStepTheVolumeMuteAndShowIt) {
  Text& line = TextWidget("Volume", nullptr);
  uiMgr->VolumeText = &line;
  UIManager::SessionVolume = 1;
  UIManager::SessionMuted = false;
  StartWith(*capital, {0, 0, 0});
  Step();
  EXPECT_EQ(line.text, "Volume 100%");
  uiMgr->VolumeUp();  // already full
  // The press of VolumeUp at 100% must not have gone above it, or three steps down would not land
  // on 70%.
  for (int i = 0; i < 3; ++i) uiMgr->VolumeDown();
  Step();
  EXPECT_EQ(line.text, "Volume 70%");
  // Seven steps would do from 70%; the other five check that it stops at 0.
  for (int i = 0; i < 12; ++i) uiMgr->VolumeDown();
  EXPECT_EQ(UIManager::SessionVolume, 0);  // exactly silent, not a float's remainder below it
  uiMgr->ToggleMute();
  Step();
  EXPECT_EQ(line.text, "Muted");
  // Muting left the volume at 0, so one step up gives 10%.
  uiMgr->VolumeUp();  // raising the volume ends the mute
  Step();
  EXPECT_FALSE(UIManager::SessionMuted);
  EXPECT_EQ(line.text, "Volume 10%");
  UIManager::SessionVolume = 1;
}

}  // namespace
}  // namespace rts
