// The match world on a real GL context: the game's widgets answer touches through the scene's
// EventSystem, and the client's drop-down list sets the widget's value in a later game frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "client/client_loop.h"
#include "client/match_world.h"
#include "game/content_check.h"
#include "gl_context.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui/ui.h"

namespace rts::client {
namespace {

constexpr int kWidth = 640, kHeight = 360;

// A 640 x 360 canvas (scale 1 at this window size): a button at the bottom centre, a drop-down
// at the top right, a number field at the top left, and a box in the world.
constexpr const char* kScene = R"({"kind": "scene", "objects": [
  {"name": "Crate", "components": [{"type": "MeshRenderer", "shape": "Box", "size": [4, 4, 4],
                                    "materials": [{"color": [0.9, 0.2, 0.1, 1]}]}]},
  {"name": "HUD", "components": [{"type": "RectTransform"},
                                 {"type": "Canvas", "referenceResolution": [640, 360]},
                                 {"type": "EventSystem"}],
   "children": [
     {"name": "Train", "position": [0, 30, 0],
      "components": [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
                      "sizeDelta": [120, 40]}, {"type": "Image"}, {"type": "Button"}]},
     {"name": "Speed", "position": [-80, -30, 0],
      "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
                      "sizeDelta": [140, 40]}, {"type": "Image"},
                     {"type": "Dropdown", "options": [{"text": "Normal"}, {"text": "Fast"}]}]},
     {"name": "Population", "position": [80, -30, 0],
      "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                      "sizeDelta": [140, 40]}, {"type": "Image"},
                     {"type": "InputField", "contentType": "IntegerNumber"}]}]}]})";

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  SDL_PushEvent(&e);
}

void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = key;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void PushFinger(Uint32 type, Vec2 at) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 3;
  e.tfinger.x = at.x / kWidth;
  e.tfinger.y = at.y / kHeight;
  e.tfinger.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

TEST(MatchWorld, TouchesDriveTheGamesButtonsAndDropDowns) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Content content;
  ASSERT_TRUE(content.LoadTexts({{"ui_test.json", kScene}}, GameTypes()))
      << content.errors().front();
  MatchWorld world(content);
  MatchOptions match;
  match.map = "ui_test";
  ASSERT_TRUE(world.Start(match));
  int clicks = 0;
  std::vector<int> chosen;
  world.scene()->Find("HUD/Train")->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  auto& speed = *world.scene()->Find("HUD/Speed")->GetComponent<Dropdown>();
  speed.onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
  auto& population = *world.scene()->Find("HUD/Population")->GetComponent<InputField>();
  std::vector<std::string> edits;
  population.onEndEdit.AddListener([&](const std::string& t) { edits.push_back(t); });

  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  options.frames = 40;
  Vec2 option{0, 0};
  options.script = [&](long frame, InputMapper&, Vec2) {
    // The button's centre is 30 px up from the bottom; the drop-down's 30 px down at the right.
    if (frame == 2) PushFinger(SDL_FINGERDOWN, {320, kHeight - 30});
    if (frame == 4) PushFinger(SDL_FINGERUP, {320, kHeight - 30});
    if (frame == 6) PushFinger(SDL_FINGERDOWN, {kWidth - 80, 30});
    if (frame == 8) PushFinger(SDL_FINGERUP, {kWidth - 80, 30});
    if (frame == 12) {
      // The list is the client's own window: tap its second line.
      ImGuiWindow* list = ImGui::FindWindowByName("##rts_dropdown");
      ASSERT_NE(list, nullptr);
      const ImGuiStyle& style = ImGui::GetStyle();
      const float line = ImGui::GetFontSize() + style.ItemSpacing.y;
      option = {list->Pos.x + list->Size.x / 2, list->Pos.y + style.WindowPadding.y + line * 1.5f};
      PushFinger(SDL_FINGERDOWN, option);
    }
    if (frame == 14) PushFinger(SDL_FINGERUP, option);
    // The number field: tap it, type "12x5" (the field keeps digits only), press Enter.
    if (frame == 18) PushFinger(SDL_FINGERDOWN, {80, 30});
    if (frame == 20) PushFinger(SDL_FINGERUP, {80, 30});
    if (frame == 24) PushText("12x5");
    if (frame == 26) PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
    if (frame == 28) PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN);
  };
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  world.UseDisplay(loop.renderer(), loop.ui().textFont(), "content");
  EXPECT_EQ(loop.Run(world), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(speed.value(), 1);
  EXPECT_EQ(edits, std::vector<std::string>{"125"});
  EXPECT_EQ(population.text(), "125");
  unsetenv("SDL_VIDEODRIVER");
}

// The scene's own cameras: the main one fills the window (and leaves out layers not in its
// mask), a minimap camera with a higher depth draws over the top-right quarter.
constexpr const char* kCameraScene = R"({"kind": "scene", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 20, -20], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 50, "cullingMask": 4294967263}]},
  {"name": "Minimap Camera", "position": [0, 50, 0], "rotation": [90, 0, 0],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 30, "depth": 1,
                   "rect": [0.5, 0.5, 0.5, 0.5], "backgroundColor": [1, 0, 1, 1]}]},
  {"name": "Red", "components": [{"type": "MeshRenderer", "shape": "Box", "size": [6, 6, 6],
                                  "materials": [{"color": [0.9, 0.1, 0.1, 1]}]}]},
  {"name": "Icon", "layer": 5, "position": [0, 8, 0],
   "components": [{"type": "MeshRenderer", "shape": "Box", "size": [40, 1, 40],
                   "materials": [{"color": [0.1, 0.9, 0.1, 1]}]}]}]})";

TEST(MatchWorld, DrawsEachSceneCameraIntoItsRectangleWithItsMask) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Content content;
  ASSERT_TRUE(content.LoadTexts({{"cameras.json", kCameraScene}}, GameTypes()))
      << content.errors().front();
  MatchWorld world(content);
  MatchOptions match;
  match.map = "cameras";
  ASSERT_TRUE(world.Start(match));
  const auto png = testing::TempPath("rts_client_cameras");
  LoopOptions options = testing::TestWindow(kWidth, kHeight);
  options.frames = 2;
  options.screenshot = png.string();
  ClientLoop loop;
  RTS_OPEN_GL_OR_SKIP(loop, options);
  world.UseDisplay(loop.renderer(), loop.ui().textFont(), "content");
  ASSERT_EQ(loop.Run(world), 0);
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  auto pixel = [&](int x, int y) { return data + (static_cast<std::size_t>(y) * w + x) * 3; };
  // Main view: the red box in the middle (just under the minimap), and no green anywhere
  // outside the minimap (layer 5 is masked out of the main camera).
  const unsigned char* box = pixel(w / 2 - 20, h / 2 + 20);
  EXPECT_GT(box[0], 90);
  EXPECT_LT(box[1], 40);
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7) {
      if (x >= w / 2 && y < h / 2) continue;  // the minimap
      const unsigned char* p = pixel(x, y);
      EXPECT_FALSE(p[1] > 150 && p[0] < 100 && p[2] < 100) << x << ", " << y;
    }
  // Minimap, top right: its magenta background at the corner, the green icon over the middle.
  const unsigned char* corner = pixel(w - 3, 3);
  EXPECT_GT(corner[0], 200);
  EXPECT_LT(corner[1], 60);
  EXPECT_GT(corner[2], 200);
  const unsigned char* icon = pixel(w * 3 / 4, h / 4);
  EXPECT_GT(icon[1], 150);
  EXPECT_LT(icon[0], 100);
  stbi_image_free(data);
  std::filesystem::remove(png);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace rts::client
