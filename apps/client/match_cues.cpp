#include "client/match_cues.h"

#include "match/game_manager.h"
#include "ui/ui_manager.h"

namespace rts::client {

std::vector<std::string> MatchCues::After(const Scene* scene) {
  std::vector<std::string> cues;
  const bool over = GameManager::GameState == GameStates::Over;
  const UIManager* ui = UIManager::instance.get();
  const float timer = ui ? ui->PlayerMessageTimer : 0.f;
  if (scene && scene == scene_) {
    // A message restarts the line's timer: a rise is a new message, even one that replaces the
    // last before it ran out.
    if (timer > messageTimer_) cues.emplace_back(kMessage);
    if (over && !over_) {
      const GameManager* gm = GameManager::Instance.get();
      const int player = GameManager::PlayerFactionID;
      const bool lost = gm && player >= 0 && player < static_cast<int>(gm->Factions.size()) &&
                        gm->Factions[static_cast<std::size_t>(player)].Lost;
      cues.emplace_back(lost ? kDefeat : kVictory);
    }
  }
  scene_ = scene;
  over_ = over;
  messageTimer_ = timer;
  return cues;
}

}  // namespace rts::client
