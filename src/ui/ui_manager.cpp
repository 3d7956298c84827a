#include "ui/ui_manager.h"

#include "platform/scene.h"
#include "platform/time.h"

namespace rts {

void UIManager::Awake() {
  if (!instance.Claim(*this)) return;
}

void UIManager::ShowPlayerMessage(const std::string& text, MessageTypes /*type*/) {
  PlayerMessageShown = true;
  PlayerMessage = text;
  PlayerMessageTimer = PlayerMessageReload;
}

void UIManager::Update() {
  if (PlayerMessageTimer > 0) PlayerMessageTimer -= Time::deltaTime;
  // Hidden in the first frame the timer has gone below zero: a message stays for the reload
  // time plus at most one frame.
  if (PlayerMessageTimer < 0) {
    PlayerMessage.clear();
    PlayerMessageShown = false;
  }
}

void UIManager::VisitState(FieldVisitor& v) {
  v("PlayerMessage", PlayerMessage);
  v("PlayerMessageShown", PlayerMessageShown);
  v("PlayerMessageTimer", PlayerMessageTimer);
}

}  // namespace rts
