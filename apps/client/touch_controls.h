#pragma once
// The on-screen buttons that stand in for the desktop's keys on a phone, finger-sized squares in
// a block inside the safe area: columns at the left edge in landscape (as many as the height
// needs), rows along the bottom edge in portrait. The game's HUD keeps clear of the block: the
// loop adds what it takes (Reserved) to the safe-area insets it hands the game. Each presses a
// key of the game's through the input mapping, so a button and its key are one control:
//   Add        holds the multiple-selection key (left Shift) while lit
//   Deselect   Escape: deselects everything
//   Idle       I: selects the idle units
//   Follow     Space: the camera follows the one selected unit
//   1 .. 4     selection groups: a tap recalls the group (Escape, then the number), a long
//              press assigns the selection to it (the number with units selected)
#include <string>
#include <string_view>
#include <vector>

#include "client/input_map.h"
#include "platform/ui/rect_transform.h"

namespace rts::client {

class TouchControls {
 public:
  struct Button {
    std::string label;
    enum Kind : std::uint8_t { Toggle, Tap, Group } kind;
    int key;  ///< SDL key code
  };

  TouchControls();

  const std::vector<Button>& buttons() const { return buttons_; }
  /// Each button's rectangle in drawable pixels (top-left origin), for a viewport and a
  /// button side in pixels, inside the safe-area insets.
  std::vector<Rect> Layout(Vec2 viewport, float buttonPixels) const;
  /// The strip the block takes along its edge, as insets beyond the safe-area ones (left, right,
  /// top, bottom, pixels).
  Vec4 Reserved(Vec2 viewport, float buttonPixels) const;
  /// The screen's safe-area insets in drawable pixels (left, right, top, bottom).
  void SetInsets(Vec4 insets) { insets_ = insets; }
  /// The centre of the first button whose label contains `text` (ignoring case).
  bool Find(std::string_view text, Vec2 viewport, float buttonPixels, Vec2& centre) const;

  /// Inside the UI frame: draws the buttons and presses their keys. `now` is the loop's clock
  /// in seconds (game time in scripted runs, so a scripted long press is the same everywhere).
  void Draw(InputMapper& input, Vec2 viewport, Vec2 pixelsPerPoint, float buttonPoints,
            double now, double longPressSeconds);

  bool additive() const { return additive_; }

 private:
  std::vector<Button> buttons_;
  struct Grid {
    bool columns = true;  ///< landscape: a block of columns at the left; else rows at the bottom
    int count = 1;        ///< columns (landscape) or rows (portrait)
    int per = 1;          ///< buttons in each
  };
  Grid Arrange(Vec2 viewport, float buttonPixels) const;

  Vec4 insets_{0, 0, 0, 0};
  bool additive_ = false;
  int pressed_ = -1;  ///< the button held down, if any
  double pressStart_ = 0;
};

}  // namespace rts::client
