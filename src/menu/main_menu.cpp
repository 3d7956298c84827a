/*
 * Handles the main menu's buttons and fills in its list of maps. Single-player play loads its
 * scene directly, while quitting and continuing only set static flags for the application to pick
 * up. OfferContinue must be called before the menu wakes, because Awake decides then whether the
 * button shows.
 */
#include "menu/main_menu.h"

#include <fmt/format.h>

#include "menu/map_catalog.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui.h"

namespace rts {

void MainMenu::Awake() {
  // A new visit to the menu starts with no quit pending.
  quitRequested_ = false;
  // The flags are static and outlive the scene, so an unanswered request is dropped here.
  continueRequested_ = false;
  if (GameObject* button = ContinueButton.get()) {
    button->SetActive(continueOffered_);
    // Without Continue its row's other buttons move over by half its room and stay centred.
    const RectTransform* rect = button->GetComponent<RectTransform>();
    LayoutGroup* row = button->parent() ? button->parent()->GetComponent<LayoutGroup>() : nullptr;
    // With a button 200 wide and a spacing of 20, the padding grows by (200 + 20) / 2 = 110.
    if (!continueOffered_ && rect && row) row->padding.x += (rect->sizeDelta.x + row->spacing.x) / 2;
  }
  Text* list = MapListText.get();
  const MapCatalog* catalog = MapList.get();
  if (!list || !catalog) return;
  std::string text;
  // A maximum of 4 reads "2 to 4 factions", a maximum of 2 just "2 factions".
  for (const SinglePlayerManager::MapsVars& map : catalog->Maps)
    text += fmt::format("{}<b>{}</b>  ({})\n{}", text.empty() ? "" : "\n\n", map.MapName,
                        map.MaxFactions > 2 ? fmt::format("2 to {} factions", map.MaxFactions)
                                            : fmt::format("{} factions", map.MaxFactions),
                        map.MapDescription);
  list->text = text;
}

void MainMenu::SinglePlayerMenu() { SceneManager::LoadScene(SinglePlayerSceneName); }

void MainMenu::LeaveGame() { quitRequested_ = true; }

void MainMenu::Continue() {
  if (continueOffered_) continueRequested_ = true;
}

void MainMenu::ShowMessage(const std::string& text) {
  if (Text* message = MessageText.get()) message->text = text;
}

void MainMenu::VisitFields(FieldVisitor& v) {
  v("SinglePlayerSceneName", SinglePlayerSceneName);
  v("MapList", MapList);
  v("MapListText", MapListText);
  v("ContinueButton", ContinueButton);
  v("MessageText", MessageText);
}

}  // namespace rts
