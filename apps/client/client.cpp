// rts play: the whole game in a window, from the main menu through the setup menu into a match
// and back, as many times as the player likes (see match_world.h for what a frame does).
//
// The flow. Menus and matches are all scenes, and a scene asks for the next one by name
// (LoadScene): the main menu loads the setup menu, the setup menu loads the chosen map with its
// controller alive, and leaving a match loads the main menu. The client only shows whatever
// scene is current. Around that it adds what belongs to the device rather than to a scene: the
// Back key (Android's Back, and Escape in the menus), quitting when the main menu asks, the
// on-screen key buttons only in matches, and a report for every match as it ends.
//
// Continue. The main menu offers "Continue" while the client's save exists; tapping it asks the
// client, which loads the save between frames as `rts play --resume` does. A save is a match's
// record from its map on (game/match_runner.h), so it never depends on what the menus did. A
// refused save stays where it is and the menu says why. Leaving a match for the menu ends it:
// its save goes, as that of a match played to its end.
//
// Reports. A match that is left is torn down inside the frame that left it, so its report is
// taken by a scene system that the client adds first to every scene: its unload hook runs
// before any other system or component of the scene lets go of anything.
#include "client/client.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "client/client_loop.h"
#include "client/match_save.h"
#include "client/match_world.h"
#include "client/script.h"
#include "game/match_report.h"
#include "game/replay.h"
#include "match/game_manager.h"
#include "match/single_player_manager.h"
#include "menu/main_menu.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui.h"

namespace rts {
namespace {

/// Tells its owner when its scene ends, before the scene's other systems unload.
class SceneEndWatch : public SceneSystem {
 public:
  SceneEndWatch(const Scene& scene, std::function<void(const Scene&)> onEnd)
      : scene_(scene), onEnd_(std::move(onEnd)) {}
  void OnSceneUnload() override {
    if (onEnd_) onEnd_(scene_);
  }

 private:
  const Scene& scene_;
  std::function<void(const Scene&)> onEnd_;
};

/// The object path "Parent/Child/Widget" of a widget, for scripts that name one of several
/// widgets with the same label (the rows of the setup menu).
std::string PathOf(const GameObject& o) {
  std::string path = o.name();
  for (const GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

/// The centre of the first visible, interactable widget whose object path ends with `path`.
bool FindWidgetByPath(const Scene& scene, const std::string& path, Vec2 viewport, Vec2& pixel) {
  for (const Selectable* w : scene.FindObjectsOfType<Selectable>()) {
    if (!w->IsInteractable()) continue;
    const std::string full = PathOf(w->gameObject());
    if (full.size() < path.size() || full.compare(full.size() - path.size(), path.size(), path) != 0)
      continue;
    if (full.size() > path.size() && full[full.size() - path.size() - 1] != '/') continue;
    const RectTransform* rt = w->GetComponent<RectTransform>();
    if (!rt) continue;
    const Rect r = rt->ScreenRect();
    if (r.size.x <= 0 || r.size.y <= 0) continue;
    pixel = {r.center().x, viewport.y - r.center().y};
    return true;
  }
  return false;
}

/// The scene the client shows, with the device's part of the flow around it.
class GameFlow : public client::World {
 public:
  /// Made before the world and gone after it: the world's last scene ends as the world goes,
  /// and that end still reaches this.
  explicit GameFlow(const ClientOptions& options) : options_(options) {}
  void Show(client::MatchWorld& world) { world_ = &world; }
  /// Where the save is kept (empty: nowhere) and the options a match here starts with.
  void UseSaveFolder(std::filesystem::path folder, MatchOptions match) {
    saveFolder_ = std::move(folder);
    match_ = std::move(match);
  }
  /// The save of the match in play, once the window is up.
  void UseSave(client::MatchSave* save) { save_ = save; }

  /// Every new scene: the end watch goes in first.
  void OnSceneBuilt(Scene& scene) {
    sceneFrames_ = 0;
    sceneReported_ = false;
    continued_ = false;
    if (save_ && !resuming_) save_->NewMatch();
    MainMenu::OfferContinue(!saveFolder_.empty() && SavedMatch::Exists(saveFolder_));
    scene.AddSystem(std::make_unique<SceneEndWatch>(
        scene, [this](const Scene& s) { OnSceneEnd(s); }));
  }

  void Frame(const client::FrameInput& input, Vec2 viewport) override {
    Back(input);
    // Counted before the frame: a scene left in this frame has run it.
    ++sceneFrames_;
    inFrame_ = true;
    world_->Frame(input, viewport);
    inFrame_ = false;
    if (MainMenu::TakeContinueRequest()) ContinueSaved();
  }
  void Render(client::Renderer& renderer, Vec2 viewport) override { world_->Render(renderer, viewport); }
  client::ViewCamera View(Vec2 viewport) override { return world_->View(viewport); }
  void Draw(client::Renderer& renderer, Vec2 viewport) override { world_->Draw(renderer, viewport); }
  void DrawUi(Vec2 viewport) override { world_->DrawUi(viewport); }
  client::Lighting Light() const override { return world_->Light(); }
  bool PointerOnGameUi(Vec2 pixel) const override { return world_->PointerOnGameUi(pixel); }
  bool PointerOnMinimap(Vec2 pixel) const override { return world_->PointerOnMinimap(pixel); }
  client::TapAction TapActionAt(Vec2 pixel) override { return world_->TapActionAt(pixel); }
  void SetScreenMetrics(float dpi, Vec4 safeInsets) override { world_->SetScreenMetrics(dpi, safeInsets); }
  /// A match continued from the menu ends the run, as with --resume, once it has --frames in all.
  bool WantsQuit() const override {
    return MainMenu::QuitRequested() ||
           (continued_ && options_.frames > 0 && sceneFrames_ >= options_.frames);
  }
  bool WantsTouchControls() const override { return static_cast<bool>(GameManager::Instance); }

  /// One match frame without a window (the headless run before its one drawn frame).
  void HeadlessFrame() {
    ++sceneFrames_;
    inFrame_ = true;
    SceneManager::Tick(kMatchFrame);
    inFrame_ = false;
  }
  long sceneFrames() const { return sceneFrames_; }
  /// A resumed match re-ran its saved frames before the client's first: they count too.
  void CountResumedFrames(long frames) { sceneFrames_ += frames; }

  /// The run is over: the match still in play reports too, and nothing after it does.
  void Finish() {
    if (const Scene* s = SceneManager::Current()) OnSceneEnd(*s);
    finished_ = true;
  }

  /// How many matches have reported.
  int reported() const { return reported_; }

 private:
  /// Android's Back (and Escape, in a menu): the setup menu goes back to the main menu, the main
  /// menu quits, and a match is left for the main menu. On the desktop Escape in a match stays
  /// the selection's (it deselects).
  void Back(const client::FrameInput& input) {
    const bool back = input.KeyDown(SDLK_AC_BACK);
    const bool escape = input.KeyDown(SDLK_ESCAPE);
    const Scene* s = SceneManager::Current();
    if (!s || (!back && !escape)) return;
    if (SinglePlayerManager* setup = SinglePlayerManager::instance.get();
        setup && setup->scene() == s && !GameManager::Instance) {
      setup->MainMenu();
    } else if (MainMenu* menu = s->FindObjectOfType<MainMenu>()) {
      menu->LeaveGame();
    } else if (GameManager* match = GameManager::Instance.get(); match && back) {
      match->LeaveGame();
    }
  }

  /// The menu's "Continue": the saved match replaces the menu, or the menu says why it cannot.
  void ContinueSaved() {
    const std::string menuScene = SceneManager::CurrentName();
    std::string error = "there is no folder for a saved match";
    long frames = 0;
    bool replaced = false;
    bool resumed = false;
    if (!saveFolder_.empty()) {
      resuming_ = true;
      resumed = client::ResumeSavedMatch(*world_, options_, match_, SavedMatch::PathIn(saveFolder_),
                                         frames, replaced, error);
      resuming_ = false;
    }
    if (resumed) {
      CountResumedFrames(frames);
      continued_ = true;
      if (save_) save_->ResumedFromSave();
      return;
    }
    Log::Errorf("rts play: {}", error);
    if (replaced) {
      // The save was read but did not come back to its state: back to a fresh menu.
      MatchOptions menu = match_;
      menu.map = menuScene;
      if (!world_->Start(menu)) return;
      world_->runner().StartRecording(ContentHash(options_.contentDir));
    }
    if (const Scene* s = SceneManager::Current())
      if (MainMenu* m = s->FindObjectOfType<MainMenu>())
        m->ShowMessage("The saved match cannot be continued: " + error);
  }

  void OnSceneEnd(const Scene& scene) {
    // Left in play for another scene (the menu): the match is over for the player.
    if (inFrame_ && !resuming_ && save_ && GameManager::Instance && !MatchIsOver())
      save_->Abandoned();
    // A match that has not run a frame (the window never opened) has nothing to tell.
    if (finished_ || sceneFrames_ == 0 || !GameManager::Instance || options_.report.empty() ||
        sceneReported_)
      return;
    sceneReported_ = true;
    MatchReport r;
    r.map = scene.name();
    r.seed = options_.match.seed;
    r.frames = sceneFrames_;
    r.gameSeconds = static_cast<double>(r.frames) * kMatchFrame;
    FillMatchReport(scene, r);
    if (options_.entities) {
      FillEntityReport(scene, r);
      FillHudReport(r);
    }
    r.stateHash = scene.StateHash();
    // JSON: one report a line; text: reports apart by a blank line (as rts sim --runs).
    if (options_.report == "json")
      std::printf("%s\n", r.Json().c_str());
    else
      std::printf("%s%s", reported_ > 0 ? "\n" : "", r.Text().c_str());
    std::fflush(stdout);
    ++reported_;
  }

  client::MatchWorld* world_ = nullptr;
  const ClientOptions& options_;
  std::filesystem::path saveFolder_;
  MatchOptions match_;
  client::MatchSave* save_ = nullptr;
  bool inFrame_ = false;    ///< a frame is running: a scene ending now was left for another
  bool resuming_ = false;   ///< the saved match is being loaded
  bool continued_ = false;  ///< the scene in play is a match continued from the menu
  bool finished_ = false;
  long sceneFrames_ = 0;         ///< frames the current scene has run
  bool sceneReported_ = false;  ///< the current scene's match has reported
  int reported_ = 0;
};

}  // namespace

std::string CheckScript(const std::string& path) {
  std::vector<client::ScriptEvent> events;
  std::string problem;
  client::LoadScript(path, events, problem);
  return problem;
}

int RunClient(const ClientOptions& options) {
  if (!options.content) {
    Log::Error("rts play: no content to play");
    return 1;
  }
  if (!options.screenshot.empty() && options.frames <= 0 && options.script.empty() &&
      !options.headless) {
    Log::Error("rts play: --screenshot needs --frames (the frame to take is the last one)");
    return 1;
  }
  std::vector<client::ScriptEvent> events;
  if (!options.script.empty()) {
    std::string problem;
    if (!client::LoadScript(options.script, events, problem)) {
      Log::Errorf("rts play: {}", problem);
      return 1;
    }
  }
  MainMenu::ClearQuitRequest();
  GameFlow flow(options);
  client::MatchWorld world(*options.content);
  flow.Show(world);
  MatchOptions match = options.match;
  match.onSceneBuilt = [&flow](Scene& scene) { flow.OnSceneBuilt(scene); };
  // The headless fallback is not a match the player left: it keeps no save.
  flow.UseSaveFolder(options.headless ? std::filesystem::path() : client::SaveFolder(), match);
  long resumedFrames = 0;
  bool ownSave = false;
  if (!client::StartClientMatch(world, options, match, resumedFrames, ownSave)) return 1;
  flow.CountResumedFrames(resumedFrames);

  if (options.headless) {
    // Played in fixed frames as any match; only the last one is drawn, offscreen.
    const long frames = std::lround(options.headlessSeconds / kMatchFrame);
    auto progress = [&](bool done) {
      if (const Scene* s = SceneManager::Current(); s && options.progress)
        options.progress(static_cast<double>(flow.sceneFrames()) * kMatchFrame, s->objectCount(),
                         done);
    };
    while (flow.sceneFrames() + 1 < frames && !MatchIsOver()) {
      flow.HeadlessFrame();
      if (flow.sceneFrames() % 150 == 0) progress(false);
    }
    progress(true);
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }

  client::LoopOptions loopOptions;
  loopOptions.window.width = options.width;
  loopOptions.window.height = options.height;
  loopOptions.window.forceGles = options.gles;
  loopOptions.window.vsync = options.vsync;
  // A resumed match counts the frames it had towards --frames.
  loopOptions.frames = options.headless       ? 1
                       : options.frames > 0 ? std::max(1L, options.frames - resumedFrames)
                                            : 0;
  loopOptions.screenshot = options.screenshot;
  loopOptions.uiScale = options.uiScale;
  loopOptions.touchControls = true;
  client::ClientLoop loop;

  // Scripted points are found as the player would see them: the world through the main
  // camera, widgets and the on-screen buttons where they are drawn.
  std::unique_ptr<client::ScriptPlayer> player;
  Vec2 viewport{0, 0};
  if (!events.empty()) {
    player = std::make_unique<client::ScriptPlayer>(
        std::move(events), [&](const client::ScriptPoint& p, Vec2& pixel, std::string& why) {
          switch (p.kind) {
            case client::ScriptPoint::Pixels:
              pixel = p.value;
              return true;
            case client::ScriptPoint::World:
              if (world.WorldToPixel(p.value, viewport, pixel)) return true;
              why = p.Describe() + " is not on screen (behind the camera, or no camera)";
              return false;
            case client::ScriptPoint::Ui:
              // A path ("Faction Row 1/Type/Next") names one widget among look-alikes.
              if (p.text.find('/') != std::string::npos) {
                if (const Scene* s = world.scene();
                    s && FindWidgetByPath(*s, p.text, viewport, pixel))
                  return true;
                why = "no visible widget has the path \"" + p.text + "\"";
                return false;
              }
              if ((GameManager::Instance &&
                   loop.touchControls().Find(p.text, viewport, loop.ButtonPixels(), pixel)) ||
                  world.FindWidget(p.text, viewport, pixel))
                return true;
              why = "no visible widget or button matches \"" + p.text + "\"";
              return false;
          }
          return false;
        });
    // The run lasts until the script is done, and at least --frames.
    loopOptions.frames = std::max(loopOptions.frames, player->EndFrame() + 1);
    loopOptions.feed = [&](long frame, SDL_Window* window, Vec2 v) {
      viewport = v;
      std::string error;
      if (player->Step(frame, window, v, error)) return true;
      Log::Errorf("rts play: {}", error);
      return false;
    };
  }
  bool noDisplay = false;
  if (!loop.Open(loopOptions, "rts play", noDisplay)) return 1;
  world.UseDisplay(loop.renderer(), loop.ui().textFont(), options.contentDir);
  std::optional<client::MatchSave> save;
  if (!options.headless) save.emplace(world.runner(), client::SaveFolder());
  if (save && ownSave) save->ResumedFromSave();
  if (save) flow.UseSave(&*save);
  int status = loop.Run(flow);
  if (save) save->Closed();
  flow.UseSave(nullptr);
  flow.Finish();
  if (!options.record.empty() && !client::WriteClientRecord(world.runner(), options.record))
    status = 1;
  return status;
}

}  // namespace rts
