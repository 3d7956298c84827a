/*
 * Copies what the HUD is showing into a plain report: message and tooltip text, the open menu, the
 * labels of buttons, queue entries and tabs, the placement preview and the sound settings. Widgets
 * count only while active in the hierarchy, so text left in a hidden panel is not reported. The
 * lists are appended to and some fields are written only when their object exists, so the caller
 * passes a fresh report.
 */
#include "ui/hud_report.h"

#include <cmath>

#include "entities/building.h"
#include "entities/building_placement.h"
#include "entities/building_placer.h"
#include "platform/object.h"
#include "platform/ui/ui.h"
#include "tasks/task_manager.h"
#include "ui/task_ui.h"
#include "ui/ui_manager.h"

namespace rts {

bool DescribeHud(HudReport& out) {
  const UIManager* hud = UIManager::instance.get();
  if (!hud) return false;
  auto shown = [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); };
  out.message = hud->PlayerMessageShown ? hud->PlayerMessage : "";
  const Text* tip = hud->TooltipMsg.get();
  out.tooltip = shown(hud->TooltipPanel) && tip ? tip->text : "";
  // One menu is reported at most: pause is tested first, then win, then loss.
  out.menu = shown(hud->PauseMenu)     ? "pause"
             : shown(hud->WinningMenu) ? "win"
             : shown(hud->LoosingMenu) ? "loss"
                                       : "";
  for (const UIManager::TaskButtonContent& b : hud->shownTasks) out.taskButtons.push_back(b.label);
  for (const Ref<TaskUI>& ref : hud->InProgressTaskButtons)
    if (const TaskUI* b = ref.get(); b && b->gameObject().activeInHierarchy())
      out.inProgress.push_back(b->Label ? b->Label->text : "");
  const TaskManager* tasks = TaskManager::instance.get();
  out.targetBanner = tasks && tasks->AwaitingTaskType != TaskTypes::Null;
  if (const BuildingPlacement* placement = BuildingPlacement::instance.get())
    if (const Building* preview = placement->CurrentBuilding.get()) {
      out.placing = true;
      const BuildingPlacer* placer = preview->PlacerComp.get();
      out.canPlace = placer && placer->CanPlace;
    }
  for (const UIManager::TaskTabInfo& t : hud->taskTabs) out.tabs.push_back(t.label);
  // Rounded rather than cut off, so a product just under a whole percent does not lose one.
  out.volume = static_cast<int>(std::lround(UIManager::SessionVolume * 100));
  out.muted = UIManager::SessionMuted;
  return true;
}

}  // namespace rts
