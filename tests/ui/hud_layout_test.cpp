// The HUD on the screen it is shown on: the shipped HUD laid out on phones and tablets held
// either way, with and without safe-area insets, checked in screen pixels; the task tabs at the
// exact point where the grid stops holding the buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_movement.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "game/content_check.h"
#include "game/game_types.h"
#include "game/match_runner.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/player_input.h"
#include "platform/scene.h"
#include "platform/ui/ui.h"
#include "selection/selection_manager.h"
#include "ui/hud_layout.h"
#include "ui/task_ui.h"
#include "ui/ui_manager.h"
#include "support/phone_screens.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

using testing::Describe;
using testing::Inside;
using testing::kScreens;
using testing::Overlap;
using testing::ScreenCase;

class ShippedHudLayoutTest : public testing::ShippedContentTest {
 protected:
  void TearDown() override {
    Screen::dpi = 0;
    Screen::safeInsets = {0, 0, 0, 0};
    Canvas::SetScreenSize({1280, 720});
    Screen::SetResolution(1280, 720);
  }

  /// green_valley on `screen` with `select` chosen, a few frames on.
  void Play(MatchRunner& runner, const ScreenCase& screen, const std::string& select, bool queue = false) {
    ASSERT_TRUE(content->errors().empty());
    MatchOptions options;
    options.map = "green_valley";
    ASSERT_TRUE(runner.Start(options));
    PlayerFrame frame = testing::FrameOn(screen);
    runner.Feed(frame);
    runner.Frame();
    GameObject* picked = runner.scene()->Find(select);
    ASSERT_NE(picked, nullptr) << select;
    if (Unit* unit = picked->GetComponent<Unit>())
      SelectionManager::instance->SelectUnit(*unit, false);
    else
      SelectionManager::instance->SelectBuilding(*picked->GetComponent<Building>());
    runner.Feed(frame);
    runner.Frame();
    UIManager& ui = *UIManager::instance;
    if (queue) {
      // The capital trains a worker: the queue row fills.
      bool clicked = false;
      for (const Ref<TaskUI>& b : ui.TaskButtons)
        if (!clicked && b->gameObject().activeSelf() && b->Label && b->Label->text == "Worker") {
          b->OnTaskClick();
          clicked = true;
        }
      ASSERT_TRUE(clicked);
    }
    for (int i = 0; i < 2; ++i) {
      runner.Feed(frame);
      runner.Frame();
    }
    if (queue) {
      ASSERT_NE(ui.InProgressLauncher(), nullptr);
      ASSERT_GT(ui.InProgressLauncher()->GetTaskQueueCount(), 0);
    }
  }
  static Rect ScreenRectOf(const Scene& scene, const std::string& path) {
    const GameObject* o = scene.Find(path);
    return o ? o->GetComponent<RectTransform>()->ScreenRect() : Rect{};
  }

};

TEST_F(ShippedHudLayoutTest, EveryButtonIsFingerSizedInsideTheSafeAreaAndClearOfTheOtherPanels) {
  for (const ScreenCase& screen : kScreens) {
    struct Selected {
      const char* name;
      bool queue;
    };
    for (const Selected& select : {Selected{"Player Worker 1", false}, Selected{"Player Capital", false},
                                   Selected{"Player Capital", true}}) {
      SCOPED_TRACE(std::string(screen.name) + ", " + select.name + (select.queue ? ", a task queued" : ""));
      MatchRunner runner(*content);
      Play(runner, screen, select.name, select.queue);
      const Scene& scene = *runner.scene();
      const float dpi = screen.dpi > 0 ? screen.dpi : 160;
      const float nineMm = 9 / 25.4f * dpi;
      const Vec4 in = screen.insets;
      const Rect safe{{in.x, in.w}, {screen.pixels.x - in.x - in.y, screen.pixels.y - in.z - in.w}};

      int buttons = 0;
      for (const Button* b : scene.FindObjectsOfType<Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
        ++buttons;
        EXPECT_GE(std::min(r.size.x, r.size.y), nineMm - 0.5f) << b->gameObject().name() << " " << Describe(r);
        EXPECT_TRUE(Inside(r, safe)) << b->gameObject().name() << " " << Describe(r) << " outside " << Describe(safe);
      }
      EXPECT_GE(buttons, 3);  // pause, and the selection's tasks

      // The panels a player reads or presses never cover each other, nor the minimap.
      const std::vector<std::string> panels = {"HUD/Pause", "HUD/Top Bar", "HUD/Peace Time", "HUD/Message",
                                               "HUD/Single Selection", "HUD/Task Panel",
                                               "HUD/Task Panel/In Progress"};
      std::vector<Rect> rects;
      for (const std::string& p : panels) {
        rects.push_back(ScreenRectOf(scene, p));
        EXPECT_TRUE(Inside(rects.back(), safe)) << p << " " << Describe(rects.back());
      }
      if (const GameObject* tabs = scene.Find("HUD/Task Panel/Task Tabs"); tabs && tabs->activeSelf()) {
        rects.push_back(tabs->GetComponent<RectTransform>()->ScreenRect());
        EXPECT_TRUE(Inside(rects.back(), safe)) << "tabs " << Describe(rects.back());
      }
      const CameraMovement* cam = CameraMovement::instance.get();
      ASSERT_NE(cam, nullptr);
      const Vec4 mm = cam->MinimapRect(static_cast<int>(screen.pixels.x), static_cast<int>(screen.pixels.y));
      const Rect minimap{{mm.x * screen.pixels.x, mm.y * screen.pixels.y}, {mm.z * screen.pixels.x, mm.w * screen.pixels.y}};
      EXPECT_TRUE(Inside(minimap, safe)) << "minimap " << Describe(minimap);
      rects.push_back(minimap);
      for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
          EXPECT_FALSE(Overlap(rects[i], rects[j]))
              << (i < panels.size() ? panels[i] : "tabs/minimap") << " " << Describe(rects[i]) << " and "
              << (j < panels.size() ? panels[j] : "tabs/minimap") << " " << Describe(rects[j]);
        }

      // Thumb reach: the task buttons lie in the lower half of the safe area.
      const Rect grid = ScreenRectOf(scene, "HUD/Task Panel");
      EXPECT_LE(grid.max().y, safe.min.y + safe.size.y * 0.5f + 0.5f) << Describe(grid);

      // The selection panel rests on the buttons shown under it, or on the safe area's bottom:
      // a gap of a margin and a panel's padding and spacing at most, never room kept for rows
      // that are empty (it would float over the map).
      const Rect selection = ScreenRectOf(scene, "HUD/Single Selection");
      float support = safe.min.y;
      for (const Button* b : scene.FindObjectsOfType<Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
        if (r.max().y <= selection.min.y + 0.5f) support = std::max(support, r.max().y);
      }
      const float unit = dpi / 160;  // pixels of one canvas unit
      EXPECT_LE(selection.min.y - support, (8 + 6 + 6) * unit + 0.5f)
          << Describe(selection) << " over " << support;
    }
  }
}

TEST_F(ShippedHudLayoutTest, TurningThePhoneMovesThePanelsAndTurningItBackRestoresThem) {
  MatchRunner runner(*content);
  Play(runner, kScreens[0], "Player Capital");
  const Scene& scene = *runner.scene();
  const Rect portrait = ScreenRectOf(scene, "HUD/Single Selection");
  PlayerFrame turned;
  turned.screenSize = {2400, 1080};
  turned.dpi = 420;
  turned.safeInsets = {120, 0, 0, 60};
  runner.Feed(turned);
  runner.Frame();
  const Rect landscape = ScreenRectOf(scene, "HUD/Single Selection");
  EXPECT_NE(portrait, landscape);
  EXPECT_NEAR(landscape.min.y, 60 + 8 * 420 / 160.f, 1);  // on the home bar's inset, a margin up
  PlayerFrame back;
  back.screenSize = kScreens[0].pixels;
  back.safeInsets = kScreens[0].insets;
  runner.Feed(back);
  runner.Frame();
  EXPECT_EQ(ScreenRectOf(scene, "HUD/Single Selection"), portrait);
}

TEST_F(ShippedHudLayoutTest, AWorkersBuildingsGoInTabsOnASmallPhoneAndAllShowOnATablet) {
  struct Case {
    const ScreenCase& screen;
    bool tabs;
  };
  for (const Case& c : {Case{kScreens[4], true}, Case{kScreens[6], false}}) {
    SCOPED_TRACE(c.screen.name);
    MatchRunner runner(*content);
    Play(runner, c.screen, "Player Worker 1");
    UIManager& ui = *UIManager::instance;
    const std::size_t all = ui.TaskPanelContents().size();
    ASSERT_GE(all, 9u);  // move, collect, build and the buildings
    EXPECT_EQ(!ui.taskTabs.empty(), c.tabs);
    EXPECT_EQ(runner.scene()->Find("HUD/Task Panel/Task Tabs")->activeSelf(), c.tabs);
    if (!c.tabs) {
      EXPECT_EQ(ui.shownTasks.size(), all);
      continue;
    }
    // Every button is in exactly one tab; the Build tab holds the buildings.
    std::size_t total = 0;
    for (std::size_t i = 0; i < ui.taskTabs.size(); ++i) {
      ui.SelectTaskTab(static_cast<int>(i));
      total += ui.shownTasks.size();
      EXPECT_EQ(ui.activeTab, ui.taskTabs[i]);
    }
    EXPECT_EQ(total, all);
    EXPECT_EQ(ui.taskTabs.front().label, "Orders");
    EXPECT_EQ(ui.taskTabs[1].label.rfind("Build", 0), 0u) << ui.taskTabs[1].label;
  }
}

// --- The arrangement as a function of sizes ---------------------------------------------------

HudArrangeInput Phone(Vec2 size) {
  HudArrangeInput in;
  in.safe = {{0, 0}, size};
  in.target = 57;
  return in;
}

TEST(HudArrangement, TheGridHoldsTheRowsThatFitUnderTheMessageLineAndWithinThumbReach) {
  // Landscape 800 × 360, no minimap. The band: pause 60 tall at 8 from the top, the peace panel
  // 40 under it, the message line beside the peace panel; the bottom part ends 8 under them, at
  // 232. Thumb reach (half of 360) is lower: 180 - 8 of margin hold two rows of 60 with a 6 gap
  // and 12 of padding (138), not three (204).
  const HudArrangement wide = ArrangeHud(Phone({800, 360}), 1, false, false);
  EXPECT_FALSE(wide.portrait);
  EXPECT_EQ(wide.maxRows, 2);
  // The selection panel keeps its 330; the grid gets 800 - 8 - 330 - 16 = 446 wide: 6 columns of
  // 60 (12 + 6 × 60 + 5 × 6 = 402), and 7 would need 468.
  EXPECT_EQ(wide.columns, 6);
  EXPECT_EQ(wide.message.min.x, wide.peace.max().x + 8);
  // A tab row (60 + 6) leaves the same two rows: thumb reach still binds.
  EXPECT_EQ(ArrangeHud(Phone({800, 360}), 1, true, false).maxRows, 2);

  // Portrait 360 × 800: five columns (12 + 5 × 60 + 4 × 6 = 336 of 344).
  const HudArrangement tall = ArrangeHud(Phone({360, 800}), 1, false, false);
  EXPECT_TRUE(tall.portrait);
  EXPECT_EQ(tall.columns, 5);
  EXPECT_FALSE(Overlap(tall.message, tall.selection));
  EXPECT_LE(tall.selection.max().y, tall.message.min.y);
  EXPECT_LE(tall.grid.max().y, 400);
}

TEST(HudArrangement, UprightTheStackHoldsOnlyTheRowsShown) {
  // Portrait 360 × 800, margins 8, rows of 60 with 6 between and 6 of padding, the tab row 60,
  // the queue row 76: the selection panel goes a margin over the highest row shown.
  struct Case {
    int rows;
    bool tabs, queue;
    float selectionY;
  };
  const Case cases[] = {
      {0, false, false, 8},                             // nothing under it: the safe bottom's margin
      {1, false, false, 8 + 72 + 8},                    // on one row of buttons
      {1, false, true, 8 + 72 + 6 + 76 + 8},            // the queue row on the buttons
      {2, true, false, 8 + 138 + 66 + 8},               // the tab row on two rows
      {2, true, true, 8 + 138 + 66 + 6 + 76 + 8},       // all of them
  };
  const int maxRows = ArrangeHud(Phone({360, 800}), 1, false, true).maxRows;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows" + (c.tabs ? ", tabs" : "") + (c.queue ? ", queue" : ""));
    const HudArrangement out = ArrangeHud(Phone({360, 800}), c.rows, c.tabs, c.queue);
    EXPECT_FLOAT_EQ(out.selection.min.y, c.selectionY);
    EXPECT_FLOAT_EQ(out.queue.size.y, c.queue ? 76 : 0);
    EXPECT_FALSE(Overlap(out.grid, out.queue));
    EXPECT_FALSE(Overlap(out.queue, out.selection));
    if (c.tabs) {
      EXPECT_FALSE(Overlap(out.tabs, out.queue));
    }
    // The rows that fit keep the queue's room whether or not a task is queued: queuing one never
    // pushes buttons into tabs.
    if (!c.tabs) {
      EXPECT_EQ(out.maxRows, maxRows);
    }
  }
}

TEST(HudArrangement, ButtonsGrowToTheTargetWhateverTheDesign) {
  HudArrangeInput in = Phone({800, 360});
  in.cell = {30, 30};
  in.pause = {20, 20};
  in.target = 70;
  const HudArrangement out = ArrangeHud(in, 1, true, true);
  EXPECT_EQ(out.cell, Vec2(70, 70));
  EXPECT_EQ(out.pause.size, Vec2(70, 70));
  EXPECT_GE(out.tabs.size.y, 70);
}

TEST(HudArrangement, InsetsWiderThanTheScreenLeaveNothingNegative) {
  HudArrangeInput in = Phone({0, 0});
  const HudArrangement out = ArrangeHud(in, 3, true, true);
  EXPECT_GE(out.maxRows, 1);
  EXPECT_GE(out.columns, 1);
  EXPECT_GE(out.selection.size.y, 0);
  EXPECT_GE(out.message.size.x, 0);
}

}  // namespace
}  // namespace rts
