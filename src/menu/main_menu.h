#pragma once
// The main menu: single-player play, the maps on offer, and quitting.
#include <string>

#include "platform/asset.h"
#include "platform/object.h"

namespace rts {

class MapCatalog;
class Text;

/// The main menu: single-player play and quitting.
class MainMenu : public Component {
  RTS_COMPONENT(MainMenu)

 public:
  // --- Designer data ---
  std::string SinglePlayerSceneName = "SinglePlayer";  ///< the setup menu's scene
  AssetRef<MapCatalog> MapList;                        ///< the maps listed in `MapListText`
  Ref<Text> MapListText;  ///< optional: each map's name, faction count and description

  void SinglePlayerMenu();
  /// Asks the application to quit.
  void LeaveGame();
  /// Whether something asked the application to quit; the client ends when it has.
  static bool QuitRequested() { return quitRequested_; }
  static void ClearQuitRequest() { quitRequested_ = false; }

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

  RTS_INVOKABLES(MainMenu, RTS_INVOKABLE_ENTRY(MainMenu, "SinglePlayerMenu", &MainMenu::SinglePlayerMenu),
                 RTS_INVOKABLE_ENTRY(MainMenu, "LeaveGame", &MainMenu::LeaveGame))

 private:
  static inline bool quitRequested_ = false;  // not match state: asks the process to end
};

}  // namespace rts
