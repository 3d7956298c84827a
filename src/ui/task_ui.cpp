/*
 * Passes pointer events on the HUD's buttons on to the code that acts on them. In Awake each
 * component hooks the Button on its own object; clicks on a task end at the task manager, while
 * hovering and tab presses go to the HUD. Both are looked up anew at each event and may be absent.
 */
#include "ui/task_ui.h"

#include "platform/ui/ui.h"
#include "tasks/task_manager.h"
#include "ui/ui_manager.h"

namespace rts {

void TaskUI::Awake() {
  // Copies made for the pools run this too: each button listens on its own Button.
  if (auto* button = GetComponent<Button>()) {
    button->onClick.AddListener([this] { OnTaskClick(); });
    button->onPointerEnter.AddListener([this] {
      if (UIManager* ui = UIManager::instance.get()) ui->TaskButtonEntered(*this);
    });
    button->onPointerExit.AddListener([this] {
      if (UIManager* ui = UIManager::instance.get()) ui->TaskButtonExited(*this);
    });
  }
}

Image* TaskUI::IconImage() const { return Icon ? Icon.get() : GetComponent<Image>(); }

void TaskUI::OnTaskClick() {
  UIManager* ui = UIManager::instance.get();
  // The HUD gets the click first and can keep it by returning false; then nothing is launched and
  // the tooltip stays as it is.
  if (ui && !ui->TakeTaskClick(*this)) return;
  TaskManager* tasks = TaskManager::instance.get();
  if (!tasks || TaskType == TaskTypes::Null) return;
  if (ui) ui->HideTooltip();
  // TaskComp picks the overload: a set launcher is passed along, otherwise the sprite goes with
  // the index and type.
  if (TaskLauncher* launcher = TaskComp.get())
    tasks->AddTask(*launcher, ID, TaskType);
  else
    tasks->AddTask(ID, TaskType, TaskSprite);
}

void TaskUI::ShowTaskInfo() {
  if (UIManager* ui = UIManager::instance.get()) ui->ShowTooltip(ui->TaskInfo(*this));
}

void TaskUI::VisitFields(FieldVisitor& v) {
  v("EmptyBar", EmptyBar);
  v("FullBar", FullBar);
  v("Icon", Icon);
  v("Label", Label);
  v("CancelMark", CancelMark);
}

void TaskUI::VisitState(FieldVisitor& v) {
  v("ID", ID);
  v("TaskType", TaskType);
  v("TaskComp", TaskComp);
  v("TaskSprite", TaskSprite);
}

void TaskTab::Awake() {
  if (auto* button = GetComponent<Button>())
    button->onClick.AddListener([this] {
      if (UIManager* ui = UIManager::instance.get()) ui->SelectTaskTab(Index);
    });
}

}  // namespace rts
