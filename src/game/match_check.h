#pragma once
// `rts sim --check`: the whole game's invariants, held against the world while a match runs.
//
// Rules, each by the name a failure carries:
//   "faction lists"     a faction manager's lists hold only live entities of that faction
//   "population"        a slot's population in use equals its live units' slots plus the slots
//                       its queued unit tasks reserved, and neither it nor the capacity is
//                       negative (going above the capacity is allowed: a 2-slot unit launched at
//                       capacity − 1, or a population building lost)
//   "stocks"            no faction's stock of any resource is negative
//   "worker positions"  a position is held only by a live unit working on that building or
//                       resource, and the taken count equals the positions held
//   "held targets"      no work or attack component of a unit in play keeps a destroyed target
//                       for more than the one frame it has to let it go
//   "npc books"         every NPC controller's counts equal the world (npc_check.h)
#include <cstdint>
#include <string>
#include <vector>

namespace rts {

class Scene;

struct CheckFailure {
  std::string rule;     ///< one of the names above
  long frame = 0;       ///< frames run when it was found
  std::string details;  ///< what broke, naming the entities
  /// "<rule> broken at frame <frame>: <details>"
  std::string Text() const;
};

class MatchChecker {
 public:
  /// Checks the scene between frames, `frame` frames into the match: every rule once a game
  /// second (the first frame, then every 30th), and the held-target rule again on the frame
  /// after, to tell a target let go late from one kept. Empty while all hold.
  std::string AfterFrame(const Scene& scene, long frame);

 private:
  /// Components found holding a destroyed target at the last check (handles).
  std::vector<std::uint32_t> staleHolders_;
  long staleFrame_ = -1;
};

/// Every rule except the one that needs two frames, at once: the first broken one's rule and
/// details (frame 0), or an empty rule when all hold. For tests and one-off checks.
CheckFailure CheckMatchRules(const Scene& scene);

}  // namespace rts
