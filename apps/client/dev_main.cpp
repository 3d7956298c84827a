// rts_client_dev: the client on a scene built in code, for looking at the look of things
// without the game's content. Not the game: `rts play` is.
//
//   rts_client_dev [--frames N] [--screenshot FILE.png] [--gles] [--size WxH] [--ui-scale S]
//                  [--one-base]
//       runs RunClient, the code behind `rts play`, on a small map of shapes and widgets (with
//       --one-base, half of it, seen from closer).
//   rts_client_dev --content DIR [--map NAME] [...]
//       runs RunClient on the game's content (what `rts play` does once it is wired up).
//   rts_client_dev --renderer-demo [same options] [--crowd N] [--view X,Z,DISTANCE,PITCH,YAW]
//       drives the renderer directly: terrain, water, N more units to see what many draws cost.
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "client/camera_control.h"
#include "client/client.h"
#include "client/client_loop.h"
#include "client/mesh.h"
#include "game/content_check.h"
#include "platform/log.h"

namespace {

using namespace rts;
using namespace rts::client;

// Samples a smooth height formula on a square grid centred on the origin. With size 97 and cell
// 2.5, half is 96 * 2.5 / 2 = 120, so the ground runs from -120 to 120 on both axes, the same
// square DemoWorld gives to the water.
HeightGrid MakeHills(int size, float cell) {
  HeightGrid g;
  g.columns = g.rows = size;
  g.cellSize = {cell, cell};
  const float half = static_cast<float>(size - 1) * cell / 2;
  g.origin = {-half, -half};
  g.heights.resize(static_cast<std::size_t>(size) * size);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const float x = g.origin.x + c * cell, z = g.origin.y + r * cell;
      float h = 2.6f + 1.4f * std::sin(x * 0.045f) * std::cos(z * 0.038f) +
                0.5f * std::sin(x * 0.13f + z * 0.09f);
      // A lake in one corner and a ridge along the far edge.
      const float lake = std::hypot(x + 55, z - 60);
      // A bell-shaped hollow 26 wide in sigma: at its centre it takes 4.5 off ground that is
      // between 0.7 and 4.5 high there, which brings it to the water level of 0 or below.
      h -= 4.5f * std::exp(-lake * lake / (2 * 26.f * 26.f));
      // The max keeps the ridge out of z < 70. From there it rises in a straight line: at z = 120
      // it adds 16 * 50 / 55, about 14.5, times a ripple between 0.6 and 1.
      h += 16 * std::max(0.f, (z - 70) / 55) * (0.8f + 0.2f * std::sin(x * 0.1f));
      // Flat ground where the bases stand.
      for (Vec2 base : {Vec2{-45, -35}, Vec2{45, 25}}) {
        const float d = glm::length(Vec2{x, z} - base);
        // The weight is 1 at the base's centre and falls off smoothly: about 0.86 at 10 units,
        // 0.61 at 18 and 0.14 at 36. The blend comes after the hills, lake and ridge so that it
        // flattens their sum.
        const float flat = std::exp(-d * d / (2 * 18.f * 18.f));
        // 2.2 is also the height at which Draw lays the territory discs; change both together, or
        // the discs sink into the ground or float over it.
        h = glm::mix(h, 2.2f, flat);
      }
      // Row by row, with z growing by row and x by column.
      g.heights[static_cast<std::size_t>(r) * size + c] = h;
    }
  return g;
}

// One shape of the scene. The position is the shape's centre and the scale its full size, so a
// thing stands on the ground when its centre is half its height above it.
struct Thing {
  Shape shape;
  Vec3 position;
  Vec3 scale;
  Color color;
  float health = -1;  ///< < 0: no bar
  bool selected = false;
};

class DemoWorld : public World {
 public:
  OrbitController& camera() { return camera_; }

  // The renderer must already be started, since the terrain and water are handed to it here. The
  // grid comes first: AddBase and the crowd read their ground heights from it.
  DemoWorld(Renderer& renderer, int crowd) {
    grid_ = MakeHills(97, 2.5f);
    TerrainStyle style;
    renderer.SetTerrain(grid_, style);
    renderer.SetWater({-120, -120}, {120, 120}, 0, Color{0.20f, 0.45f, 0.62f, 0.72f});
    camera_.view = {{-2, 0, -4}, 150, 55, 20};
    camera_.fieldOfView = 38;
    camera_.limits = {{-110, -110}, {110, 110}, 8, 220};
    const Color blue{0.16f, 0.42f, 0.95f, 1}, red{0.90f, 0.18f, 0.15f, 1};
    AddBase({-45, -35}, blue);
    AddBase({45, 25}, red);
    for (int i = 0; i < crowd; ++i) {
      // Rows of 60, two units apart: i = 61 stands at x = -58, z = -18. As 60 is even, i % 2 gives
      // each column a single colour.
      const Vec2 p{-60 + (i % 60) * 2.0f, -20 + (i / 60) * 2.0f};
      const float h = grid_.Sample(p.x, p.y);
      // A health of 0.7 gives each crowd member a bar as well as a shape and a shadow, so the
      // crowd loads those draws too.
      things_.push_back(
          {Shape::Cylinder, {p.x, h + 0.8f, p.y}, {0.9f, 1.6f, 0.9f}, i % 2 ? blue : red, 0.7f});
    }
  }

  void Frame(const FrameInput& input, Vec2 viewport) override {
    // The step is the loop's fixed frame of 1/30 s, not the time since the last draw, so a counted
    // run moves the camera the same way on any machine.
    camera_.Apply(input, viewport, 1.f / 30);
    ++frame_;
  }
  ViewCamera View(Vec2) override { return camera_.Camera(); }

  void Draw(Renderer& r, Vec2) override {
    for (const Thing& t : things_) {
      // The scale is applied to the shape first and the move second, so the position is not
      // multiplied by the scale.
      const Mat4 m = glm::scale(glm::translate(Mat4{1}, t.position), t.scale);
      r.DrawShape(t.shape, m, t.color);
      const float footprint = std::max(t.scale.x, t.scale.z);
      const Vec3 ground{t.position.x, grid_.Sample(t.position.x, t.position.z), t.position.z};
      // Shadows are for things whose foot is less than 0.5 above the ground. A unit's foot is at 0
      // and gets one; its head starts at 1.6 and a tree's crown at 1.5, so they add no second
      // shadow under the body or trunk.
      if (t.position.y - t.scale.y / 2 < ground.y + 0.5f)
        r.DrawShadow(ground, footprint / 2, t.scale.y);
      if (t.selected)
        r.DrawGroundShape(Shape::Ring,
                          glm::scale(glm::translate(Mat4{1}, ground), Vec3{footprint * 1.6f}),
                          Color{0.3f, 1, 0.3f, 0.9f});
      // The bar floats 0.9 above the thing's top, and its width follows the footprint within
      // limits: a unit's 0.9 * 14 = 12.6 becomes 28, the tower gets 35, and the main building's
      // 112 becomes 90. A health of exactly 0.5 is already amber.
      if (t.health >= 0)
        r.DrawBar(t.position + Vec3{0, t.scale.y * 0.5f + 0.9f, 0},
                  {std::clamp(footprint * 14, 28.f, 90.f), 6}, t.health,
                  t.health > 0.5f ? Color{0.25f, 0.85f, 0.3f, 1} : Color{0.95f, 0.7f, 0.15f, 1},
                  Color{0.2f, 0.05f, 0.05f, 0.9f});
    }
    for (const auto& [centre, colour] : territory_) {
      const Mat4 m =
          glm::scale(glm::translate(Mat4{1}, Vec3{centre.x, 2.2f, centre.y}), Vec3{44, 1, 44});
      r.DrawGroundShape(Shape::Disc, m, Color{colour.r, colour.g, colour.b, 0.16f});
      r.DrawGroundShape(Shape::Ring, m, Color{colour.r, colour.g, colour.b, 0.55f});
    }
  }

  void DrawUi(Vec2 viewport) override {
    ImGui::SetNextWindowPos({12, 12});
    ImGui::Begin("Resources", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("Wood 120   Gold 80   Population 6/10");
    ImGui::End();
    const float pad = 12;
    // The viewport is in drawable pixels but ImGui places windows in points, hence the division:
    // 1440 pixels at scale 2 give 720 - 12 = 708. The pivot {0, 1} puts the window's bottom-left
    // corner there, so it grows upwards as it sizes itself to its content.
    ImGui::SetNextWindowPos({pad, viewport.y / ImGui::GetIO().DisplayFramebufferScale.y - pad}, 0,
                            {0, 1});
    ImGui::Begin("Tasks", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Button("Worker");
    ImGui::SameLine();
    ImGui::Button("Soldier");
    ImGui::SameLine();
    ImGui::Button("House");
    ImGui::End();
  }

 private:
  // Adds one base around a point: two buildings, six units and ten trees, with the territory kept
  // apart in territory_. Both buildings use the ground height at the centre, while units and trees
  // sample their own spot.
  void AddBase(Vec2 at, Color colour) {
    const float g = grid_.Sample(at.x, at.y);
    territory_.push_back({at, colour});
    const Color stone{0.82f, 0.78f, 0.70f, 1}, roof = colour;
    things_.push_back({Shape::Box, {at.x, g + 2.5f, at.y}, {8, 5, 8}, stone, 0.9f, false});
    // The box is 5 high and the cone 3, so a centre at 5 + 1.5 = 6.5 sets the roof exactly on the
    // walls. The tower below does the same with 7 + 1 = 8.
    things_.push_back({Shape::Cone, {at.x, g + 6.5f, at.y}, {9.5f, 3, 9.5f}, roof});
    things_.push_back(
        {Shape::Cylinder, {at.x + 8, g + 3.5f, at.y - 6}, {2.5f, 7, 2.5f}, stone, 0.6f});
    things_.push_back({Shape::Cone, {at.x + 8, g + 8, at.y - 6}, {3.2f, 2, 3.2f}, roof});
    for (int i = 0; i < 6; ++i) {
      // Six steps of 1.05 radians make 6.3, about one full turn, with the radius alternating
      // between 12 and 15. Health falls by 0.15 a unit, from 1 to 0.25, so both bar colours show,
      // and the first two units are selected.
      const float a = i * 1.05f;
      const Vec2 p = at + Vec2{std::cos(a), std::sin(a)} * (12.f + (i % 2) * 3);
      const float h = grid_.Sample(p.x, p.y);
      things_.push_back({Shape::Capsule,
                         {p.x, h + 0.8f, p.y},
                         {0.9f, 1.6f, 0.9f},
                         colour,
                         1.f - 0.15f * i,
                         i < 2});
      things_.push_back(
          {Shape::Sphere, {p.x, h + 2.0f, p.y}, {0.8f, 0.8f, 0.8f}, Color{0.93f, 0.8f, 0.66f, 1}});
    }
    // Trees around.
    for (int i = 0; i < 10; ++i) {
      // Ten steps of 0.63 radians again make one turn. Adding at.x to the angle turns the two
      // bases' rings differently, and the sine keeps the radius between 20 and 28, outside the
      // units' 15.
      const float a = i * 0.63f + at.x;
      const Vec2 p = at + Vec2{std::cos(a), std::sin(a)} * (24.f + 4 * std::sin(i * 2.1f));
      const float h = grid_.Sample(p.x, p.y);
      things_.push_back(
          {Shape::Cylinder, {p.x, h + 1, p.y}, {0.5f, 2, 0.5f}, Color{0.45f, 0.3f, 0.18f, 1}});
      things_.push_back(
          {Shape::Cone, {p.x, h + 3.5f, p.y}, {2.6f, 4, 2.6f}, Color{0.18f, 0.45f, 0.2f, 1}});
    }
  }

  // Kept after the terrain is handed over, because Draw samples it for the ground under each
  // thing.
  HeightGrid grid_;
  OrbitController camera_;
  std::vector<Thing> things_;
  std::vector<std::pair<Vec2, Color>> territory_;
  long frame_ = 0;
};

// Accepts a size such as 1280x720. "1280" fails because one number is read, and "0x720" because
// the width is 0. The outputs may be changed even when it returns false, so callers must not go on
// with them.
bool ParseSize(const char* text, int& w, int& h) {
  return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

}  // namespace

// Runs DemoWorld straight on ClientLoop, without RunClient or any content. Returns 2 for bad
// arguments, 1 when the loop cannot open, and the loop's own status otherwise.
int RunRendererDemo(int argc, char** argv) {
  LoopOptions options;
  options.window.title = "rts_client_dev";
  int crowd = 0;
  std::optional<OrbitView> view;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves on to the option's value. Callers test i + 1 < argc first, so the null is never passed
    // to atol or sscanf; an option left last without its value fails that test and ends at the
    // usage message.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--renderer-demo") continue;
    if (a == "--frames" && i + 1 < argc)
      options.frames = std::atol(next());
    else if (a == "--screenshot" && i + 1 < argc)
      options.screenshot = next();
    else if (a == "--gles")
      options.window.forceGles = true;
    else if (a == "--crowd" && i + 1 < argc)
      crowd = std::atoi(next());
    else if (a == "--view" && i + 1 < argc) {
      // Parsed into a local and stored once all five numbers are read. The optional carries it
      // until the world and its camera exist, which is after the window opens.
      OrbitView v;
      if (std::sscanf(next(), "%f,%f,%f,%f,%f", &v.target.x, &v.target.z, &v.distance, &v.pitch,
                      &v.yaw) != 5) {
        std::fprintf(stderr, "rts_client_dev: --view wants X,Z,DISTANCE,PITCH,YAW\n");
        return 2;
      }
      view = v;
    } else if (a == "--ui-scale" && i + 1 < argc)
      options.uiScale = static_cast<float>(std::atof(next()));
    else if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(next(), options.window.width, options.window.height)) {
        std::fprintf(stderr, "rts_client_dev: --size wants WxH\n");
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "usage: rts_client_dev --renderer-demo [--frames N] [--screenshot FILE.png] "
                   "[--gles] [--size WxH]"
                   " [--ui-scale S] [--crowd N] [--view X,Z,DISTANCE,PITCH,YAW]\n");
      return 2;
    }
  }
  // The loop saves the picture on the last frame of a counted run. With frames at 0 there is no
  // such frame, so a screenshot asked for alone means one frame.
  if (!options.screenshot.empty() && options.frames <= 0) options.frames = 1;
  Log::SetVerbose(true);
  // The loop is declared before the world because the world's constructor needs the renderer that
  // Open has started.
  ClientLoop loop;
  bool noDisplay = false;
  if (!loop.Open(options, "rts_client_dev", noDisplay)) return 1;
  DemoWorld world(loop.renderer(), crowd);
  if (view) world.camera().view = *view;
  // Taken after the window and the scene are ready, so the figure covers the frames and not the
  // start-up.
  const Uint64 start = SDL_GetPerformanceCounter();
  const int status = loop.Run(world);
  const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  const DrawStats& stats = loop.renderer().stats();
  // framesRun counts game frames. With --frames there is one per drawn frame, so the average is
  // the cost of a draw; without it they come at 30 a second and the average stays near 33 ms
  // however fast the drawing is. The max avoids dividing by zero when the window closes before the
  // first game frame.
  Log::Infof(
      "rts_client_dev: {} frames in {:.2f} s ({:.1f} ms a frame), {} draw calls, {} shapes, {} "
      "bars",
      loop.framesRun(), seconds, 1000 * seconds / std::max(loop.framesRun(), 1L), stats.drawCalls,
      stats.shapes, stats.bars);
  return status;
}

namespace {

using nlohmann::json;

json Vec(float x, float y, float z) { return json::array({x, y, z}); }
json Rgba(Color c) { return json::array({c.r, c.g, c.b, c.a}); }

// Builds a mesh component as JSON, with its materials in an array so that Unit can add a texture
// to the first or append a second. From here on in this namespace a bare Shape names this function
// and hides the shape type that Thing's field uses.
json Shape(const char* shape, json size, Color colour, json offset = Vec(0, 0, 0), int order = 0) {
  return {{"type", "MeshRenderer"}, {"shape", shape},
          {"size", size},           {"offset", offset},
          {"sortingOrder", order},  {"materials", json::array({{{"color", Rgba(colour)}}})}};
}

// Builds one scene object. A child's position is relative to its parent: a crown at 2.5 on a trunk
// centred at 1 ends up at 3.5, as in AddBase.
json Object(const std::string& name, json position, json components,
            json children = json::array()) {
  return {
      {"name", name}, {"position", position}, {"components", components}, {"children", children}};
}

// Anchors are fractions of the parent and sizeDelta is added to the span between them. Anchors {0,
// 0} to {1, 1} with a delta of {0, 0} fill the parent; two equal anchors span nothing, so the
// delta is the size itself.
json Rect(json anchorMin, json anchorMax, json pivot, json sizeDelta) {
  return {{"type", "RectTransform"},
          {"anchorMin", anchorMin},
          {"anchorMax", anchorMax},
          {"pivot", pivot},
          {"sizeDelta", sizeDelta}};
}

// The text fills its parent and is no raycast target, so a press on a button's caption goes to the
// button beneath it.
json Label(const std::string& text, int size, const char* alignment = "MiddleCenter") {
  return Object("Label", Vec(0, 0, 0),
                {Rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}),
                 {{"type", "Text"},
                  {"text", text},
                  {"fontSize", size},
                  {"alignment", alignment},
                  {"raycastTarget", false},
                  {"color", Rgba({0.95f, 0.95f, 0.92f, 1})}}});
}

/// A unit: body and head, a bar over it in a world-space canvas; selected ones get a ring.
json Unit(const std::string& name, float x, float z, Color colour, float health, bool selected) {
  json children = json::array();
  children.push_back(Object("Head", Vec(0, 1.75f, 0),
                            {Shape("Sphere", Vec(0.7f, 0.7f, 0.7f), {0.93f, 0.8f, 0.66f, 1})}));
  children.push_back(
      Object("Bar", Vec(0, 2.6f, 0),
             {Rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {80, 10}),
              {{"type", "Canvas"}, {"renderMode", "WorldSpace"}}},
             {Object("Back", Vec(0, 0, 0),
                     {Rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}),
                      {{"type", "Image"}, {"color", Rgba({0.15f, 0.05f, 0.05f, 0.9f})}}}),
              Object("Fill", Vec(0, 0, 0),
                     {Rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}),
                      {{"type", "Image"},
                       {"imageType", "Filled"},
                       {"fillAmount", health},
                       {"color", Rgba(health > 0.5f ? Color{0.25f, 0.85f, 0.3f, 1}
                                                    : Color{0.95f, 0.7f, 0.15f, 1})}}})}));
  // Applies to the bar just pushed, so it must come before the selection object is added. It turns
  // the 80 x 10 canvas into a bar 1.6 by 0.2 in world units.
  children.back()["scale"] = Vec(0.02f, 0.02f, 0.02f);
  if (selected) {
    json plane = Shape("Quad", Vec(2.2f, 0, 2.2f), {0.3f, 1, 0.35f, 1}, Vec(0, 0, 0), 2);
    // The name must match the texture item in DevContent, whose file is the one main has
    // WriteRingImage write.
    plane["materials"][0]["mainTexture"] = "selection_ring";
    children.push_back(Object("Selection", Vec(0, 0.02f, 0), {plane}));
  }
  // As the game's units: a grey body, the faction colour in the second material.
  json body = Shape("Capsule", Vec(0.9f, 1.6f, 0.9f), {0.44f, 0.48f, 0.53f, 1});
  body["materials"].push_back({{"color", Rgba(colour)}});
  return Object(name, Vec(x, 0.8f, z), {body}, children);
}

// The layout of DemoWorld's AddBase as scene objects, on flat ground at y = 0, so heights are
// plain constants. Returns an array of root objects for the caller to append one by one.
json Base(const std::string& faction, float x, float z, Color colour) {
  json objects = json::array();
  const Color stone{0.82f, 0.78f, 0.70f, 1};
  // Raised by 0.01 because the ground's top is at exactly 0, and two surfaces at the same depth
  // would flicker through each other.
  objects.push_back(Object(faction + " Territory", Vec(x, 0.01f, z),
                           {Shape("Disc", Vec(44, 0, 44), {colour.r, colour.g, colour.b, 0.18f})}));
  objects.push_back(
      Object(faction + " Capital", Vec(x, 2.5f, z), {Shape("Box", Vec(8, 5, 8), stone)},
             {Object("Roof", Vec(0, 4, 0), {Shape("Cone", Vec(9.5f, 3, 9.5f), colour)})}));
  objects.push_back(Object(
      faction + " Tower", Vec(x + 8, 3.5f, z - 6), {Shape("Cylinder", Vec(2.5f, 7, 2.5f), stone)},
      {Object("Roof", Vec(0, 4.5f, 0), {Shape("Cone", Vec(3.2f, 2, 3.2f), colour)})}));
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) * 1.05f, r = 12.f + static_cast<float>(i % 2) * 3;
    objects.push_back(Unit(faction + " Unit " + std::to_string(i), x + r * std::cos(a),
                           z + r * std::sin(a), colour, 1.f - 0.15f * static_cast<float>(i),
                           i < 2));
  }
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(i) * 0.63f + x,
                r = 24.f + 4 * std::sin(static_cast<float>(i) * 2.1f);
    objects.push_back(
        Object("Tree", Vec(x + r * std::cos(a), 1, z + r * std::sin(a)),
               {Shape("Cylinder", Vec(0.5f, 2, 0.5f), {0.45f, 0.3f, 0.18f, 1})},
               {Object("Crown", Vec(0, 2.5f, 0),
                       {Shape("Cone", Vec(2.6f, 4, 2.6f), {0.18f, 0.45f, 0.2f, 1})})}));
  }
  return objects;
}

json Hud() {
  const Color panel{0.1f, 0.11f, 0.13f, 0.82f}, button{0.22f, 0.36f, 0.55f, 1};
  json buttons = json::array();
  const char* names[] = {"Worker", "Soldier", "House"};
  // Centres at -140, 0 and 140 with a width of 124 leave gaps of 16. The row is 404 wide and fits
  // the 440 of the Tasks panel.
  for (int i = 0; i < 3; ++i)
    buttons.push_back(Object(names[i], Vec(-140 + 140 * static_cast<float>(i), 0, 0),
                             {Rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {124, 44}),
                              {{"type", "Image"}, {"color", Rgba(button)}},
                              {{"type", "Button"}}},
                             {Label(names[i], 20)}));
  // Each panel's anchor and pivot are the same point, so its position is an offset from that edge
  // or corner. Y points up: -16 moves the top panels down into the screen, and +16 lifts Tasks off
  // the bottom.
  return Object(
      "HUD", Vec(0, 0, 0),
      {{{"type", "RectTransform"}},
       {{"type", "Canvas"}, {"referenceResolution", {1280, 720}}},
       {{"type", "EventSystem"}}},
      {Object(
           "Resources", Vec(16, -16, 0),
           {Rect({0, 1}, {0, 1}, {0, 1}, {420, 40}), {{"type", "Image"}, {"color", Rgba(panel)}}},
           {Label("Wood 120   Gold 80   Population 6/10", 20)}),
       Object("Tasks", Vec(0, 16, 0),
              {Rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {440, 64}),
               {{"type", "Image"}, {"color", Rgba(panel)}}},
              buttons),
       Object(
           "Speed", Vec(-16, -16, 0),
           {Rect({1, 1}, {1, 1}, {1, 1}, {180, 40}),
            {{"type", "Image"}, {"color", Rgba(button)}},
            {{"type", "Dropdown"}, {"options", {{{"text", "Normal speed"}}, {{"text", "Fast"}}}}}},
           {Label("Normal speed", 20)})});
}

/// A soft white ring on a clear square, as a selection-ring image would be.
bool WriteRingImage(const std::filesystem::path& file) {
  constexpr int kSize = 128;
  std::vector<unsigned char> rgba(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Distance from the image's centre, measured at pixel centres, in half-widths: 1 is the
      // middle of an edge.
      const float r = std::hypot(x + 0.5f - kSize / 2.f, y + 0.5f - kSize / 2.f) / (kSize / 2.f);
      // Opaque at 0.82 and fading to nothing 0.1 to either side, so the ring lies between 0.72 and
      // 0.92 and the image's border stays clear.
      const float a = std::clamp(1 - std::abs(r - 0.82f) / 0.1f, 0.f, 1.f);
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
      // The colour is white even where alpha is 0, so smoothing between pixels does not darken the
      // ring's edge and the material's tint shows unchanged.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<unsigned char>(255 * a);
    }
  // The PNG writer does not create folders, so this must come first. This overload throws if the
  // folder cannot be made; a failed write returns false instead.
  std::filesystem::create_directories(file.parent_path());
  return stbi_write_png(file.string().c_str(), kSize, kSize, 4, rgba.data(), kSize * 4) != 0;
}

/// The development map as content: the same loader and the same client path as the game's maps.
/// `oneBase`: only the blue base, so the view starts close enough to see units.
std::unique_ptr<Content> DevContent(bool oneBase) {
  json objects = json::array();
  // A slab 0.5 thick centred at -0.25 has its top at y = 0, the level on which Base and Unit place
  // things.
  objects.push_back(Object("Ground", Vec(0, -0.25f, 0),
                           {Shape("Box", Vec(240, 0.5f, 240), {0.45f, 0.63f, 0.3f, 1})}));
  // Appended one by one, since pushing the returned array whole would nest it inside the list.
  for (auto& o : Base("Blue", -45, -35, {0.16f, 0.42f, 0.95f, 1})) objects.push_back(o);
  if (!oneBase)
    for (auto& o : Base("Red", 45, 25, {0.90f, 0.18f, 0.15f, 1})) objects.push_back(o);
  objects.push_back(Hud());
  const json scene = {{"kind", "scene"}, {"objects", objects}};
  const json textures = {
      {"kind", "assets"},
      {"items",
       {{"selection_ring",
         {{"type", "Texture"}, {"file", "textures/ring.png"}, {"color", Rgba({1, 1, 1, 0.5f})}}}}}};
  auto content = std::make_unique<Content>();
  // The scene goes through the loader as text, and main checks errors() afterwards just as it does
  // for content from a folder. The name dev.json goes with the map "dev" that main asks for.
  content->LoadTexts({{"dev.json", scene.dump()}, {"dev_textures.json", textures.dump()}},
                     GameTypes());
  return content;
}

}  // namespace

int main(int argc, char** argv) {
  // Looks through the whole command line first, so --renderer-demo may stand anywhere and its own
  // options, such as --crowd, are not refused by the parser below.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--renderer-demo") return RunRendererDemo(argc, argv);
  ClientOptions options;
  bool oneBase = false;
  std::string contentDir, map;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--one-base")
      oneBase = true;
    else if (a == "--content" && i + 1 < argc)
      contentDir = next();
    else if (a == "--map" && i + 1 < argc)
      map = next();
    else if (a == "--frames" && i + 1 < argc)
      options.frames = std::atol(next());
    else if (a == "--screenshot" && i + 1 < argc)
      options.screenshot = next();
    else if (a == "--gles")
      options.gles = true;
    else if (a == "--ui-scale" && i + 1 < argc)
      options.uiScale = static_cast<float>(std::atof(next()));
    else if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(next(), options.width, options.height)) {
        std::fprintf(stderr, "rts_client_dev: --size wants WxH\n");
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "usage: rts_client_dev [--frames N] [--screenshot FILE.png] [--gles] [--size "
                   "WxH] [--ui-scale S]"
                   " [--one-base] [--content DIR --map NAME]\n"
                   "       rts_client_dev --renderer-demo ... (see the source)\n");
      return 2;
    }
  }
  // As in the renderer demo, a picture needs a counted run to have a last frame.
  if (!options.screenshot.empty() && options.frames <= 0) options.frames = 1;
  Log::SetVerbose(true);
  const auto content = contentDir.empty() ? DevContent(oneBase) : LoadGameContent(contentDir);
  // Prints the full list before giving up, so several content mistakes can be mended in one go.
  for (const auto& e : content->errors()) std::fprintf(stderr, "%s\n", e.c_str());
  if (!content->errors().empty()) return 1;
  // The options hold a bare pointer; the content stays owned here and has to live as long as the
  // client uses it.
  options.content = content.get();
  if (!contentDir.empty()) {
    // The game's own content, as `rts play` will load it.
    options.contentDir = contentDir;
    options.match.map = map.empty() ? "proving_ground" : map;
    return RunClient(options);
  }
  options.match.map = "dev";
  // The map's one image is made here, in a content folder of its own.
  options.contentDir = std::filesystem::temp_directory_path() / "rts_client_dev_content";
  // Must run before RunClient, which looks for texture files under contentDir. A failed write is
  // reported and the client still starts.
  if (!WriteRingImage(options.contentDir / "textures/ring.png"))
    std::fprintf(stderr, "rts_client_dev: cannot write the ring image; rings show as squares\n");
  return RunClient(options);
}
