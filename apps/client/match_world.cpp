/*
 * Ties a match runner to the client's window: it feeds player input into the match, steps it, and
 * shows the result through the renderer, ImGui and the audio output. Control enters by Frame,
 * which records the input, steps the runner and then brings sound up to date; Render and DrawUi
 * afterwards read the scene the runner holds. That scene is asked for again in every call and may
 * be null, in which case the calls do nothing or answer false. The viewport size is shared through
 * Canvas, so the pointer queries, which receive no viewport, depend on an earlier Frame, Render or
 * DrawUi having set it. Screen positions have their origin at the bottom left, pointer pixels and
 * ImGui points at the top left, and much of the arithmetic here converts between them.
 */
#include "client/match_world.h"

#include <SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "camera/attack_warning_manager.h"
#include "client/match_save.h"
#include "camera/camera_movement.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "match/game_manager.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/content/content.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "selection/selection_entity.h"
#include "selection/selection_manager.h"
#include "entities/building_placement.h"
#include "entities/faction_entity_health.h"
#include "tasks/task_manager.h"
#include "ui/ui_manager.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui/ui.h"

namespace rts::client {
namespace {

// Drawable pixels for one ImGui point, 2 on a double-density screen. A scale of zero or less on
// either axis counts as 1, because callers such as DrawCursor divide by the result.
Vec2 PixelsPerPoint() {
  const ImVec2 s = ImGui::GetIO().DisplayFramebufferScale;
  return {s.x > 0 ? s.x : 1, s.y > 0 ? s.y : 1};
}

}  // namespace

// `content` is kept by reference and has to outlive the world. The drawer holds a pointer to this
// object's own blend_, so a MatchWorld must stay at the address where it was built.
MatchWorld::MatchWorld(const Content& content) : runner_(content), content_(content) {
  drawer_.blend = &blend_;
}

namespace {

// The player's sound settings live in the preferences folder beside the save, as a small JSON
// object: {"volume": 0.8, "muted": false}.
std::filesystem::path SoundSettingsPath() {
  // An empty folder is passed on as an empty path. Appending the file name to it would give a
  // relative path, and the settings would land in the working directory.
  const std::filesystem::path folder = SaveFolder();
  return folder.empty() ? folder : folder / "sound.json";
}

}  // namespace

void LoadSoundSettings(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return;  // never saved: the defaults
  // With exceptions turned off, malformed text gives a discarded value, which is_object() below
  // refuses in the same way as valid JSON of the wrong shape.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  // The order of the tests matters: a key is looked up only once it is known to exist, and
  // converted only once its type is known, since a wrong type would make get throw. A volume of 0
  // or 1 is accepted, 1.5 is refused.
  const bool ok = j.is_object() && j.contains("volume") && j["volume"].is_number() &&
                  j.contains("muted") && j["muted"].is_boolean() && j["volume"].get<float>() >= 0 &&
                  j["volume"].get<float>() <= 1;
  if (!ok) {
    Log::Errorf("rts play: {}: expected {{\"volume\": a number from 0 to 1, \"muted\": true or false}}; "
                "the sound stays at its defaults",
                path.string());
    return;
  }
  // Reached only when both values passed, so a file with one bad value changes neither. The output
  // hears of them later, through ApplySoundSettings.
  UIManager::SessionVolume = j["volume"].get<float>();
  UIManager::SessionMuted = j["muted"].get<bool>();
}

void SaveSoundSettings(float volume, bool muted) {
  const std::filesystem::path path = SoundSettingsPath();
  if (path.empty()) return;
  std::ofstream out(path);
  // A file that could not be opened leaves the stream in a failed state and this write does
  // nothing, so the one test below covers both a failed open and a failed write.
  out << nlohmann::json{{"volume", volume}, {"muted", muted}}.dump() << "\n";
  if (!out) Log::Errorf("rts play: cannot write {}", path.string());
}

void MatchWorld::UseDisplay(Renderer& renderer, ImFont* font,
                            const std::filesystem::path& contentDir) {
  font_ = font;
  // Once a process: a second match keeps what the player set in the first.
  static bool soundLoaded = false;
  // The flag is set before the load, so a missing or refused file is not tried again for the next
  // match.
  if (!soundLoaded) {
    soundLoaded = true;
    if (const std::filesystem::path path = SoundSettingsPath(); !path.empty()) LoadSoundSettings(path);
  }
  textures_ = std::make_unique<TextureCache>(renderer, contentDir);
  // Sound that is already open is kept when the display is set again. A failure to open is only
  // logged, and the match goes on without it.
  if (std::string why; !audio_.isOpen() && !audio_.Open(contentDir, why))
    Log::Info(fmt::format("rts play: {}; the match plays silent", why));
  // The lookup captures the cache's raw pointer, not its ownership. Replacing textures_ therefore
  // means handing new lookups to both the drawer and the widgets, as is done here.
  auto lookup = [cache = textures_.get()](const Texture* t) { return cache->Get(t); };
  drawer_.textures = lookup;
  widgets_.textures = lookup;
}

// The camera is framed after the runner has started because FrameScene measures the meshes of the
// new scene. When the start fails the camera stays as it was.
bool MatchWorld::Start(const MatchOptions& options) {
  if (!runner_.Start(options)) return false;
  FrameScene();
  return true;
}

// One fixed step of the match. The input has to be fed before runner_.Frame so that this step acts
// on it, and the camera pointers gathered here are used only before the step, which may change the
// scene they belong to.
void MatchWorld::Frame(const FrameInput& input, Vec2 viewport) {
  Scene* s = runner_.scene();
  if (!s) return;
  SetScreen(viewport);
  const UiFrame frame{viewport, PixelsPerPoint()};
  // Everything the game hears from the client goes through the runner's feed, which records it.
  PlayerFrame fed = feed_.Build(input, viewport, widgets_.TakeActions());
  fed.dpi = dpi_;
  fed.safeInsets = safeInsets_;
  // The pause goes in with the frame's input, so the record pauses where the player did.
  fed.input.leftForeground = std::exchange(leftForeground_, false);
  runner_.Feed(fed);
  const std::vector<Camera*> cameras = SceneCameras(*s);
  const ScreenProjection projection = MainProjection(cameras, viewport);
  widgets_.TrackPointer(*s, input, frame, &projection);
  // The client moves its own camera only while the scene has none of its own.
  if (cameras.empty()) camera_.Apply(input, viewport, kMatchFrame);
  // Captured before the step, so that drawing can place things between where they stood and where
  // the step puts them.
  blend_.Capture(*s);
  runner_.Frame();
  // The scene is fetched again instead of reusing `s`, because the step just run may have replaced
  // it or left none.
  if (Scene* after = runner_.scene()) {
    const GameManager* gm = GameManager::Instance.get();
    audio_.Sync(*after, ListenerOf(*after), gm ? gm->GeneralAudioSource.get() : nullptr);
  }
  // A cue for which the content has no clip is passed over silently.
  for (const std::string& cue : cues_.After(runner_.scene()))
    if (const AudioClip* clip = content_.Find<AudioClip>(cue)) audio_.PlayEverywhere(clip->file);
  ApplySoundSettings();
}

// Runs every frame but acts only on a change. volumeApplied_ starts at -1, outside the valid
// range, so the first call hands the settings to the output without writing them back. For
// example, a loaded 0.8 differs from -1 and is applied; when the player later picks 0.5, that is
// applied and saved too.
void MatchWorld::ApplySoundSettings() {
  if (UIManager::SessionVolume == volumeApplied_ && UIManager::SessionMuted == mutedApplied_) return;
  const bool first = volumeApplied_ < 0;
  volumeApplied_ = UIManager::SessionVolume;
  mutedApplied_ = UIManager::SessionMuted;
  audio_.SetVolume(volumeApplied_);
  audio_.SetMuted(mutedApplied_);
  if (!first) SaveSoundSettings(volumeApplied_, mutedApplied_);
}

// Has to run before canvases are laid out or points projected for this viewport. Canvas keeps the
// fractional size, while Screen gets whole pixels with the fraction cut off.
void MatchWorld::SetScreen(Vec2 viewport) {
  Canvas::SetScreenSize(viewport);
  Screen::SetResolution(static_cast<int>(viewport.x), static_cast<int>(viewport.y));
}

std::vector<Camera*> MatchWorld::SceneCameras(const Scene& scene) {
  std::vector<Camera*> out;
  for (Camera* c : scene.FindObjectsOfType<Camera>())
    if (c->enabled()) out.push_back(c);
  // Lower depth first: a minimap camera with a higher depth draws over the main view.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

const Camera* MatchWorld::MainCamera(const Scene& scene) { return MainCamera(SceneCameras(scene)); }

// Expects the list as SceneCameras sorts it: without a tagged camera the fallback is the front
// one, which has the lowest depth.
const Camera* MatchWorld::MainCamera(const std::vector<Camera*>& cameras) {
  for (const Camera* c : cameras)
    if (c->gameObject().tag() == "MainCamera") return c;
  return cameras.empty() ? nullptr : cameras.front();
}

FrameView MatchWorld::ViewOf(const Camera& camera, bool main) {
  FrameView v;
  v.view = camera.worldToCameraMatrix();
  v.projection = camera.projectionMatrix();
  v.eye = camera.transform().position();
  v.viewport = camera.pixelRect();
  v.orthographic = camera.orthographic;
  // The two cases have different units. An orthographic camera gives half its visible height in
  // world units; a perspective one gives the half height at distance 1, so a field of view of 60
  // degrees yields tan(30°), about 0.58.
  v.halfHeight = camera.orthographic ? camera.orthographicSize
                                     : std::tan(glm::radians(camera.fieldOfView) / 2);
  // The match view gets the sky; the others (a minimap) their background colour.
  v.sky = main && !camera.orthographic;
  v.background = camera.backgroundColor;
  return v;
}

ScreenProjection MatchWorld::MainProjection(const Scene& scene, Vec2 viewport) const {
  return MainProjection(SceneCameras(scene), viewport);
}

ScreenProjection MatchWorld::MainProjection(const std::vector<Camera*>& cameras,
                                            Vec2 viewport) const {
  // A scene camera brings its own pixel rectangle, so `viewport` matters only for the client's own
  // camera.
  if (const Camera* main = MainCamera(cameras)) return ProjectionOf(ViewOf(*main, true));
  return ProjectionOf(camera_.Camera(), viewport);
}

ViewCamera MatchWorld::View(Vec2) { return camera_.Camera(); }

// Terrain is synced first because both ways of drawing below use its grid. With scene cameras the
// shapes are collected once and submitted for each camera under its own culling mask; without them
// the base class draws through the client's view.
void MatchWorld::Render(Renderer& renderer, Vec2 viewport) {
  const Scene* s = runner_.scene();
  if (!s) return;
  SetScreen(viewport);
  terrain_.Sync(*s, renderer);
  const std::vector<Camera*> cameras = SceneCameras(*s);
  if (cameras.empty()) {
    World::Render(renderer, viewport);  // the client's own view
    return;
  }
  const Camera* main = MainCamera(cameras);
  // One walk over the scene for every camera (the minimap sees the same shapes).
  drawer_.rising = RisingBuildings(*s);
  // The rising models and the shown and hidden lists must be filled before Collect, as they decide
  // what it gathers. They hold plain pointers into the scene, so they are built anew for every
  // drawing.
  ConstructionStages(*s, drawer_.shown, drawer_.hidden);
  drawer_.Collect(*s);
  for (const Camera* camera : cameras) {
    const FrameView view = ViewOf(*camera, camera == main);
    // A camera with less than a pixel of width or height has nothing to draw into. Skipping it
    // before BeginFrame keeps the begin and end calls paired.
    if (view.viewport.z < 1 || view.viewport.w < 1) continue;
    renderer.BeginFrame(view, Light());
    drawer_.Submit(renderer, terrain_.grid(), camera->cullingMask);
    renderer.EndFrame();
  }
}

// Draws with the terrain grid as the last Sync in Render left it, and refreshes the construction
// lists itself.
void MatchWorld::Draw(Renderer& renderer, Vec2) {
  const Scene* s = runner_.scene();
  if (!s) return;
  drawer_.rising = RisingBuildings(*s);
  ConstructionStages(*s, drawer_.shown, drawer_.hidden);
  drawer_.Draw(*s, renderer, terrain_.grid());
}

// Each entry pairs a hidden finished model with the share of health reached: 50 of 200 gives 0.25.
// A model the match already shows is left out, and so is a building whose maximum health is zero
// or less, which would spoil the division.
std::vector<RisingModel> RisingBuildings(const Scene& scene) {
  std::vector<RisingModel> out;
  for (const Building* b : scene.FindObjectsOfType<Building>()) {
    const GameObject* model = b->model.get();
    const BuildingHealth* health = b->HealthComp.get();
    // Placed and not built: the finished model stays hidden until it is, and shows as it rises.
    if (!b->Placed || b->IsBuilt || !model || model->activeSelf() || !health ||
        health->MaxHealth() <= 0)
      continue;
    out.push_back({model, static_cast<float>(health->CurrHealth) /
                              static_cast<float>(health->MaxHealth())});
  }
  return out;
}

// Both lists are cleared first, so callers can reuse them from frame to frame. A building that is
// skipped adds to neither and is drawn just as the match leaves it.
void ConstructionStages(const Scene& scene, std::vector<const GameObject*>& shown,
                        std::vector<const GameObject*>& hidden) {
  shown.clear();
  hidden.clear();
  for (const Building* b : scene.FindObjectsOfType<Building>()) {
    const BuildingHealth* health = b->HealthComp.get();
    if (!b->Placed || b->IsBuilt || !health || health->builtStatesInUse) continue;
    const std::vector<BuildingHealth::State>& states = health->constructionStates;
    // The stage for the progress: the nearest threshold at or above the health (the first of
    // equal ones); past every threshold none shows.
    int stage = -1;
    // With thresholds 100, 200 and 300, a health of 150 picks the 200 stage, and so does exactly
    // 200. A health of 301 leaves `stage` at -1, and then the objects of all the states go to the
    // hidden list. The strict comparison keeps the first of equal thresholds.
    for (int i = 0; i < static_cast<int>(states.size()); ++i)
      if (states[i].maxHealth >= health->CurrHealth &&
          (stage < 0 || states[i].maxHealth < states[stage].maxHealth))
        stage = i;
    // A state names its objects in one of two ways: a single child, or a list when showAndHide is
    // set. Empty references are dropped in both.
    auto shows = [&](const BuildingHealth::State& st) {
      std::vector<const GameObject*> out;
      if (!st.showAndHide) {
        if (const GameObject* o = st.ChildObject.get()) out.push_back(o);
      } else {
        for (const auto& o : st.showChildObjects)
          if (o.get()) out.push_back(o.get());
      }
      return out;
    };
    const std::vector<const GameObject*> current =
        stage >= 0 ? shows(states[stage]) : std::vector<const GameObject*>{};
    shown.insert(shown.end(), current.begin(), current.end());
    if (stage >= 0 && states[stage].showAndHide)
      for (const auto& o : states[stage].hideChildObjects)
        if (o.get()) hidden.push_back(o.get());
    // The other states' objects are hidden unless the current stage shows them too. Without that
    // test, a piece shared by two stages would vanish along with the stage that is not current.
    for (int i = 0; i < static_cast<int>(states.size()); ++i) {
      if (i == stage) continue;
      for (const GameObject* o : shows(states[i]))
        if (std::find(current.begin(), current.end(), o) == current.end()) hidden.push_back(o);
    }
  }
}

void MatchWorld::DrawUi(Vec2 viewport) {
  const Scene* s = runner_.scene();
  if (!s) return;
  SetScreen(viewport);
  // The bars belong to the world: drawn first, the HUD's panels cover them (and the pause, win
  // and loss panels dim them with the rest of the match).
  DrawHealthBars(viewport);
  widgets_.Draw(*s, MainProjection(*s, viewport), {viewport, PixelsPerPoint()}, font_);
  // The map aids go to the same ImGui background list as the health bars, so being added later
  // they lie over the bars. The cursor uses the foreground list.
  DrawMapAids(viewport);
  DrawCursor();
}

// Only sets a flag, which the next Frame with a scene takes and clears. Several calls before that
// frame give one pause, and the flag waits while there is no scene.
void MatchWorld::LeftForeground() { leftForeground_ = true; }

bool MatchWorld::WantsQuit() const {
  const UIManager* hud = UIManager::instance.get();
  return hud && hud->LeaveRequested;
}

void MatchWorld::DrawHealthBars(Vec2 viewport) {
  const Camera* cam = Camera::main();
  const SelectionManager* sel = SelectionManager::instance.get();
  const UIManager* hud = UIManager::instance.get();
  if (!cam || !sel) return;
  const UiFrame frame{viewport, PixelsPerPoint()};
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  // Sizes are in points and follow the font: a size of 20 gives a bar 52 wide and 6 high, while a
  // size of 10 would give a height of 3 and is raised to 4.
  const float width = ImGui::GetFontSize() * 2.6f, height = std::max(4.f, ImGui::GetFontSize() * 0.3f);
  auto bar = [&](const FactionEntity* e) {
    const FactionEntityHealth* health = e ? e->EntityHealthComp.get() : nullptr;
    if (!health || !e->gameObject().activeInHierarchy()) return;
    const Vec3 at = e->transform().position() + Vec3(0, health->GetHoverHealthBarY(), 0);
    const Vec3 p = cam->WorldToScreenPoint(at);
    // A point behind the camera still projects to screen coordinates, so without this test bars
    // would appear for units that are out of view.
    if (p.z <= 0) return;
    const Vec2 c = frame.ToPoints(Vec2(p));
    const float ratio = HealthRatio(static_cast<float>(health->CurrHealth),
                                    static_cast<float>(health->MaxHealth()));
    const ImVec2 lo{c.x - width / 2, c.y - height / 2}, hi{c.x + width / 2, c.y + height / 2};
    list.AddRectFilled({lo.x - 1, lo.y - 1}, {hi.x + 1, hi.y + 1}, IM_COL32(10, 10, 10, 200));
    // The filled part grows from the left with the ratio. The limits are exclusive: exactly 0.5 is
    // already yellow and exactly 0.25 already red.
    list.AddRectFilled(lo, {lo.x + width * ratio, hi.y},
                       ratio > 0.5f ? IM_COL32(70, 200, 90, 255) : ratio > 0.25f ? IM_COL32(230, 190, 60, 255)
                                                                    : IM_COL32(220, 60, 50, 255));
  };
  // Touch has no hover: the selection shows its bars. The mouse adds the one it points at.
  for (const Ref<Unit>& u : sel->SelectedUnits) bar(u.get());
  bar(sel->SelectedBuilding.get());
  if (!hud || !hud->EnableHoverHealthBar || Input::pointerIsTouch()) return;
  RaycastHit hit;
  if (!Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit, Physics::kInfinity,
                        sel->RaycastLayerMask))
    return;
  const GameObject* o = hit.gameObject();
  const SelectionEntity* entity = o ? o->GetComponent<SelectionEntity>() : nullptr;
  const FactionEntity* target = entity ? entity->FactionEntityRef.get() : nullptr;
  // A selected target got its bar above; drawing it again would darken its translucent backing.
  if (target && !sel->IsFactionEntitySelected(target)) bar(target);
}

void MatchWorld::DrawMapAids(Vec2 viewport) {
  const UiFrame frame{viewport, PixelsPerPoint()};
  auto points = [&](Vec2 screen) {
    const Vec2 p = frame.ToPoints(screen);
    return ImVec2{p.x, p.y};
  };
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  // The drag can go in any direction, so the corners are sorted into top left and bottom right
  // before drawing.
  if (const SelectionManager* sel = SelectionManager::instance.get(); sel && sel->SelectionBoxEnabled) {
    const ImVec2 a = points(Vec2(sel->FirstMousePos)), b = points(Vec2(sel->LastMousePos));
    const ImVec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    list.AddRectFilled(lo, hi, IM_COL32(120, 200, 255, 50));
    list.AddRect(lo, hi, IM_COL32(160, 220, 255, 230), 0, 0, 2);
  }
  const CameraMovement* cam = CameraMovement::instance.get();
  const Camera* mini = cam ? cam->MinimapCam.get() : nullptr;
  const Camera* main = cam ? cam->MainCamera.get() : nullptr;
  if (!mini || !main || !mini->isActiveAndEnabled()) return;
  const Vec4 r = mini->pixelRect();
  // Screen y grows upwards, so the top edge is y plus height. A rectangle at (10, 20), 200 wide
  // and 100 high, in a viewport 720 high at one pixel per point, runs from (10, 600) to (210,
  // 700).
  const ImVec2 lo = points({r.x, r.y + r.w}), hi = points({r.x + r.z, r.y});
  // Keeps the view square and the warnings inside the minimap. No return may come between this and
  // PopClipRect, or the clip would stay on the shared list; the frame is drawn after the pop so
  // that its thick line is not cut.
  list.PushClipRect(lo, hi, true);
  // The cursor: a square round the ground point at the view's centre, as wide as the view is
  // across the middle of the screen.
  const float level = TerrainManager::SampleHeightAt(cam->MinimapCursorPos);
  // Finds where the view ray through a screen point meets the horizontal plane at `level`. A ray
  // that is level or points upwards never reaches it and is refused, which also keeps the division
  // away from zero. From a height of 30 with a direction y of -0.5 and level 0, the distance is
  // 60.
  auto ground = [&](Vec2 screen, Vec3& out) {
    const rts::Ray ray = main->ScreenPointToRay(Vec3(screen, 0));
    if (ray.direction.y > -1e-3f) return false;
    out = ray.GetPoint((level - ray.origin.y) / ray.direction.y);
    return true;
  };
  Vec3 left, right;
  if (ground({0, viewport.y / 2}, left) && ground({viewport.x, viewport.y / 2}, right)) {
    // Edge points 40 apart give a half of 20, so the square spans 40 world units around the cursor
    // position. It stays aligned to the world axes however the main camera is turned.
    const float half = DistanceXZ(left, right) / 2;
    const Vec3 c = cam->MinimapCursorPos;
    const ImVec2 a = points(Vec2(mini->WorldToScreenPoint(c + Vec3(-half, 0, -half))));
    const ImVec2 b = points(Vec2(mini->WorldToScreenPoint(c + Vec3(half, 0, half))));
    list.AddRect({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)},
                 IM_COL32(255, 255, 255, 230), 0, 0, 2);
  }
  if (const AttackWarningManager* warnings = AttackWarningManager::instance.get())
    for (const Ref<AttackWarning>& ref : warnings->AttackWarnings) {
      const AttackWarning* w = ref.get();
      if (!w || !w->gameObject().activeInHierarchy() || w->color.a <= 0) continue;
      const ImVec2 c = points(Vec2(mini->WorldToScreenPoint(w->Pos)));
      const Color k = w->color;
      // The alpha is doubled to make the dot stand out; ImGui clamps it while converting, so 0.5
      // and above come out opaque.
      list.AddCircleFilled(c, 9, ImGui::ColorConvertFloat4ToU32({k.r, k.g, k.b, k.a * 2}));
    }
  list.PopClipRect();
  list.AddRect(lo, hi, IM_COL32(20, 30, 40, 255), 0, 0, 3);
}

// The pointer comes in drawable pixels, so the scale is {1, 1} and PixelToScreen only flips y: in
// a viewport 720 high, 100 from the top becomes 620 from the bottom. The other pointer queries do
// the same.
bool MatchWorld::PointerOnMinimap(Vec2 pixel) const {
  const CameraMovement* cam = CameraMovement::instance.get();
  if (!cam) return false;
  const Vec2 viewport{Canvas::screenSize()};
  return cam->IsOnMinimap(Vec3(UiFrame{viewport, {1, 1}}.PixelToScreen(pixel), 0));
}

// The checks go from the most to the least specific, and the first that applies decides: a
// placement preview, a task awaiting its target, something selectable under the finger, then the
// player's own selection. Moving the selection check up would turn a tap on another unit into a
// secondary action instead of selecting it.
TapAction MatchWorld::TapActionAt(Vec2 pixel) {
  const SelectionManager* sel = SelectionManager::instance.get();
  const Camera* cam = Camera::main();
  if (!sel || !cam) return TapAction::Primary;
  const Vec2 viewport{Canvas::screenSize()};
  const Vec3 screen(UiFrame{viewport, {1, 1}}.PixelToScreen(pixel), 0);
  // A building preview on a phone: the finger cannot hover, so a tap only brings the preview
  // there (it turns green or red) and the placement banner's Place button places it. Placing on
  // the tap would judge a spot the player has not seen yet.
  if (const BuildingPlacement* placement = BuildingPlacement::instance.get();
      placement && placement->CurrentBuilding)
    return TapAction::None;
  // A task waiting for its target takes the next tap, whatever is under it.
  if (const TaskManager* tasks = TaskManager::instance.get();
      tasks && tasks->AwaitingTaskType != TaskTypes::Null)
    return TapAction::Primary;
  RaycastHit hit;
  // A hit on something that cannot be selected, such as an entity whose CanSelect is false, falls
  // through to the selection check below.
  if (Physics::Raycast(cam->ScreenPointToRay(screen), hit, Physics::kInfinity,
                       sel->RaycastLayerMask))
    if (const GameObject* o = hit.gameObject())
      if (const SelectionEntity* entity = o->GetComponent<SelectionEntity>();
          entity && entity->CanSelect())
        return TapAction::Primary;
  // Accepts null, which counts as not the player's. A selected entity that is free or of another
  // faction does not turn the tap into a secondary action.
  auto players = [](const FactionEntity* e) {
    return e && !e->IsFree() && e->FactionID() == GameManager::PlayerFactionID;
  };
  if (players(sel->FirstSelectedUnit()) || players(sel->SelectedBuilding.get()))
    return TapAction::Secondary;
  return TapAction::None;
}

// The second component of `xz` is the world's z; the height is sampled from the terrain so that
// the pixel lies on the ground. On false, `pixel` is left untouched.
bool MatchWorld::WorldToPixel(Vec2 xz, Vec2 viewport, Vec2& pixel) const {
  const Camera* cam = Camera::main();
  if (!cam) return false;
  const Vec3 ground(xz.x, TerrainManager::SampleHeightAt(Vec3(xz.x, 0, xz.y)), xz.y);
  const Vec3 p = cam->WorldToScreenPoint(ground);
  if (p.z <= 0) return false;
  pixel = {p.x, viewport.y - p.y};
  return true;
}

bool MatchWorld::FindWidget(const std::string& text, Vec2 viewport, Vec2& pixel) const {
  const Scene* s = runner_.scene();
  if (!s) return false;
  auto lower = [](std::string t) {
    // Lowers byte by byte. The cast to unsigned char is needed because tolower is undefined for
    // negative values, which bytes outside ASCII can have where char is signed.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string wanted = lower(text);
  for (const Selectable* w : s->FindObjectsOfType<Selectable>()) {
    if (!w->IsInteractable()) continue;
    // A widget matches by its label or, for a button, by the method name of one of its click
    // calls, so a button that shows only an icon can be found as well.
    bool match = false;
    if (const Text* label = w->GetComponentInChildren<Text>())
      match = lower(label->text).find(wanted) != std::string::npos;
    if (const auto* button = dynamic_cast<const Button*>(w))
      for (const UiCall& call : button->onClick.calls)
        match = match || lower(call.method).find(wanted) != std::string::npos;
    const RectTransform* rt = w->GetComponent<RectTransform>();
    if (!match || !rt) continue;
    const Rect r = rt->ScreenRect();
    // A rectangle without area has no visible centre to point at, so the search goes on to the
    // next match.
    if (r.size.x <= 0 || r.size.y <= 0) continue;
    pixel = UiFrame{viewport, {1, 1}}.PixelToScreen(r.center());  // the flip is its own inverse
    return true;
  }
  return false;
}

void MatchWorld::DrawCursor() {
  // The game's pointer image replaces the system's while it is set (and while it can be loaded).
  const Texture* image = Cursor::texture();
  // An id of 0 stands for no usable image, either because none is set, the display is not ready or
  // the texture could not be loaded; the system's pointer then stays.
  const TextureId id = image && textures_ ? textures_->Get(image) : 0;
  const bool custom = id != 0 && ImGui::IsMousePosValid();
  // SDL is called only when the state changes, so cursorHidden_ has to match what SDL was last
  // told.
  if (custom != cursorHidden_) {
    SDL_ShowCursor(custom ? SDL_DISABLE : SDL_ENABLE);
    cursorHidden_ = custom;
  }
  if (!custom) return;
  const Vec2 ppp = PixelsPerPoint();
  // Image size and hotspot are in pixels, ImGui positions in points: a 32 pixel image at scale 2
  // is drawn 16 points wide. Subtracting the hotspot puts the image's pointing spot, not its
  // corner, under the mouse.
  const Vec2 size = textures_->Size(image) / ppp;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ImVec2 topLeft{mouse.x - Cursor::hotspot().x / ppp.x,
                       mouse.y - Cursor::hotspot().y / ppp.y};
  ImGui::GetForegroundDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), topLeft,
      {topLeft.x + size.x, topLeft.y + size.y});
}

bool MatchWorld::PointerOnGameUi(Vec2 pixel) const {
  const Scene* s = runner_.scene();
  if (!s) return false;
  const Vec2 viewport{Canvas::screenSize()};
  const ScreenProjection projection = MainProjection(*s, viewport);
  return IsPointerOverUI(*s, UiFrame{viewport, {1, 1}}.PixelToScreen(pixel), &projection);
}

/// Until scenes bring a camera of their own: look at everything drawn, from the south.
void MatchWorld::FrameScene() {
  const Scene* scene = runner_.scene();
  // The bounds start inside out, so the first mesh sets both; with no mesh they collapse to the
  // origin below.
  Vec3 lo{1e30f}, hi{-1e30f};
  bool any = false;
  if (scene)
    for (MeshRenderer* r : scene->FindObjectsOfType<MeshRenderer>()) {
      // Column 3 of the matrix is the translation, so the bounds cover the meshes' positions and
      // not their extents.
      const Vec3 p{r->ShapeToWorld()[3]};
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      any = true;
    }
  if (!any) lo = hi = Vec3{0};
  const Vec3 centre = (lo + hi) / 2.f;
  // Half the ground diagonal: a scene of 60 by 80 gives 50. The minimum of 10 keeps a single mesh
  // or an empty scene from putting the camera right on its target.
  const float radius = std::max(glm::length(Vec2{hi.x - lo.x, hi.z - lo.z}) / 2, 10.f);
  // Set before the view, whose distance is worked out from it: a radius of 50 gives 0.85 * 50 /
  // tan(20°), about 117.
  camera_.fieldOfView = 40;
  // The wider screen side takes the scene; 0.85 of the full fit keeps all of it in view.
  camera_.view = {Vec3{centre.x, lo.y, centre.z},
                  0.85f * radius / std::tan(glm::radians(camera_.fieldOfView) / 2), 55, 0};
  // The ground limits reach one radius past the meshes on every side: x from 0 to 80 with a radius
  // of 50 allows -50 to 130.
  camera_.limits = {{lo.x - radius, lo.z - radius}, {hi.x + radius, hi.z + radius}, 6, radius * 4};
}

}  // namespace rts::client
