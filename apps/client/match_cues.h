#pragma once
// The sounds the course of a match calls for that no object in it plays: the win or the loss as
// it ends, and a chime for each new message to the player. Read from the match after each of
// its frames; presentation only, the match never hears back.
#include <string>
#include <vector>

namespace rts {
class Scene;
}

namespace rts::client {

class MatchCues {
 public:
  /// The clips (asset names) to play after this frame of `scene`'s match, in order. A scene seen
  /// for the first time only sets the starting point: a match resumed after its end, or with a
  /// message up, does not replay them.
  std::vector<std::string> After(const Scene* scene);

  static constexpr const char* kVictory = "victory";
  static constexpr const char* kDefeat = "defeat";
  static constexpr const char* kMessage = "message";

 private:
  const Scene* scene_ = nullptr;
  bool over_ = false;
  float messageTimer_ = 0;
};

}  // namespace rts::client
