#pragma once
// The main menu: single-player play, the maps on offer, and quitting.
#include <string>
#include <utility>

#include "platform/asset.h"
#include "platform/object.h"

namespace rts {

class MapCatalog;
class Text;

/// The main menu: continuing the saved match (when the front end has one), single-player play
/// and quitting.
class MainMenu : public Component {
  RTS_COMPONENT(MainMenu)

 public:
  // --- Designer data ---
  std::string SinglePlayerSceneName = "SinglePlayer";  ///< the setup menu's scene
  AssetRef<MapCatalog> MapList;                        ///< the maps listed in `MapListText`
  Ref<Text> MapListText;  ///< optional: each map's name, faction count and description
  Ref<GameObject> ContinueButton;  ///< optional: shown only while there is a match to continue
  Ref<Text> MessageText;           ///< optional: why the saved match could not be continued

  void SinglePlayerMenu();
  /// Asks the front end to continue its saved match (it loads the save between frames).
  void Continue();
  /// Shows `text` in the message widget.
  void ShowMessage(const std::string& text);
  /// Whether the front end has a saved match to offer; read by each new main menu. Not match
  /// state: the save lives outside any match, and a match's record starts at its map.
  static void OfferContinue(bool offered) { continueOffered_ = offered; }
  /// Takes the pending request to continue, if any.
  static bool TakeContinueRequest() { return std::exchange(continueRequested_, false); }
  /// Asks the application to quit.
  void LeaveGame();
  /// Whether something asked the application to quit; the client ends when it has.
  static bool QuitRequested() { return quitRequested_; }
  static void ClearQuitRequest() { quitRequested_ = false; }

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

  RTS_INVOKABLES(MainMenu, RTS_INVOKABLE_ENTRY(MainMenu, "SinglePlayerMenu", &MainMenu::SinglePlayerMenu),
                 RTS_INVOKABLE_ENTRY(MainMenu, "LeaveGame", &MainMenu::LeaveGame),
                 RTS_INVOKABLE_ENTRY(MainMenu, "Continue", &MainMenu::Continue))

 private:
  static inline bool quitRequested_ = false;  // not match state: asks the process to end
  static inline bool continueOffered_ = false;    // not match state: see OfferContinue
  static inline bool continueRequested_ = false;  // not match state: asks the front end
};

}  // namespace rts
