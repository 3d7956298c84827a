#pragma once
// The HUD's player-message line: the one way a refusal or a faction's defeat reaches the player.
// The rest of the HUD (read-outs, selection panel, hover bar, task panel, menus) is not built yet;
// this component holds the line as text so that the client can draw it and tests can read it.
#include <string>

#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class UIManager : public Component {
  RTS_COMPONENT(UIManager)

 public:
  enum class MessageTypes : int { Error = 0, Info = 1 };

  static inline SceneSingleton<UIManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  float PlayerMessageReload = 3;  ///< seconds a player message stays [> 0]

  // --- Run-time state --------------------------------------------------------------------------
  std::string PlayerMessage;  ///< the line's text; empty while hidden
  bool PlayerMessageShown = false;
  float PlayerMessageTimer = 0;  ///< seconds left for the current message

  /// Shows `text`, replacing any current message and restarting its time. The type does not
  /// change how the line looks.
  void ShowPlayerMessage(const std::string& text, MessageTypes type);

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override { v("PlayerMessageReload", PlayerMessageReload, Above(0)); }
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::UIManager::MessageTypes, "Error", "Info");
