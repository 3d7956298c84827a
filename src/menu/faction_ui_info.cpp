/*
 * Turns edits in one setup-menu row into changes to the faction entry that row stands for. Awake
 * connects the widgets to handlers, and each handler looks its entry up afresh through Faction(),
 * then reads the widget and writes to the manager's Factions list. The row holds no copy of the
 * faction's data, so the manager's list is the single record of the choices. Until Mgr is set and
 * lists this row, the handlers leave the setup unchanged.
 */
#include "menu/faction_ui_info.h"

#include <charconv>

#include "platform/log.h"
#include "platform/ui/ui.h"

namespace rts {
namespace {

/// The whole text as an int; false for anything else (empty, signs only, trailing text, too big).
bool ParseWhole(const std::string& text, int& out) {
  // from_chars takes a leading minus but no plus sign or leading spaces, and stops at the first
  // character that doesn't fit: "12a" yields 12 with ptr short of end, so the last test rejects
  // it.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

void FactionUIInfo::Awake() {
  // Listeners are not copied with the row, so every copy wires its own widgets here.
  if (Button* color = ColorButton.get()) color->onClick.AddListener([this] { ChangeColor(); });
  if (Button* remove = RemoveFactionButton.get())
    remove->onClick.AddListener([this] { RemoveFaction(); });
  if (Dropdown* difficulty = npcManagerMenu.get())
    difficulty->onValueChanged.AddListener([this](int) { OnDifficultyLevelChange(); });
  if (Dropdown* types = FactionTypeMenu.get())
    types->onValueChanged.AddListener([this](int) { OnFactionTypeChange(); });
  // Text is taken when editing ends: checked per keystroke, a population of 12 could never be
  // typed past its first digit while the minimum is 5.
  if (InputField* name = FactionNameInput.get())
    name->onEndEdit.AddListener([this](const std::string&) { OnFactionNameChange(); });
  if (InputField* population = PopulationInput.get())
    population->onEndEdit.AddListener([this](const std::string&) { OnPopulationChange(); });
}

// The result points into a vector, so use it at once and don't keep it across anything that adds
// or removes factions. A non-null result also proves Mgr is live, which is why handlers use Mgr
// unchecked after testing it.
SinglePlayerManager::FactionVars* FactionUIInfo::Faction() const {
  SinglePlayerManager* mgr = Mgr.get();
  if (!mgr) return nullptr;
  const int i = mgr->IndexOf(*this);
  return i < 0 ? nullptr : &mgr->Factions[static_cast<std::size_t>(i)];
}

void FactionUIInfo::OnDifficultyLevelChange() {
  SinglePlayerManager::FactionVars* faction = Faction();
  const Dropdown* menu = npcManagerMenu.get();
  if (!faction || !menu) return;
  // The dropdown's position is used directly as an index into npcManagers, so its options must
  // keep that list's order.
  const int choice = menu->value();
  if (choice < 0 || choice >= static_cast<int>(Mgr->npcManagers.size())) {
    Log::Error("[Faction UI Info]: NPC Manager hasn't been defined in the Single Player Manager.");
    return;
  }
  faction->npcMgr = Mgr->npcManagers[static_cast<std::size_t>(choice)];
}

void FactionUIInfo::OnFactionTypeChange() {
  SinglePlayerManager::FactionVars* faction = Faction();
  const Dropdown* menu = FactionTypeMenu.get();
  // Mgr is tested here because this line runs before the check on faction.
  const SinglePlayerManager::MapsVars* map = Mgr ? Mgr->CurrentMap() : nullptr;
  if (!faction || !menu) return;
  const int choice = menu->value();
  if (!map || choice < 0 || choice >= static_cast<int>(map->FactionTypes.size())) {
    Log::Error("[Faction UI Info]: Faction type hasn't been defined in the Single Player Manager.");
    return;
  }
  faction->TypeInfo = map->FactionTypes[static_cast<std::size_t>(choice)];
}

void FactionUIInfo::ChangeColor() {
  SinglePlayerManager::FactionVars* faction = Faction();
  if (!faction) return;
  const int count = static_cast<int>(Mgr->AllowedColors.size());
  if (count == 0) {
    Log::Error("[Faction UI Info]: There are no allowed colours to cycle through.");
    return;
  }
  // Wraps round to the first colour: with three allowed colours, ID 2 becomes (2 + 1) % 3 = 0.
  faction->FactionColorID = (faction->FactionColorID + 1) % count;
  faction->FactionColor = Mgr->AllowedColors[static_cast<std::size_t>(faction->FactionColorID)];
  ShowColor();
}

void FactionUIInfo::ShowColor() {
  const SinglePlayerManager::FactionVars* faction = Faction();
  if (!faction) return;
  if (Image* image = ColorImg.get()) image->color = faction->FactionColor;
  const auto& colors = Mgr->AllowedColors;
  // The empty check guards the modulo below against a zero divisor. With a single allowed colour,
  // the preview shows that same colour.
  if (Image* next = NextColorImg.get(); next && !colors.empty())
    next->color = colors[static_cast<std::size_t>(faction->FactionColorID + 1) % colors.size()];
}

void FactionUIInfo::OnFactionNameChange() {
  SinglePlayerManager::FactionVars* faction = Faction();
  InputField* input = FactionNameInput.get();
  if (!faction || !input) return;
  if (input->text().empty()) {
    // The name stays, and so does what the row shows.
    input->SetTextWithoutNotify(faction->FactionName);
    return;
  }
  faction->FactionName = input->text();
}

void FactionUIInfo::OnPopulationChange() {
  SinglePlayerManager::FactionVars* faction = Faction();
  InputField* input = PopulationInput.get();
  if (!faction || !input) return;
  int value = 0;
  if (!ParseWhole(input->text(), value)) {
    // Text that isn't a whole number is replaced by the stored population, which stays as it was.
    input->SetTextWithoutNotify(std::to_string(faction->InitialPopulation));
  } else if (value < Mgr->MinPopulation) {
    input->SetTextWithoutNotify(std::to_string(Mgr->MinPopulation));
  } else {
    faction->InitialPopulation = value;
  }
}

void FactionUIInfo::RemoveFaction() {
  SinglePlayerManager* mgr = Mgr.get();
  if (!mgr) return;
  // IndexOf gives -1 for a row without an entry, and the manager ignores such an ID.
  mgr->RemoveFaction(mgr->IndexOf(*this));
}

void FactionUIInfo::VisitFields(FieldVisitor& v) {
  v("ColorImg", ColorImg);
  v("NextColorImg", NextColorImg);
  v("ColorButton", ColorButton);
  v("FactionNameInput", FactionNameInput);
  v("PopulationInput", PopulationInput);
  v("npcManagerMenu", npcManagerMenu);
  v("FactionTypeMenu", FactionTypeMenu);
  v("RemoveFactionButton", RemoveFactionButton);
  v("PlayerLabel", PlayerLabel);
  v("Mgr", Mgr);
}

}  // namespace rts
