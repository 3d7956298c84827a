#pragma once
// The game's widget model drawn with Dear ImGui, and the client's part of the widgets: the list
// of a drop-down and the text box of an input field, which the model leaves to the client.
//
// Widgets are drawn in the model's order (RootCanvasesInDrawOrder, GraphicsInDrawOrder) into
// ImGui's background draw list, under the client's own popups. Pointer events reach the widgets
// through the scene's EventSystem inside the game frame; a choice made in a popup is queued and
// handed to the next game frame's feed (platform/player_input.h), so widgets only ever change
// during frames and a replay carries the choice.
#include <functional>
#include <string>
#include <vector>

#include "client/input_map.h"
#include "client/renderer.h"
#include "client/view.h"
#include "platform/object.h"
#include "platform/ui/ui.h"

struct ImFont;

namespace rts::client {

struct UiAction {
  enum Kind : std::uint8_t { Select, Submit } kind;
  Ref<Selectable> target;
  int index = 0;     ///< Select: the option
  std::string text;  ///< Submit: what was typed
};

/// Screen pixels of the widget model (bottom-left origin, y up) to ImGui points (top-left).
struct UiFrame {
  Vec2 viewport{1, 1};  ///< drawable pixels
  Vec2 pixelsPerPoint{1, 1};
  Vec2 ToPoints(Vec2 screen) const {
    return {screen.x / pixelsPerPoint.x, (viewport.y - screen.y) / pixelsPerPoint.y};
  }
  /// A pixel with a top-left origin (as the input gives) to a widget-model screen point.
  Vec2 PixelToScreen(Vec2 pixel) const { return {pixel.x, viewport.y - pixel.y}; }
};

/// The camera as the widget model wants it for world-space canvases.
ScreenProjection ProjectionOf(const ViewCamera& camera, Vec2 viewport);
ScreenProjection ProjectionOf(const FrameView& view);

/// Lines of `text` as drawn in a box `width` points wide at `size` points: explicit breaks kept,
/// long lines wrapped at spaces, "<b>" and "</b>" removed.
std::vector<std::string> LayoutText(const ImFont& font, float size, const std::string& text,
                                    float width);

/// How far a text may shrink to keep its words whole.
inline constexpr float kSmallestTextScale = 0.55f;

/// The size to draw `text` at in a box `width` points wide: `size`, or smaller so that its widest
/// word fits on one line (a population such as "100/100" must not break between digits), but not
/// below `kSmallestTextScale` of `size`; past that the word breaks as `LayoutText` breaks it.
float FitTextSize(const ImFont& font, float size, const std::string& text, float width);

class WidgetDrawer {
 public:
  /// Draws every canvas of the scene; `font` is the one widget text is drawn in.
  /// `camera` places world-space canvases on the screen.
  void Draw(const Scene& scene, const ScreenProjection& camera, const UiFrame& frame, ImFont* font);

  /// In a game frame, after the EventSystem has seen the pointer: a press and release on the
  /// same drop-down or input field opens its popup.
  void TrackPointer(const Scene& scene, const FrameInput& input, const UiFrame& frame,
                    const ScreenProjection* camera);
  /// What the player chose in popups since the last call.
  std::vector<UiAction> TakeActions();
  bool popupOpen() const { return static_cast<bool>(popup_); }

  /// How a sprite's image is found; none (or 0): sprites show their colour.
  std::function<TextureId(const Texture*)> textures;

 private:
  void DrawPopup(const UiFrame& frame);

  Ref<Selectable> pressTarget_;
  Ref<Selectable> popup_;
  bool popupFresh_ = false;  ///< opened this frame: focus its text box
  std::string editText_;
  std::vector<UiAction> actions_;
};

}  // namespace rts::client
