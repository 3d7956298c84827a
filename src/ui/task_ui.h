#pragma once
// One button of the task panel, of its in-progress row, or an icon of the multiple-selection
// panel: what it launches (a task type with its index and launcher) and the small bar an icon
// shows a unit's health in. A click asks the task manager; the tooltip comes from the HUD.
#include <string>

#include "platform/asset.h"
#include "platform/object.h"
#include "platform/render.h"
#include "tasks/task_launcher.h"

namespace rts {

class Button;
class Image;
class RectTransform;
class Text;

class TaskUI : public Component {
  RTS_COMPONENT(TaskUI)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  Ref<RectTransform> EmptyBar;  ///< background of the small bar (selection icons)
  Ref<RectTransform> FullBar;   ///< its fill
  Ref<Image> Icon;    ///< shows the task's sprite; defaults to the Image on this object
  Ref<Text> Label;    ///< the task's name, for buttons without an icon
  Ref<GameObject> CancelMark;  ///< shown on queued tasks: a tap cancels them

  // --- Run-time state --------------------------------------------------------------------------
  int ID = -1;  ///< task index for the type (the panel's table); -1 when the type needs none
  TaskTypes TaskType = TaskTypes::Null;
  Ref<TaskLauncher> TaskComp;  ///< the launcher of a launcher task; unset for panel tasks
  AssetRef<Sprite> TaskSprite;

  /// The button was clicked: the task manager launches or arms the task.
  void OnTaskClick();
  /// Builds the tooltip and shows it.
  void ShowTaskInfo();
  /// The image that shows the task.
  Image* IconImage() const;

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

/// A tab of the task panel: when the task buttons do not fit the grid, they are shown a group
/// at a time and a tab picks the group (ui_manager.h).
class TaskTab : public Component {
  RTS_COMPONENT(TaskTab)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  Ref<Text> Label;

  // --- Run-time state --------------------------------------------------------------------------
  int Index = 0;  ///< the tab's place in the HUD's list of tabs

  void Awake() override;
  void VisitFields(FieldVisitor& v) override { v("Label", Label); }
  void VisitState(FieldVisitor& v) override { v("Index", Index); }
};

}  // namespace rts
