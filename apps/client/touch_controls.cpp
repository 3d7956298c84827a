/*
 * Lays out a block of square on-screen buttons, draws them with ImGui and turns presses into key
 * input. Arrange picks columns or rows and how many; Layout and Reserved both build on it, and
 * Find and Draw use Layout, so all agree as long as they get the same viewport and button size.
 * Draw carries the pressed button, its start time and the toggle's state from one frame to the
 * next.
 */
#include "client/touch_controls.h"

#include <SDL_keycode.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>

namespace rts::client {
namespace {

constexpr float kGapInButtons = 0.18f;

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The order here is the order on screen and the order Find searches. Labels must differ, since
// Draw also builds its window names from them.
TouchControls::TouchControls() {
  buttons_ = {{"Add", Button::Toggle, SDLK_LSHIFT},
              {"Deselect", Button::Tap, SDLK_ESCAPE},
              {"Idle", Button::Tap, SDLK_i},
              {"Follow", Button::Tap, SDLK_SPACE},
              {"1", Button::Group, SDLK_1},
              {"2", Button::Group, SDLK_2},
              {"3", Button::Group, SDLK_3},
              {"4", Button::Group, SDLK_4}};
}

TouchControls::Grid TouchControls::Arrange(Vec2 viewport, float b) const {
  const float gap = b * kGapInButtons;
  const int n = static_cast<int>(buttons_.size());
  const float w = viewport.x - insets_.x - insets_.y;
  const float h = viewport.y - insets_.z - insets_.w;
  Grid g;
  g.columns = w >= h;
  const float along = (g.columns ? h : w) - 2 * gap;
  // A line of k buttons has only k - 1 gaps, hence the extra gap in the division. With 1020 pixels
  // of safe height and b = 149, the gap is 26.82 and 993.18 / 175.82 gives 5 buttons a line. The
  // minimum of 1 keeps the next line from dividing by zero on a tiny screen.
  const int fit = std::max(1, static_cast<int>((along + gap) / (b + gap)));
  // Rounds up: 8 buttons at 5 a line need 2 lines.
  g.count = (n + fit - 1) / fit;
  g.per = (n + g.count - 1) / g.count;  // balanced: 8 in two columns of 4, not 7 and 1
  return g;
}

std::vector<Rect> TouchControls::Layout(Vec2 viewport, float b) const {
  const float gap = b * kGapInButtons;
  const Grid g = Arrange(viewport, b);
  const float step = b + gap;
  const float blockAlong = static_cast<float>(g.per) * step - gap;
  std::vector<Rect> out;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const int line = static_cast<int>(i) / g.per;  // which column (or row)
    const int at = static_cast<int>(i) % g.per;    // place in it
    if (g.columns) {
      // Vertically centred in the safe height; the minimap holds the top-right corner.
      const float top = insets_.z + std::max(gap, (viewport.y - insets_.z - insets_.w - blockAlong) / 2);
      out.push_back(Rect{{insets_.x + gap + static_cast<float>(line) * step, top + static_cast<float>(at) * step}, {b, b}});
    } else {
      // This is the top edge of the first row, despite the name. The two gaps cancel, and the last
      // row ends one gap above the bottom inset.
      const float bottom = viewport.y - insets_.w - gap - static_cast<float>(g.count) * step + gap;
      out.push_back(Rect{{insets_.x + gap + static_cast<float>(at) * step, bottom + static_cast<float>(line) * step}, {b, b}});
    }
  }
  return out;
}

Vec4 TouchControls::Reserved(Vec2 viewport, float b) const {
  const float gap = b * kGapInButtons;
  const Grid g = Arrange(viewport, b);
  // Covers the block with a gap on both sides, measured from the safe edge, so the inset is not
  // included. Two lines of 149 take 378.46 pixels.
  const float strip = static_cast<float>(g.count) * (b + gap) + gap;
  return g.columns ? Vec4(strip, 0, 0, 0) : Vec4(0, 0, 0, strip);
}

// Matches any part of a label regardless of case, and the first match wins: "d" finds "Add" before
// "Deselect". The centre is in pixels and is left alone when nothing matches.
bool TouchControls::Find(std::string_view text, Vec2 viewport, float b, Vec2& centre) const {
  const std::string wanted = Lower(text);
  const std::vector<Rect> rects = Layout(viewport, b);
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (Lower(buttons_[i].label).find(wanted) != std::string::npos) {
      centre = rects[i].center();
      return true;
    }
  return false;
}

void TouchControls::Draw(InputMapper& input, Vec2 viewport, Vec2 ppp, float buttonPoints,
                         double now, double longPressSeconds) {
  // Layout works in pixels and ImGui in points, so sizes are multiplied by ppp here and divided
  // again below.
  const float b = buttonPoints * ppp.y;
  const std::vector<Rect> rects = Layout(viewport, b);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  // The buttons are squares: the text gets the whole face.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {2, 2});
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const Button& button = buttons_[i];
    const Rect& r = rects[i];
    ImGui::SetNextWindowPos({r.min.x / ppp.x, r.min.y / ppp.y});
    ImGui::SetNextWindowSize({r.size.x / ppp.x, r.size.y / ppp.y});
    const std::string id = "##touch_" + button.label;
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // The toggle flips after its button is drawn, so the new colour shows from the next frame.
    const bool lit = button.kind == Button::Toggle && additive_;
    if (lit) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    // Square buttons: a long label ("Deselect") is drawn smaller to fit.
    // A window keeps its font scale between frames: measure at full size each time.
    ImGui::SetWindowFontScale(1);
    const float textWidth = ImGui::CalcTextSize(button.label.c_str()).x;
    const float room = 0.86f * r.size.x / ppp.x;
    if (textWidth > room) ImGui::SetWindowFontScale(room / textWidth);
    ImGui::Button(button.label.c_str(), {r.size.x / ppp.x, r.size.y / ppp.y});
    if (lit) ImGui::PopStyleColor();
    if (ImGui::IsItemActivated()) {
      pressed_ = static_cast<int>(i);
      pressStart_ = now;
    }
    if (ImGui::IsItemDeactivated() && pressed_ == static_cast<int>(i)) {
      // Cleared even when the finger slid off, so an abandoned press leaves nothing behind.
      pressed_ = -1;
      const bool released = ImGui::IsItemHovered();  // a finger slid off presses nothing
      if (released) {
        switch (button.kind) {
          case Button::Toggle:
            additive_ = !additive_;
            // Unlike a tap, this sends the key's new state, down on one press and up on the next.
            input.Key(button.key, additive_);
            break;
          case Button::Tap:
            input.KeyTap(button.key);
            break;
          case Button::Group:
            // A tap recalls: with the selection cleared first, the number key recalls the group.
            if (now - pressStart_ < longPressSeconds) input.KeyTap(SDLK_ESCAPE);
            input.KeyTap(button.key);
            break;
        }
      }
    }
    ImGui::End();
  }
  ImGui::PopStyleVar(3);
}

}  // namespace rts::client
