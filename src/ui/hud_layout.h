#pragma once
// Where the HUD's panels go on the screen it is shown on, so that it plays on a phone held
// either way: everything a finger presses at least MinTargetMm across whatever the density,
// nothing under the screen's safe-area insets or the minimap, the task grid low on the screen
// where a thumb reaches, and the message line clear of the selection panel.
//
// Landscape (the safe area wider than tall): pause and read-outs along the top left, the
// message line beside the peace-time panel, the selection panel with the queue row on it bottom
// left, the task grid bottom right under the minimap. Portrait: the read-outs under the pause
// button and the minimap, the message line under them, and at the bottom a stack over the whole
// width: the task grid, its tabs, the queue row, then the selection panel. Only what is shown
// takes room in the stack, so the selection panel rests on whatever is under it (on the bottom
// of the safe area when nothing is) rather than floating over the map. The grid keeps its
// columns and gets the rows that fit under the message line and within thumb reach (counting the
// queue row's room, so queuing a task never moves buttons into tabs); when the buttons need
// more, the HUD shows them in tabs (ui_manager.h).
//
// ArrangeHud is a plain function of sizes so it is tested without widgets; HudLayout applies it
// to the HUD template's panels each frame (the screen turns, the insets change).
#include <vector>

#include "platform/object.h"
#include "platform/ui/rect_transform.h"

namespace rts {

class Canvas;

/// What the arrangement depends on, in canvas units (y up, the canvas's own space).
struct HudArrangeInput {
  Rect safe;               ///< the canvas's safe rectangle
  Rect minimap;            ///< the minimap on the canvas; empty when there is none
  float target = 57;       ///< the smallest side of anything pressed (9 mm in canvas units)
  float margin = 8;        ///< between panels and from the safe edges
  float thumbReach = 0.5f; ///< fraction of the safe height, from the bottom, the grid stays in
  Vec2 pause{60, 60};      ///< the pause button as designed
  Vec2 readout{70, 40};    ///< one read-out of the top bar
  int readouts = 5;
  Vec4 readoutPadding{6, 6, 8, 8};  ///< the top bar's: left, right, top, bottom
  Vec2 peace{220, 40};
  Vec2 message{560, 44};
  Vec2 banner{520, 60};
  Vec2 selection{330, 144};
  Vec2 cell{60, 60};        ///< a task button as designed
  Vec2 spacing{6, 6};
  Vec4 padding{6, 6, 6, 6};  ///< the grid's
  int maxColumns = 6;
  float queue = 76;  ///< the in-progress row's height, kept free for it
  Vec2 tooltip{400, 110};  ///< the tooltip box as designed
  float tabs = 60;   ///< the tab row's height when there are tabs
};

struct HudArrangement {
  bool portrait = false;
  Rect pause, topBar, peace, message, banner, selection, grid, tabs, queue, tooltip;
  Vec2 cell{0, 0};     ///< the grid's cell: the design, grown to the target
  int topBarColumns = 1;
  int columns = 1;     ///< of the task grid
  int maxRows = 1;     ///< grid rows that fit (at least 1)
  /// Rows the grid holds for `buttons` (none for none).
  int RowsFor(int buttons) const { return buttons <= 0 ? 0 : (buttons + columns - 1) / columns; }
};

/// The panels' rectangles for a grid of `rows` rows (0: no buttons), with a tab row above it
/// when `withTabs` and the queue row when `withQueue` (without it the row is empty, 0 tall).
/// `columns` and `maxRows` depend on neither `rows` nor `withQueue`; `maxRows` counts the rows
/// that fit with the tab row in place when `withTabs`.
HudArrangement ArrangeHud(const HudArrangeInput& in, int rows, bool withTabs, bool withQueue);

/// Applies ArrangeHud to the HUD template's panels. Needs the canvas at the root of the tree.
class HudLayout : public Component {
  RTS_COMPONENT(HudLayout)
 public:
  // --- Designer data ---------------------------------------------------------------------------
  Ref<RectTransform> PauseButton;
  Ref<RectTransform> TopBar;  ///< the read-outs: its active children are laid out as a grid
  Ref<RectTransform> PeaceTime;
  Ref<RectTransform> Message;
  std::vector<Ref<RectTransform>> Banners;     ///< target and placement banners
  std::vector<Ref<RectTransform>> Selection;   ///< single and multiple selection panels
  Ref<RectTransform> TaskGrid;    ///< with a Grid LayoutGroup
  Ref<RectTransform> TaskTabs;    ///< the tab row, above the grid
  Ref<RectTransform> QueueRow;  ///< the in-progress row
  Ref<RectTransform> Tooltip;
  float MinTargetMm = 9;   ///< millimetres: the smallest side of a button [> 0]
  float Margin = 8;        ///< canvas units [>= 0]
  float ThumbReach = 0.5f; ///< fraction of the safe height the task grid keeps under [0.2, 1]
  int MaxColumns = 6;      ///< [>= 1]

  // --- Run-time state --------------------------------------------------------------------------
  HudArrangement current;  ///< as last applied

  /// The input for the screen as it is now (canvas, insets, minimap, density).
  HudArrangeInput Input() const;
  /// The grid's columns and the rows that fit, with or without a tab row, for this screen.
  HudArrangement Measure(bool withTabs) const;
  /// Places every panel for a grid of `rows` rows (tabs shown or not, a queue or not).
  void Apply(int rows, bool withTabs, bool withQueue);
  /// MinTargetMm in canvas units on this screen.
  float TargetUnits() const;

  void VisitFields(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  const Canvas* RootCanvas() const;
  /// The panels' sizes as the template made them, taken before the first arrangement changes
  /// them (each arrangement starts from the design, so turning the screen back restores it).
  const HudArrangeInput& Design() const;
  mutable bool designTaken_ = false;
  mutable HudArrangeInput design_;
};

}  // namespace rts
