#pragma once
// The HUD as the player sees it, in words: for reports and the client's scripted tests.
#include "game/match_runner.h"

namespace rts {

/// Fills `out` from the scene's HUD; false when there is none.
bool DescribeHud(HudReport& out);

}  // namespace rts
