#pragma once
// The match as the client loop runs and shows it: fixed frames of the match runner, the scene's
// render model through the renderer, its widget model through ImGui, the pointer handed to the
// scene's EventSystem, and the client's own camera until scenes bring one.
#include <filesystem>
#include <memory>

#include "client/audio_out.h"
#include "client/camera_control.h"
#include "client/client_loop.h"
#include "client/input_feed.h"
#include "client/match_cues.h"
#include "client/scene_view.h"
#include "client/texture_cache.h"
#include "client/widget_view.h"
#include "game/match_runner.h"

struct ImFont;

namespace rts {
class Camera;
}

namespace rts::client {

class MatchWorld : public World {
 public:
  explicit MatchWorld(const Content& content);

  /// Starts the match (false, with the reason logged, when the map does not exist).
  bool Start(const MatchOptions& options);
  /// Once the window is up: the renderer images are made with, the font widget text is drawn
  /// in, and the folder texture files are relative to.
  void UseDisplay(Renderer& renderer, ImFont* font, const std::filesystem::path& contentDir);
  Scene* scene() const { return runner_.scene(); }
  MatchRunner& runner() { return runner_; }
  InputFeed& feed() { return feed_; }

  void Frame(const FrameInput& input, Vec2 viewport) override;
  /// Each of the scene's cameras in depth order into its viewport; without any, the client's own.
  void Render(Renderer& renderer, Vec2 viewport) override;
  ViewCamera View(Vec2 viewport) override;
  void Draw(Renderer& renderer, Vec2 viewport) override;
  void DrawUi(Vec2 viewport) override;
  bool PointerOnGameUi(Vec2 pixel) const override;
  bool PointerOnMinimap(Vec2 pixel) const override;
  TapAction TapActionAt(Vec2 pixel) override;
  /// The match pauses in its next frame (the HUD's pause panel); only the player resumes it.
  void LeftForeground() override;
  void SetFrameFraction(float fraction) override { blend_.SetFraction(fraction); }
  /// The player left the match and there is no menu scene to go back to.
  bool WantsQuit() const override;
  /// Go into every frame the match is fed (and so into its record, for replays).
  void SetScreenMetrics(float dpi, Vec4 safeInsets) override {
    dpi_ = dpi;
    safeInsets_ = safeInsets;
  }

  /// A ground point as drawable pixels (top-left origin) through the main camera; false when
  /// there is no main camera or the point is behind it.
  bool WorldToPixel(Vec2 xz, Vec2 viewport, Vec2& pixel) const;
  /// The centre of the first visible game widget whose text, or the name of what it launches,
  /// contains `text` (ignoring case).
  bool FindWidget(const std::string& text, Vec2 viewport, Vec2& pixel) const;
  /// The match as it stands, for `--report`.
  MatchReport Report(bool entities) const { return runner_.Report(entities); }

 private:
  void FrameScene();
  void DrawCursor();
  /// Health bars over the selected units and building, and over the one under the mouse.
  void DrawHealthBars(Vec2 viewport);
  /// The minimap's frame, the main view's outline on it, attack warnings and the selection box.
  void DrawMapAids(Vec2 viewport);
  static void SetScreen(Vec2 viewport);
  /// The HUD's sound settings to the output when they change; saved after the first time.
  void ApplySoundSettings();
  /// The scene's enabled cameras on active objects, lowest depth first.
  static std::vector<Camera*> SceneCameras(const Scene& scene);
  /// The camera tagged "MainCamera", else the first; null without cameras.
  static const Camera* MainCamera(const Scene& scene);
  static const Camera* MainCamera(const std::vector<Camera*>& cameras);
  static FrameView ViewOf(const Camera& camera, bool main);
  /// How the match view maps the world to the screen (world-space canvases, the EventSystem).
  ScreenProjection MainProjection(const Scene& scene, Vec2 viewport) const;
  /// The same from the scene's cameras found already (each search walks every component).
  ScreenProjection MainProjection(const std::vector<Camera*>& cameras, Vec2 viewport) const;

  MatchRunner runner_;
  AudioOut audio_;  ///< the match's sound, opened with the display
  MatchCues cues_;  ///< the win, the loss and messages, heard from the match's course
  const Content& content_;
  OrbitController camera_;
  SceneDrawer drawer_;
  FrameBlend blend_;  ///< where things stood at the last match frame, for drawing in between
  TerrainView terrain_;
  InputFeed feed_;
  WidgetDrawer widgets_;
  ImFont* font_ = nullptr;
  std::unique_ptr<TextureCache> textures_;
  bool cursorHidden_ = false;
  float dpi_ = 0;
  Vec4 safeInsets_{0, 0, 0, 0};
  /// The player's sound settings as last handed to the output (and saved).
  bool leftForeground_ = false;  ///< for the next frame fed
  float volumeApplied_ = -1;
  bool mutedApplied_ = false;
};

/// The scene's buildings under construction, each with its finished model rising as its health
/// does (presentation only: the match hides the model until the building is complete).
std::vector<RisingModel> RisingBuildings(const Scene& scene);
/// What a building under construction shows: the construction state for its progress alone (the
/// one with the lowest threshold at or above its health), where the match leaves every state it
/// has reached switched on and the last in the designer's list on top. Fills the objects to draw
/// although the match hides them, and those to leave out although it shows them.
void ConstructionStages(const Scene& scene, std::vector<const GameObject*>& shown,
                        std::vector<const GameObject*>& hidden);

/// The player's sound settings (UIManager::SessionVolume and SessionMuted) from a file written
/// by SaveSoundSettings; a missing file keeps the defaults, a bad one is logged and ignored.
void LoadSoundSettings(const std::filesystem::path& path);
/// Writes them to the preferences folder (beside the client's save).
void SaveSoundSettings(float volume, bool muted);

}  // namespace rts::client
