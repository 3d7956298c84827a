#include "ui/hud_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "camera/camera_movement.h"
#include "platform/camera.h"
#include "platform/ui/ui.h"

namespace rts {
namespace {

bool OverlapsX(const Rect& a, const Rect& b) {
  return a.size.x > 0 && b.size.x > 0 && a.min.x < b.max().x && b.min.x < a.max().x;
}

/// Cells of `cell` with `spacing` between them that fit in `length` after `pad`.
int CellsThatFit(float length, float pad, float cell, float spacing) {
  if (!(cell + spacing > 0)) return 1;
  return static_cast<int>(std::floor((length - pad + spacing) / (cell + spacing)));
}

float GridExtent(int cells, float pad, float cell, float spacing) {
  return pad + static_cast<float>(cells) * cell + static_cast<float>(std::max(cells - 1, 0)) * spacing;
}

}  // namespace

HudArrangement ArrangeHud(const HudArrangeInput& in, int rows, bool withTabs, bool withQueue) {
  HudArrangement out;
  const Rect& s = in.safe;
  const float m = in.margin;
  const float t = in.target;
  out.portrait = s.size.y > s.size.x;
  // A safe area narrower than two margins (insets past the screen) still gives sizes of 0 or more.
  const float innerW = std::max(s.size.x - 2 * m, 0.f);

  // The top band: pause at the top-left corner, the read-outs beside it up to the minimap,
  // wrapping into more rows when the width runs out (a phone held upright).
  const Vec2 pause{std::max(in.pause.x, t), std::max(in.pause.y, t)};
  out.pause = {{s.min.x + m, s.max().y - m - pause.y}, pause};
  float right = s.max().x - m;
  if (in.minimap.size.x > 0) right = std::min(right, in.minimap.min.x - m);
  float barX = out.pause.max().x + m;
  float barTop = s.max().y - m;
  const int readouts = std::max(in.readouts, 1);
  const float padX = in.readoutPadding.x + in.readoutPadding.y;
  const float padY = in.readoutPadding.z + in.readoutPadding.w;
  if (CellsThatFit(right - barX, padX, in.readout.x, 0) < readouts) {
    // No room for one row beside the pause button (a phone held upright): the read-outs go
    // under the pause button and the minimap, over the whole width.
    barX = s.min.x + m;
    right = s.max().x - m;
    barTop = out.pause.min.y - m;
    if (in.minimap.size.x > 0) barTop = std::min(barTop, in.minimap.min.y - m);
  }
  out.topBarColumns = std::clamp(CellsThatFit(right - barX, padX, in.readout.x, 0), 1, readouts);
  const int barRows = (readouts + out.topBarColumns - 1) / out.topBarColumns;
  const Vec2 bar{padX + static_cast<float>(out.topBarColumns) * in.readout.x,
                 padY + static_cast<float>(barRows) * in.readout.y};
  out.topBar = {{barX, barTop - bar.y}, bar};
  const float bandBottom = std::min(out.pause.min.y, out.topBar.min.y);
  out.peace = {{s.min.x + m, bandBottom - m - in.peace.y}, {std::min(in.peace.x, innerW), in.peace.y}};

  // The message line: beside the peace-time panel when there is room before the minimap (a
  // phone on its side has little height to spare), else centred under it.
  float beside = s.max().x - m;
  if (in.minimap.size.x > 0 && in.minimap.min.y < out.peace.max().y) beside = std::min(beside, in.minimap.min.x - m);
  beside -= out.peace.max().x + m;
  if (beside >= in.message.x * 0.35f) {
    out.message = {{out.peace.max().x + m, out.peace.max().y - in.message.y}, {std::min(in.message.x, beside), in.message.y}};
  } else {
    const float w = std::min(in.message.x, innerW);
    Rect message{{s.min.x + s.size.x / 2 - w / 2, 0}, {w, in.message.y}};
    float top = out.peace.min.y - m;
    if (OverlapsX(message, in.minimap)) top = std::min(top, in.minimap.min.y - m);
    message.min.y = top - in.message.y;
    out.message = message;
  }
  const float below = std::min(out.message.min.y, out.peace.min.y) - m;  // all of the bottom's

  // The task grid: its cells grown to the target, as many columns as the width gives.
  out.cell = {std::max(in.cell.x, t), std::max(in.cell.y, t)};
  const float gridPadX = in.padding.x + in.padding.y;
  const float gridPadY = in.padding.z + in.padding.w;
  const float tabsH = withTabs ? std::max(in.tabs, t) + in.spacing.y : 0;
  const float queueH = in.queue + in.spacing.y;
  const float bottom = s.min.y + m;
  const float thumbTop = s.min.y + std::clamp(in.thumbReach, 0.f, 1.f) * s.size.y;
  const float selectionW = std::min(in.selection.x, out.portrait ? innerW : s.size.x * 0.45f);
  const float gridWidthAvail =
      out.portrait ? innerW : s.max().x - m - (s.min.x + m + selectionW + m);
  out.columns = std::clamp(CellsThatFit(gridWidthAvail, gridPadX, out.cell.x, in.spacing.x), 1,
                           std::max(in.maxColumns, 1));
  const float gridW = GridExtent(out.columns, gridPadX, out.cell.x, in.spacing.x);
  const float gridX = s.max().x - m - gridW;
  const int shown = std::max(rows, 0);
  const float gridH = shown > 0 ? GridExtent(shown, gridPadY, out.cell.y, in.spacing.y) : 0;
  const float bannerH = std::max(in.banner.y, t);
  if (out.portrait) {
    // One stack over the width: grid, tabs, queue row, then the selection panel, all under the
    // message line; the grid also within thumb reach. The rows that fit keep the queue row's
    // room; the stack itself holds only what is shown.
    const float gridTopLimit = std::min(below - in.selection.y - m - queueH - tabsH, thumbTop);
    out.maxRows = std::max(1, CellsThatFit(gridTopLimit - bottom, gridPadY, out.cell.y, in.spacing.y));
    out.grid = {{gridX, bottom}, {gridW, gridH}};
    const float underQueue = bottom + gridH + (withTabs ? tabsH : 0);
    out.queue = withQueue ? Rect{{gridX, underQueue + in.spacing.y}, {gridW, in.queue}}
                          : Rect{{gridX, underQueue}, {gridW, 0}};
    // Nothing under the panel: it rests a margin over the safe area's bottom, like the grid.
    const float selY = out.queue.max().y > bottom ? out.queue.max().y + m : bottom;
    out.selection = {{s.min.x + m, selY}, {selectionW, std::max(std::min(in.selection.y, below - selY), 0.f)}};
    const float w = std::min(in.banner.x, innerW);
    out.banner = {{s.min.x + s.size.x / 2 - w / 2, std::max(below - bannerH, out.queue.max().y + m)}, {w, bannerH}};
  } else {
    // The grid at the right under the minimap, within thumb reach; the selection panel at the
    // left with the queue row on it.
    float upper = below;
    const Rect span{{gridX, 0}, {gridW, 1}};
    if (OverlapsX(span, in.minimap)) upper = std::min(upper, in.minimap.min.y - m);
    const float gridTopLimit = std::min(upper - tabsH, thumbTop);
    out.maxRows = std::max(1, CellsThatFit(gridTopLimit - bottom, gridPadY, out.cell.y, in.spacing.y));
    out.grid = {{gridX, bottom}, {gridW, gridH}};
    const float selH = std::max(std::min(in.selection.y, below - queueH - bottom), 0.f);
    out.selection = {{s.min.x + m, bottom}, {selectionW, selH}};
    out.queue = {{s.min.x + m, out.selection.max().y + in.spacing.y}, {selectionW, in.queue}};
    // The banners over the left column: they may cover the selection panel for the moment a
    // target is chosen, never the grid.
    const float w = std::min(in.banner.x, gridX - m - (s.min.x + m));
    out.banner = {{s.min.x + m, std::max(below - bannerH, bottom)}, {std::max(w, 0.f), bannerH}};
  }
  out.tabs = withTabs ? Rect{{gridX, out.grid.max().y + in.spacing.y}, {gridW, std::max(in.tabs, t)}} : Rect{};
  // The tooltip shows only while a finger rests on a button, so it may lie over other panels:
  // upright above the grid's stack, on its side beside the grid over the selection panel (above
  // the grid it would cover the read-outs and the minimap).
  if (out.portrait) {
    const float tipW = std::max(gridW, std::min(in.tooltip.x, innerW));
    out.tooltip = {{s.max().x - m - tipW, std::min(out.queue.max().y + in.spacing.y, s.max().y - m - in.tooltip.y)},
                   {tipW, in.tooltip.y}};
  } else {
    const float tipW = std::max(std::min(in.tooltip.x, gridX - m - (s.min.x + m)), 0.f);
    out.tooltip = {{gridX - m - tipW, bottom}, {tipW, in.tooltip.y}};
  }
  return out;
}

// --- The component ---------------------------------------------------------------------------------

const Canvas* HudLayout::RootCanvas() const {
  const RectTransform* r = GetComponent<RectTransform>();
  return r ? r->canvas() : nullptr;
}

float HudLayout::TargetUnits() const {
  const Canvas* canvas = RootCanvas();
  const float k = canvas ? canvas->scaleFactor() : 1;
  const float dpi = Screen::dpi > 0 ? Screen::dpi : 160;
  return MinTargetMm / 25.4f * dpi / (k > 0 ? k : 1);
}

const HudArrangeInput& HudLayout::Design() const {
  if (designTaken_) return design_;
  designTaken_ = true;
  HudArrangeInput& in = design_;
  auto size = [](const Ref<RectTransform>& r, Vec2 fallback) { return r ? r->sizeDelta : fallback; };
  in.pause = size(PauseButton, in.pause);
  in.peace = size(PeaceTime, in.peace);
  in.message = size(Message, in.message);
  if (!Banners.empty()) in.banner = {0, 0};
  for (const Ref<RectTransform>& b : Banners)
    if (b) in.banner = glm::max(in.banner, b->sizeDelta);
  if (!Selection.empty() && Selection.front()) in.selection = Selection.front()->sizeDelta;
  if (const RectTransform* bar = TopBar.get())
    if (const LayoutGroup* g = bar->GetComponent<LayoutGroup>()) {
      in.readout = g->cellSize;
      in.readoutPadding = g->padding;
    }
  if (const RectTransform* grid = TaskGrid.get())
    if (const LayoutGroup* g = grid->GetComponent<LayoutGroup>()) {
      in.cell = g->cellSize;
      in.spacing = g->spacing;
      in.padding = g->padding;
    }
  if (const RectTransform* tabs = TaskTabs.get()) in.tabs = tabs->sizeDelta.y;
  in.queue = QueueRow ? QueueRow->sizeDelta.y : in.queue;
  in.tooltip = size(Tooltip, in.tooltip);
  return design_;
}

HudArrangeInput HudLayout::Input() const {
  HudArrangeInput in = Design();
  const Canvas* canvas = RootCanvas();
  if (!canvas) return in;
  in.safe = canvas->SafeRect();
  in.target = TargetUnits();
  in.margin = Margin;
  in.thumbReach = ThumbReach;
  in.maxColumns = MaxColumns;
  if (const CameraMovement* cam = CameraMovement::instance.get(); cam && cam->MinimapCam) {
    const Vec4 r = cam->MinimapRect(Screen::width, Screen::height);
    const Rect full = canvas->rect();
    in.minimap = {full.min + Vec2(r.x, r.y) * full.size, Vec2(r.z, r.w) * full.size};
  }
  if (const RectTransform* bar = TopBar.get()) {
    in.readouts = 0;
    for (const auto& child : bar->gameObject().children())
      if (child->activeSelf()) ++in.readouts;
  }
  return in;
}

HudArrangement HudLayout::Measure(bool withTabs) const { return ArrangeHud(Input(), 1, withTabs, true); }

void HudLayout::Apply(int rows, bool withTabs, bool withQueue) {
  if (!RootCanvas()) return;
  const HudArrangeInput in = Input();
  current = ArrangeHud(in, rows, withTabs, withQueue);
  // Each panel hangs from its parent's bottom-left corner; parents are placed before children.
  auto place = [](const Ref<RectTransform>& ref, const Rect& r) {
    RectTransform* rt = ref.get();
    if (!rt) return;
    const RectTransform* parent = rt->parentRect();
    const Vec2 origin = parent ? parent->CanvasRect().min : Vec2(0, 0);
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = r.size;
    rt->SetAnchoredPosition(r.min - origin);
  };
  place(PauseButton, current.pause);
  place(TopBar, current.topBar);
  place(PeaceTime, current.peace);
  place(Message, current.message);
  for (const Ref<RectTransform>& b : Banners) place(b, current.banner);
  for (const Ref<RectTransform>& p : Selection) place(p, current.selection);
  place(TaskGrid, current.grid);
  if (RectTransform* grid = TaskGrid.get())
    if (LayoutGroup* g = grid->GetComponent<LayoutGroup>()) g->cellSize = current.cell;
  place(QueueRow, current.queue);
  place(Tooltip, current.tooltip);
  if (RectTransform* tabs = TaskTabs.get(); tabs && withTabs) {
    place(TaskTabs, current.tabs);
    // The tabs share the row's width.
    const LayoutGroup* g = tabs->GetComponent<LayoutGroup>();
    const Vec4 pad = g ? g->padding : Vec4(0);
    const float gap = g ? g->spacing.x : 0;
    std::vector<RectTransform*> shownTabs;
    for (const auto& child : tabs->gameObject().children())
      if (child->activeSelf())
        if (auto* r = child->GetComponent<RectTransform>()) shownTabs.push_back(r);
    if (!shownTabs.empty()) {
      const float n = static_cast<float>(shownTabs.size());
      const float w = (current.tabs.size.x - pad.x - pad.y - gap * (n - 1)) / n;
      for (RectTransform* r : shownTabs) r->sizeDelta = {w, current.tabs.size.y - pad.z - pad.w};
    }
  }
}

void HudLayout::VisitFields(FieldVisitor& v) {
  v("PauseButton", PauseButton);
  v("TopBar", TopBar);
  v("PeaceTime", PeaceTime);
  v("Message", Message);
  v("Banners", Banners);
  v("Selection", Selection);
  v("TaskGrid", TaskGrid);
  v("TaskTabs", TaskTabs);
  v("QueueRow", QueueRow);
  v("Tooltip", Tooltip);
  v("MinTargetMm", MinTargetMm, Above(0));
  v("Margin", Margin, AtLeast(0));
  v("ThumbReach", ThumbReach, Between(0.2f, 1));
  v("MaxColumns", MaxColumns, AtLeast(1));
}

void HudLayout::CheckContent(std::vector<ContentProblem>& out) const {
  if (const RectTransform* grid = TaskGrid.get()) {
    const LayoutGroup* g = grid->GetComponent<LayoutGroup>();
    if (!g || g->kind != LayoutKind::Grid)
      out.push_back({"/TaskGrid", "a panel with a Grid LayoutGroup"});
  }
  if (const RectTransform* bar = TopBar.get(); bar && !bar->GetComponent<LayoutGroup>())
    out.push_back({"/TopBar", "a panel with a LayoutGroup (its read-outs are laid out as a grid)"});
}

}  // namespace rts
