#include "client/touch_controls.h"

#include <SDL_keycode.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>

namespace rts::client {
namespace {

constexpr float kWidthInButtons = 2.6f;  // wide enough for "Deselect" at the button font
constexpr float kGapInButtons = 0.18f;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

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

std::vector<Rect> TouchControls::Layout(Vec2 viewport, float b) const {
  const float gap = b * kGapInButtons;
  const float width = b * kWidthInButtons;
  const float total = static_cast<float>(buttons_.size()) * (b + gap) - gap;
  // Vertically centred at the left edge; the minimap holds the top-right corner.
  float y = std::max(gap, (viewport.y - total) / 2);
  std::vector<Rect> out;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    out.push_back(Rect{{gap, y}, {width, b}});
    y += b + gap;
  }
  return out;
}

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
  const float b = buttonPoints * ppp.y;
  const std::vector<Rect> rects = Layout(viewport, b);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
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
    const bool lit = button.kind == Button::Toggle && additive_;
    if (lit) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    ImGui::Button(button.label.c_str(), {r.size.x / ppp.x, r.size.y / ppp.y});
    if (lit) ImGui::PopStyleColor();
    if (ImGui::IsItemActivated()) {
      pressed_ = static_cast<int>(i);
      pressStart_ = now;
    }
    if (ImGui::IsItemDeactivated() && pressed_ == static_cast<int>(i)) {
      pressed_ = -1;
      const bool released = ImGui::IsItemHovered();  // a finger slid off presses nothing
      if (released) {
        switch (button.kind) {
          case Button::Toggle:
            additive_ = !additive_;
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
  ImGui::PopStyleVar(2);
}

}  // namespace rts::client
