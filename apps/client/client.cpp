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
  void SetFrameFraction(float fraction) override { world_->SetFrameFraction(fraction); }
  /// A match continued from the menu ends the run, as with --resume, once it has --frames in all.
  bool WantsQuit() const override {
    return MainMenu::QuitRequested() ||
           (continued_ && options_.frames > 0 && sceneFrames_ >= options_.frames);
  }
  bool WantsTouchControls() const override { return static_cast<bool>(GameManager::Instance); }
  /// The pause, win and loss panels dim the match: keys that act on it would lie on top.
  bool ShowsTouchControls() const override { return GameManager::GameState == GameStates::Running; }
  void LeftForeground() override { world_->LeftForeground(); }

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

  /// The report of the match in `scene` as it stands (its end report when it has ended).
  MatchReport Report(const Scene& scene, bool entities) const {
    MatchReport r;
    r.map = scene.name();
    r.seed = options_.match.seed;
    r.frames = sceneFrames_;
    r.gameSeconds = static_cast<double>(r.frames) * kMatchFrame;
    FillMatchReport(scene, r);
    if (entities) {
      FillEntityReport(scene, r);
      FillHudReport(r);
    }
    r.stateHash = scene.StateHash();
    return r;
  }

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
    const MatchReport r = Report(scene, options_.entities);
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

namespace {

/// One run of the client, from its first match to the window's end. It lives on the heap: in
/// the browser the loop outlives RunClient's call, frame by frame, until the page goes.
class ClientRun {
 public:
  explicit ClientRun(const ClientOptions& options)
      : options_(options), flow_(options_), world_(*options_.content) {}
  ~ClientRun() {
    if (live == this) live = nullptr;
  }

  /// Everything up to the first frame. False when the client cannot run (the reason logged).
  bool Open();
  /// The loop; `finished` gets the status at its end (see ClientLoop::Run).
  int Run(std::function<int(int)> finished) { return loop_.Run(flow_, std::move(finished)); }
  /// After the last frame: the last report and the record. Returns the exit status.
  int Finish(int status);

  /// The running client, for the page's tools (ClientReportNow, ClientPlayScript).
  static ClientRun* live;
  std::string ReportNow() const;
  std::string PlayScript(const std::string& json);
  std::string Locate(const std::string& pointJson, Vec2& pixel) const;
  void SetScreen(float dpi, Vec4 safeInsets) {
    loop_.SetDensity(dpi);
    loop_.SetSafeInsets(safeInsets);
  }

 private:
  bool Resolve(const client::ScriptPoint& p, Vec2& pixel, std::string& why) const;
  bool Feed(long frame, SDL_Window* window, Vec2 v);

  ClientOptions options_;
  GameFlow flow_;
  client::MatchWorld world_;
  std::vector<client::ScriptEvent> events_;
  client::ClientLoop loop_;
  std::unique_ptr<client::ScriptPlayer> player_;
  /// Scripts handed over while the client runs (the page's rtsScript), each timed from then.
  std::vector<std::unique_ptr<client::ScriptPlayer>> added_;
  Vec2 viewport_{0, 0};
  std::optional<client::MatchSave> save_;
};

ClientRun* ClientRun::live = nullptr;

// Scripted points are found as the player would see them: the world through the main camera,
// widgets and the on-screen buttons where they are drawn.
bool ClientRun::Resolve(const client::ScriptPoint& p, Vec2& pixel, std::string& why) const {
  switch (p.kind) {
    case client::ScriptPoint::Pixels:
      pixel = p.value;
      return true;
    case client::ScriptPoint::World:
      if (world_.WorldToPixel(p.value, viewport_, pixel)) return true;
      why = p.Describe() + " is not on screen (behind the camera, or no camera)";
      return false;
    case client::ScriptPoint::Ui:
      // A path ("Faction Row 1/Type/Next") names one widget among look-alikes.
      if (p.text.find('/') != std::string::npos) {
        if (const Scene* s = world_.scene(); s && FindWidgetByPath(*s, p.text, viewport_, pixel))
          return true;
        why = "no visible widget has the path \"" + p.text + "\"";
        return false;
      }
      if ((GameManager::Instance &&
           loop_.touchControls().Find(p.text, viewport_, loop_.ButtonPixels(), pixel)) ||
          world_.FindWidget(p.text, viewport_, pixel))
        return true;
      why = "no visible widget or button matches \"" + p.text + "\"";
      return false;
  }
  return false;
}

bool ClientRun::Feed(long frame, SDL_Window* window, Vec2 v) {
  viewport_ = v;
  std::string error;
  if (player_ && !player_->Step(frame, window, v, error)) {
    Log::Errorf("rts play: {}", error);
    return false;
  }
  // A handed-over script that cannot go on is dropped; the game goes on.
  for (auto it = added_.begin(); it != added_.end();) {
    if (!(*it)->Step(frame, window, v, error)) {
      Log::Errorf("rts play: the script stops: {}", error);
      it = added_.erase(it);
    } else if (frame >= (*it)->EndFrame()) {
      it = added_.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

bool ClientRun::Open() {
  if (!options_.script.empty()) {
    std::string problem;
    if (!client::LoadScript(options_.script, events_, problem)) {
      Log::Errorf("rts play: {}", problem);
      return false;
    }
  }
  MainMenu::ClearQuitRequest();
  flow_.Show(world_);
  MatchOptions match = options_.match;
  match.onSceneBuilt = [this](Scene& scene) { flow_.OnSceneBuilt(scene); };
  // The headless fallback is not a match the player left: it keeps no save.
  flow_.UseSaveFolder(options_.headless ? std::filesystem::path() : client::SaveFolder(), match);
  long resumedFrames = 0;
  bool ownSave = false;
  if (!client::StartClientMatch(world_, options_, match, resumedFrames, ownSave)) return false;
  flow_.CountResumedFrames(resumedFrames);

  if (options_.headless) {
    // Played in fixed frames as any match; only the last one is drawn, offscreen.
    const long frames = std::lround(options_.headlessSeconds / kMatchFrame);
    auto progress = [&](bool done) {
      if (const Scene* s = SceneManager::Current(); s && options_.progress)
        options_.progress(static_cast<double>(flow_.sceneFrames()) * kMatchFrame,
                          s->objectCount(), done);
    };
    while (flow_.sceneFrames() + 1 < frames && !MatchIsOver()) {
      flow_.HeadlessFrame();
      if (flow_.sceneFrames() % 150 == 0) progress(false);
    }
    progress(true);
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }

  client::LoopOptions loopOptions;
  loopOptions.window.width = options_.width;
  loopOptions.window.height = options_.height;
  loopOptions.window.forceGles = options_.gles;
  loopOptions.window.vsync = options_.vsync;
  // A resumed match counts the frames it had towards --frames.
  loopOptions.frames = options_.headless      ? 1
                       : options_.frames > 0 ? std::max(1L, options_.frames - resumedFrames)
                                             : 0;
  loopOptions.screenshot = options_.screenshot;
  loopOptions.uiScale = options_.uiScale;
  loopOptions.touchControls = true;
  auto resolve = [this](const client::ScriptPoint& p, Vec2& pixel, std::string& why) {
    return Resolve(p, pixel, why);
  };
  if (!events_.empty()) {
    player_ = std::make_unique<client::ScriptPlayer>(std::move(events_), resolve);
    // The run lasts until the script is done, and at least --frames.
    loopOptions.frames = std::max(loopOptions.frames, player_->EndFrame() + 1);
  }
#ifdef __EMSCRIPTEN__
  const bool takesScripts = true;  // the page hands scripts over at any time
#else
  const bool takesScripts = static_cast<bool>(player_);
#endif
  if (takesScripts)
    loopOptions.feed = [this](long frame, SDL_Window* window, Vec2 v) {
      return Feed(frame, window, v);
    };
  bool noDisplay = false;
  if (!loop_.Open(loopOptions, "rts play", noDisplay)) return false;
  world_.UseDisplay(loop_.renderer(), loop_.ui().textFont(), options_.contentDir);
  if (!options_.headless) save_.emplace(world_.runner(), client::SaveFolder());
  if (save_ && ownSave) save_->ResumedFromSave();
  if (save_) flow_.UseSave(&*save_);
  live = this;
  return true;
}

int ClientRun::Finish(int status) {
  live = nullptr;
  if (save_) save_->Closed();
  flow_.UseSave(nullptr);
  flow_.Finish();
  if (!options_.record.empty() && !client::WriteClientRecord(world_.runner(), options_.record))
    status = 1;
  return status;
}

std::string ClientRun::ReportNow() const {
  const Scene* s = SceneManager::Current();
  if (!s || !GameManager::Instance) return {};
  return flow_.Report(*s, true).Json();
}

std::string ClientRun::PlayScript(const std::string& json) {
  std::vector<client::ScriptEvent> events;
  std::string problem;
  if (!client::ParseScript(json, events, problem)) return problem;
  // Timed from the next game frame, on the loop's clock the players step by.
  const double now = static_cast<double>(loop_.framesRun()) * kMatchFrame;
  for (client::ScriptEvent& e : events) e.at += now;
  added_.push_back(std::make_unique<client::ScriptPlayer>(
      std::move(events),
      [this](const client::ScriptPoint& p, Vec2& pixel, std::string& why) {
        return Resolve(p, pixel, why);
      }));
  return {};
}

std::string ClientRun::Locate(const std::string& pointJson, Vec2& pixel) const {
  // A point is read as the script reads one, inside a tap.
  std::vector<client::ScriptEvent> events;
  std::string problem;
  if (!client::ParseScript(R"([{"at": 0, "tap": )" + pointJson + "}]", events, problem))
    return problem;
  std::string why;
  return Resolve(events.at(0).points.at(0), pixel, why) ? std::string() : why;
}

}  // namespace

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
  auto run = std::make_unique<ClientRun>(options);
  if (!run->Open()) return 1;
#ifdef __EMSCRIPTEN__
  // The browser runs the frames from here on; the run goes with its last frame.
  ClientRun* r = run.release();
  return r->Run([r](int status) {
    const int out = r->Finish(status);
    delete r;
    return out;
  });
#else
  return run->Run([&run](int status) { return run->Finish(status); });
#endif
}

std::string ClientReportNow() { return ClientRun::live ? ClientRun::live->ReportNow() : std::string(); }

std::string ClientLocate(const std::string& pointJson, float& x, float& y) {
  if (!ClientRun::live) return "the client is not running";
  Vec2 pixel{0, 0};
  std::string why = ClientRun::live->Locate(pointJson, pixel);
  x = pixel.x;
  y = pixel.y;
  return why;
}

void ClientSetScreen(float dpi, Vec4 safeInsets) {
  if (ClientRun::live) ClientRun::live->SetScreen(dpi, safeInsets);
}

std::string ClientPlayScript(const std::string& json) {
  if (!ClientRun::live) return "the client is not running";
  return ClientRun::live->PlayScript(json);
}

}  // namespace rts
