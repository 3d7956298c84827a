/*
 * Walks the scene's canvases, turns each image or text rectangle into four screen points and adds
 * it to ImGui's background draw list. Text is first shrunk by FitTextSize and then split by
 * LayoutText, both measuring it with its tags stripped. TrackPointer picks the widget whose popup
 * is open, and Draw ends by showing that popup through DrawPopup. Popup choices never touch the
 * widget here: they collect in a queue that TakeActions empties. Draw needs an ImGui frame in
 * progress.
 */
#include "client/widget_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/scene.h"

namespace rts::client {
namespace {

ImU32 ToImColor(Color c) {
  return ImGui::ColorConvertFloat4ToU32({std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f),
                                         std::clamp(c.b, 0.f, 1.f), std::clamp(c.a, 0.f, 1.f)});
}

// Only these four exact lower-case tags go, paired or not; other markup stays as text, so
// "<b>Hi</b> <u>" becomes "Hi <u>".
std::string StripTags(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool tag = false;
    for (const char* t : {"<b>", "</b>", "<i>", "</i>"}) {
      const std::size_t n = std::char_traits<char>::length(t);
      // compare stops at the end of the string, so a cut-off "<b" at the end is no match and is
      // kept.
      if (text.compare(i, n, t) == 0) {
        i += n;
        tag = true;
        break;
      }
    }
    if (!tag) out += text[i++];
  }
  return out;
}

/// A rectangle of the canvas's space as four points on the screen (ImGui points): in the
/// order bottom-left, top-left, top-right, bottom-right. False when part of it is behind the eye.
bool CanvasQuad(const Canvas& canvas, const Rect& r, const ScreenProjection& camera,
                const UiFrame& frame, ImVec2 (&out)[4]) {
  const Vec2 corners[4] = {r.min, {r.min.x, r.max().y}, r.max(), {r.max().x, r.min.y}};
  for (int i = 0; i < 4; ++i) {
    Vec2 points;
    if (canvas.isScreenSpace()) {
      points = frame.ToPoints(canvas.CanvasToScreen(corners[i]));
    } else {
      const Vec3 world{canvas.CanvasToWorld() * Vec4{corners[i], 0, 1}};
      // Dividing by a w of zero or less would give a meaningless or mirrored point. Nothing is
      // clipped, so one such corner drops the whole graphic.
      if ((camera.viewProjection * Vec4{world, 1}).w <= 0) return false;  // behind the eye
      points = frame.ToPoints(camera.WorldToScreen(world));
    }
    out[i] = {points.x, points.y};
  }
  return true;
}

void DrawText(ImDrawList& list, ImFont& font, const Text& text, const ImVec2 (&quad)[4]) {
  // The box on screen: an upright rectangle (world canvases face the camera closely enough).
  const float left = std::min({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
  const float right = std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
  const float top = std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
  const float bottom = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
  const RectTransform* rt = text.rectTransform();
  // A rectangle 40 units high that covers 80 points gives a scale of 2, so a font size of 14 is
  // drawn at 28. With no height to measure, the scale stays 1.
  const float unitsHigh = rt ? rt->rect().height() : 0;
  // Canvas units to points, from how tall the rectangle came out.
  const float scale = unitsHigh > 0 ? (bottom - top) / unitsHigh : 1;
  const float size = FitTextSize(font, static_cast<float>(text.fontSize) * scale, text.text, right - left);
  if (size < 1 || text.text.empty()) return;
  const std::vector<std::string> lines = LayoutText(font, size, text.text, right - left);
  const float lineHeight = size;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const int a = static_cast<int>(text.alignment);
  // The alignment is read as row * 3 + column, so 5 means row 1, column 2: middle right.
  // Reordering the enum would break this.
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  // A block taller than its box is not cut: it spills downwards from an upper row, both ways from
  // the middle and upwards from a lower one.
  float y = row == 0 ? top : row == 1 ? (top + bottom - blockHeight) / 2 : bottom - blockHeight;
  const ImU32 colour = ToImColor(text.color);
  for (const std::string& line : lines) {
    const float width = font.CalcTextSizeA(size, FLT_MAX, 0, line.c_str()).x;
    const float x = column == 0 ? left : column == 1 ? (left + right - width) / 2 : right - width;
    // Only the drawn position is rounded; y keeps its fraction, so rounding errors do not add up
    // over many lines.
    list.AddText(&font, size, {std::round(x), std::round(y)}, colour, line.c_str());
    y += lineHeight;
  }
}

}  // namespace

ScreenProjection ProjectionOf(const FrameView& view) {
  ScreenProjection p;
  p.viewProjection = view.projection * view.view;
  p.viewportMin = {view.viewport.x, view.viewport.y};
  p.viewportSize = {view.viewport.z, view.viewport.w};
  return p;
}

ScreenProjection ProjectionOf(const ViewCamera& camera, Vec2 viewport) {
  ScreenProjection p;
  // A viewport without height gets an aspect of 1 instead of a division by zero.
  p.viewProjection =
      camera.Projection(viewport.y > 0 ? viewport.x / viewport.y : 1) * camera.View();
  p.viewportMin = {0, 0};
  p.viewportSize = viewport;
  return p;
}

// Empty lines count: "a\n\nb" gives three lines, "a\n" gives two and an empty text gives one.
std::vector<std::string> LayoutText(const ImFont& font, float size, const std::string& text,
                                    float width) {
  std::vector<std::string> lines;
  const std::string plain = StripTags(text);
  // ImGui's wrap function takes a factor on the font's own size, not a size in points.
  const float scale = size / font.FontSize;
  std::size_t start = 0;
  while (start <= plain.size()) {
    std::size_t end = plain.find('\n', start);
    if (end == std::string::npos) end = plain.size();
    const char* p = plain.c_str() + start;
    const char* stop = plain.c_str() + end;
    if (p == stop) lines.emplace_back();
    while (p < stop) {
      // A width of 0 or less turns wrapping off, leaving only the explicit breaks.
      const char* wrap = width > 0 ? font.CalcWordWrapPositionA(scale, p, stop, width) : stop;
      if (wrap == p) wrap = p + 1;  // a word wider than the box: one character at least
      std::string line(p, wrap);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      // Spaces at a wrap are swallowed so the next line starts flush; those at the start of an
      // explicit line are kept.
      p = wrap;
      while (p < stop && *p == ' ') ++p;
    }
    // Steps over the line break. After the last line this is size + 1, which ends the loop.
    start = end + 1;
  }
  return lines;
}

// With a box 80 wide and a size of 20, a widest word of 100 gives 80 / 100 * 0.99 = 0.792, so
// 15.84. A word of 200 would need 0.396, is held at 0.55 and gets 11.
float FitTextSize(const ImFont& font, float size, const std::string& text, float width) {
  // Written as negations so that NaN also returns here.
  if (!(width > 0) || !(size > 0)) return size;
  const std::string plain = StripTags(text);
  float widest = 0;
  std::size_t start = 0;
  while (start < plain.size()) {
    const std::size_t end = std::min(plain.find_first_of(" \n", start), plain.size());
    if (end > start)
      widest = std::max(widest, font.CalcTextSizeA(size, FLT_MAX, 0, plain.c_str() + start, plain.c_str() + end).x);
    start = end + 1;
  }
  if (widest <= width) return size;
  // A hair under the exact ratio: the wrap counts a word that ends right on the edge as over it.
  return size * std::max(width / widest * 0.99f, kSmallestTextScale);
}

void WidgetDrawer::Draw(const Scene& scene, const ScreenProjection& camera, const UiFrame& frame,
                        ImFont* font) {
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  for (Canvas* canvas : RootCanvasesInDrawOrder(scene)) {
    for (Graphic* g : canvas->GraphicsInDrawOrder()) {
      const RectTransform* rt = g->rectTransform();
      if (!rt) continue;
      ImVec2 quad[4];
      if (auto* image = dynamic_cast<Image*>(g)) {
        const Rect own = image->DrawnRect();
        const Rect drawn = rt->LocalToCanvas().Apply(own);
        // A negative size is skipped too, not drawn mirrored.
        if (drawn.size.x <= 0 || drawn.size.y <= 0) continue;
        if (!CanvasQuad(*canvas, drawn, camera, frame, quad)) continue;
        const Sprite* sprite = image->sprite.get();
        // The lookup is optional, and calling an empty std::function would throw. An image id of 0
        // falls through to the plain coloured quad.
        const TextureId texture = sprite && textures ? textures(sprite->texture.get()) : 0;
        if (texture) {
          // A filled bar shows the left part of its image.
          const float full = rt->rect().width();
          // A part 30 wide of a 120 wide widget gives u = 0.25, so the image is cut off rather
          // than squeezed.
          const float u = full > 0 ? own.width() / full : 1;
          // The texture corners follow CanvasQuad's order, with v = 1 at the bottom.
          list.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                            quad[0], quad[1], quad[2], quad[3], {0, 1}, {0, 0}, {u, 0}, {u, 1},
                            ToImColor(image->DrawnColor()));
        } else {
          list.AddQuadFilled(quad[0], quad[1], quad[2], quad[3], ToImColor(image->DrawnColor()));
        }
      } else if (auto* text = dynamic_cast<Text*>(g)) {
        // Without a font, texts are left out but images are still drawn.
        if (!font || !CanvasQuad(*canvas, rt->CanvasRect(), camera, frame, quad)) continue;
        DrawText(list, *font, *text, quad);
      }
    }
  }
  DrawPopup(frame);
}

void WidgetDrawer::TrackPointer(const Scene& scene, const FrameInput& input, const UiFrame& frame,
                                const ScreenProjection* camera) {
  // Losing the pointer in mid-press forgets the press, so a later release opens nothing.
  if (!input.pointerPresent) {
    pressTarget_ = nullptr;
    return;
  }
  const Vec2 screen = frame.PixelToScreen(input.pointer);
  auto hitSelectable = [&]() -> Selectable* {
    // Any other widget, or none, counts as no hit, since dynamic_cast of null is null.
    Selectable* s = RaycastUI(scene, screen, camera).selectable;
    return (dynamic_cast<Dropdown*>(s) || dynamic_cast<InputField*>(s)) ? s : nullptr;
  };
  // The press is handled before the release, so a tap whose down and up arrive in one call still
  // opens the popup.
  if (input.primary.down) pressTarget_ = Ref<Selectable>(hitSelectable());
  if (input.primary.up) {
    Selectable* pressed = pressTarget_.get();
    pressTarget_ = nullptr;
    // Interactability is checked at the release, so a widget disabled during the press stays shut.
    if (pressed && pressed == hitSelectable() && pressed->IsInteractable()) {
      popup_ = Ref<Selectable>(pressed);
      popupFresh_ = true;
      if (auto* field = dynamic_cast<InputField*>(pressed)) editText_ = field->text();
    }
  }
}

// Swapping leaves the queue empty, so each action is handed out once, in the order it was made.
std::vector<UiAction> WidgetDrawer::TakeActions() {
  std::vector<UiAction> out;
  out.swap(actions_);
  return out;
}

void WidgetDrawer::DrawPopup(const UiFrame& frame) {
  Selectable* s = popup_.get();
  // A popup whose widget is gone or disabled closes without an action, and text typed so far is
  // dropped.
  if (!s || !s->isActiveAndEnabled()) {
    popup_ = nullptr;
    return;
  }
  const RectTransform* rt = s->GetComponent<RectTransform>();
  const Rect screen = rt ? rt->ScreenRect() : Rect{};
  // Top-left and size of the widget in points.
  const Vec2 topLeft = frame.ToPoints({screen.min.x, screen.max().y});
  const Vec2 size = screen.size / frame.pixelsPerPoint;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove;
  bool close = false;
  if (auto* dropdown = dynamic_cast<Dropdown*>(s)) {
    ImGui::SetNextWindowPos({topLeft.x, topLeft.y + size.y});
    ImGui::SetNextWindowSizeConstraints({std::max(size.x, 1.f), 0}, {FLT_MAX, FLT_MAX});
    ImGui::Begin("##rts_dropdown", nullptr, flags);
    for (int i = 0; i < static_cast<int>(dropdown->options.size()); ++i) {
      // The index serves as the ID, which keeps options with the same label apart.
      ImGui::PushID(i);
      if (ImGui::Selectable(dropdown->options[static_cast<std::size_t>(i)].text.c_str(),
                            i == dropdown->value())) {
        // Picking the option that is already selected queues an action as well.
        actions_.push_back({UiAction::Select, popup_, i, {}});
        close = true;
      }
      ImGui::PopID();
    }
    // The opening frame is exempt, so a click reported in it cannot shut the list at once.
    if (!popupFresh_ && ImGui::IsMouseClicked(0) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
      close = true;
    ImGui::End();
  } else if (auto* field = dynamic_cast<InputField*>(s)) {
    ImGui::SetNextWindowPos({topLeft.x, topLeft.y});
    ImGui::Begin("##rts_input", nullptr, flags);
    // Focus is asked for once; asking every frame would keep pulling it back to the box.
    if (popupFresh_) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(std::max(size.x, 120.f));
    // The whole text is selected when the box opens: what is typed replaces it, as renaming
    // on a phone expects.
    ImGuiInputTextFlags textFlags =
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll;
    // The filter works on single characters, so text such as "1-2.3" can still be submitted.
    if (field->contentType != InputContentType::Standard)
      textFlags |= ImGuiInputTextFlags_CharsDecimal;
    const bool entered = ImGui::InputText("##text", &editText_, textFlags);
    const bool clickedAway =
        !popupFresh_ && ImGui::IsMouseClicked(0) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (entered || clickedAway) {
      // Like a finished edit on any toolkit: leaving the box keeps what was typed.
      actions_.push_back({UiAction::Submit, popup_, 0, editText_});
      close = true;
    } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
      // Escape is the way out that queues nothing, so the field keeps its old text.
      close = true;
    }
    ImGui::End();
  }
  popupFresh_ = false;
  // Queued actions hold their own Ref to the widget, so clearing this one does not affect them.
  if (close) popup_ = nullptr;
}

}  // namespace rts::client
