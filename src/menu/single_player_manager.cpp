// The setup menu's controller.
//
// Lifetime. The controller registers itself as `instance` when it is created, replacing (and
// destroying) any earlier controller still alive: an earlier one left behind by a refused
// hand-over or a menu visit that never finished must not be what the next visit works on. Its
// object survives the load of the map scene; the rows do not, so `FactionUI` handles test false
// in the match.
//
// Guards. Every read of the chosen map, of its faction types, of the NPC templates and of the
// allowed colours is checked: a menu with no maps, a map without faction types, no NPC
// templates or fewer than two colours logs the problem and carries on with no type, no NPC
// template, or the colour index wrapped into the colours there are.
#include <fmt/format.h>

#include <charconv>

#include "match/single_player_manager.h"
#include "menu/faction_ui_info.h"
#include "menu/map_catalog.h"
#include "npc/npc_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui.h"

namespace rts {
namespace {

constexpr int kMinFactions = 2;  // the player and one opponent

// The label of a difficulty level: the NPC manager's Name, else the template's own name.
std::string TemplateLabel(const TemplateRef& t) {
  if (!t) return "(missing)";
  if (const NPCManager* npc = t->GetComponent<NPCManager>()) return npc->Name;
  return t->name();
}

// Shared by the catalogue and the controller, so both lists obey the same rules. `field` is the
// path of the list, giving for example "/Maps/2/MapScene".
void CheckMaps(const std::vector<SinglePlayerManager::MapsVars>& maps, const std::string& field,
               std::vector<ContentProblem>& out) {
  for (std::size_t i = 0; i < maps.size(); ++i) {
    if (maps[i].MapScene.empty())
      out.push_back({fmt::format("{}/{}/MapScene", field, i), "expected the name of a map scene"});
    if (maps[i].MaxFactions < kMinFactions)
      out.push_back({fmt::format("{}/{}/MaxFactions", field, i),
                     fmt::format("expected at least 2 (a map needs the player and an opponent), "
                                 "got {}",
                                 maps[i].MaxFactions)});
    for (std::size_t t = 0; t < maps[i].FactionTypes.size(); ++t)
      if (!maps[i].FactionTypes[t])
        out.push_back({fmt::format("{}/{}/FactionTypes/{}", field, i, t),
                       "expected the name of a faction type"});
  }
}

}  // namespace

void MapCatalog::CheckContent(std::vector<ContentProblem>& out) const {
  CheckMaps(Maps, "/Maps", out);
}

// --- Creation ------------------------------------------------------------------------------

void SinglePlayerManager::Awake() {
  if (SinglePlayerManager* earlier = instance.get(); earlier && earlier != this)
    if (Scene* s = earlier->scene()) s->DestroyImmediate(earlier->gameObject());
  instance = this;
  if (Scene* s = scene()) s->DontDestroyOnLoad(gameObject());

  // The catalogue's maps follow the controller's own, and CurrentMapID counts through the joined
  // list.
  if (const MapCatalog* catalog = MapList.get())
    Maps.insert(Maps.end(), catalog->Maps.begin(), catalog->Maps.end());
  if (Maps.empty()) {
    Log::Error("[Single Player Manager]: You must include at least one map.");
  } else {
    CurrentMapID = 0;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < Maps.size(); ++i) {
      const MapsVars& map = Maps[i];
      // A faulty map is logged but still listed, so that an option's index in the drop-down stays
      // the map's index in Maps. StartGame refuses it later.
      if (map.MapScene.empty()) Log::Errorf("[Single Player Manager]: Map ID {} is invalid.", i);
      if (map.MaxFactions <= 1)
        Log::Errorf("[Single Player Manager]: Map ID {} max factions ({}) is lower than 2.", i,
                    map.MaxFactions);
      names.push_back(map.MapName);
    }
    if (Dropdown* menu = MapDropDownMenu.get()) {
      menu->ClearOptions();
      menu->AddOptions(names);
      // Set silently and before the listener is added: the map is applied at the end of Awake,
      // when the first factions exist.
      menu->SetValueWithoutNotify(0);
      menu->onValueChanged.AddListener([this](int) { UpdateMap(); });
    } else {
      Log::Error("[Single Player Manager]: You must add a drop down menu to pick the maps.");
    }
  }
  if (npcManagers.empty()) {
    Log::Error("[Single Player Manager]: You must include at least one NPC Manager.");
  } else {
    for (std::size_t i = 0; i < npcManagers.size(); ++i)
      if (!npcManagers[i])
        Log::Errorf("[Single Player Manager]: NPC Manager ID {} has not been defined.", i);
  }
  if (AllowedColors.size() < 2)
    Log::Errorf("[Single Player Manager]: {} allowed colour(s): factions will share colours.",
                AllowedColors.size());

  // The order matters. The first call makes the player on the sample row, the second copies that
  // row for an opponent, and UpdateMap then fills the faction types into both. CurrentMapID must
  // be set by now, since AddFaction reads the map's limit.
  Factions.clear();
  AddFaction();
  AddFaction();
  UpdateMap();
}

void SinglePlayerManager::OnDestroy() {
  // Cleared only if it still names this controller, so the end of a replaced one can't unregister
  // its successor.
  if (instance.get() == this) instance = nullptr;
}

// --- Factions ------------------------------------------------------------------------------

const SinglePlayerManager::MapsVars* SinglePlayerManager::CurrentMap() const {
  // Also covers an empty list, where any index is out of range.
  if (CurrentMapID < 0 || CurrentMapID >= static_cast<int>(Maps.size())) return nullptr;
  return &Maps[static_cast<std::size_t>(CurrentMapID)];
}

Color SinglePlayerManager::AllowedColor(int id) const {
  if (AllowedColors.empty()) return FactionVars{}.FactionColor;
  const int n = static_cast<int>(AllowedColors.size());
  // Wraps in both directions: with 4 colours, 5 gives colour 1 and -1 gives colour 3.
  return AllowedColors[static_cast<std::size_t>(((id % n) + n) % n)];
}

// The index is searched for at each call because RemoveFaction moves later factions down by one. A
// row that belongs to no faction gives -1.
int SinglePlayerManager::IndexOf(const FactionUIInfo& row) const {
  for (std::size_t i = 0; i < Factions.size(); ++i)
    if (Factions[i].FactionUI.get() == &row) return static_cast<int>(i);
  return -1;
}

// Builds the entry, finds its row (the sample for the player, a copy of it for the others), fills
// the row's widgets and appends the entry. Without a sample the faction is still added, only with
// no row.
void SinglePlayerManager::AddFaction() {
  const MapsVars* map = CurrentMap();
  // Without a map only the two factions every match needs are set up.
  const int maxFactions = map ? map->MaxFactions : kMinFactions;
  // A map with room for one faction refuses the opponent here already, and MapProblem then keeps
  // it from starting.
  if (static_cast<int>(Factions.size()) >= maxFactions) {
    Log::Error("[Single Player Manager]: Map maximum factions amount has been reached.");
    return;
  }
  const int index = static_cast<int>(Factions.size());
  FactionVars entry;
  entry.FactionName = "Faction " + std::to_string(index);
  entry.InitialPopulation = MinPopulation;
  entry.FactionColorID = 0;
  entry.FactionColor = AllowedColor(0);

  FactionUIInfo* sample = FactionUISample.get();
  FactionUIInfo* row = nullptr;
  if (index == 0) {
    entry.playerControlled = true;
    // Wrapped: with a single allowed colour the player takes it too.
    entry.FactionColorID = AllowedColors.empty() ? 0 : 1 % static_cast<int>(AllowedColors.size());
    entry.FactionColor = AllowedColor(entry.FactionColorID);
    row = sample;
    if (row) {
      if (Dropdown* difficulty = row->npcManagerMenu.get()) {
        std::vector<std::string> levels;
        // The levels are filled in on the player's row although its menu is hidden there: no other
        // row gets them added, so the opponents' rows have them from being copies of this one.
        for (const TemplateRef& t : npcManagers) levels.push_back(TemplateLabel(t));
        difficulty->ClearOptions();
        difficulty->AddOptions(levels);
        difficulty->SetValueWithoutNotify(0);
        difficulty->gameObject().SetActive(false);
      }
    }
  } else if (sample && scene()) {
    GameObject& copy = scene()->Instantiate(sample->gameObject(), FactionUIParent.get());
    copy.transform().SetLocalScale({1, 1, 1});
    copy.SetName(fmt::format("Faction Row {}", index));
    row = copy.GetComponent<FactionUIInfo>();
    if (row && row->npcManagerMenu) row->npcManagerMenu->gameObject().SetActive(true);
    // The computer's rows show their difficulty where the player's says whose it is.
    if (row && row->PlayerLabel) row->PlayerLabel->SetActive(false);
  }

  if (npcManagers.empty()) {
    Log::Errorf("[Single Player Manager]: No NPC Manager for faction {}: it has none.", index);
  } else {
    // The first template and, below, the first faction type agree with the drop-downs, which are
    // set to option 0.
    entry.npcMgr = npcManagers.front();
  }
  if (map && !map->FactionTypes.empty()) {
    entry.TypeInfo = map->FactionTypes.front();
  } else if (map) {
    Log::Errorf("[Single Player Manager]: Map ID {} has no faction types: faction {} has none.",
                CurrentMapID, index);
  }

  if (row) {
    if (Button* remove = row->RemoveFactionButton.get())
      remove->gameObject().SetActive(Factions.size() > 1);
    if (InputField* population = row->PopulationInput.get())
      population->SetTextWithoutNotify(std::to_string(entry.InitialPopulation));
    if (InputField* name = row->FactionNameInput.get()) name->SetTextWithoutNotify(entry.FactionName);
    if (Dropdown* types = row->FactionTypeMenu.get()) {
      types->ClearOptions();
      const Dropdown* first = sample ? sample->FactionTypeMenu.get() : nullptr;
      // The sample's menu holds the current map's types, put there by UpdateMapUI. The player's
      // row is the sample itself and is left empty here until UpdateMapUI runs.
      if (first && first != types && !first->options.empty()) types->AddOptions(first->options);
      types->SetValueWithoutNotify(0);
    }
    if (Dropdown* difficulty = row->npcManagerMenu.get()) difficulty->SetValueWithoutNotify(0);
    row->Mgr = this;
    entry.FactionUI = row;
  }
  Factions.push_back(entry);
  // Comes after the entry is appended, so that IndexOf can already find the row.
  if (row) row->ShowColor();
}

void SinglePlayerManager::RemoveFaction(int ID) {
  // Index 0 is the player, who can't be removed.
  if (ID <= 0 || ID >= static_cast<int>(Factions.size())) return;
  if (static_cast<int>(Factions.size()) <= kMinFactions) return;
  const auto at = Factions.begin() + ID;
  // Deferred: the row's own remove button may be the widget being clicked.
  if (FactionUIInfo* row = at->FactionUI.get())
    if (Scene* s = row->scene()) s->Destroy(row->gameObject());
  // The entry goes at once while the row's object lives a little longer; until it is gone, IndexOf
  // gives -1 for it.
  Factions.erase(at);
}

// --- The map ---------------------------------------------------------------------------------

void SinglePlayerManager::UpdateMap() {
  if (const Dropdown* menu = MapDropDownMenu.get()) {
    const int choice = menu->value();
    // An invalid choice leaves the map and the factions as they were.
    if (choice < 0 || choice >= static_cast<int>(Maps.size())) return;
    CurrentMapID = choice;
  }
  // Factions are dropped from the end, so the player and the earliest opponents stay: going from 6
  // factions to a map for 4 removes index 5, then 4. The lower bound of two is needed because
  // RemoveFaction refuses to go below it, and with MaxFactions 1 the loop would never end.
  if (const MapsVars* map = CurrentMap())
    while (static_cast<int>(Factions.size()) > std::max(map->MaxFactions, kMinFactions))
      RemoveFaction(static_cast<int>(Factions.size()) - 1);
  UpdateMapUI();
}

void SinglePlayerManager::UpdateMapUI() {
  const MapsVars* map = CurrentMap();
  if (!map) return;
  if (Text* description = MapDescription.get()) description->text = map->MapDescription;
  if (Text* maxFactions = MapMaxFactions.get()) maxFactions->text = std::to_string(map->MaxFactions);
  // A missing type still gets a label, so that option indices match those of FactionTypes.
  std::vector<std::string> names;
  for (const AssetRef<FactionTypeInfo>& type : map->FactionTypes)
    names.push_back(type ? type->Name : std::string("(missing)"));
  if (map->FactionTypes.empty())
    Log::Errorf("[Single Player Manager]: Map ID {} has no faction types: the factions have none.",
                CurrentMapID);
  // Each faction goes back to the first type, with or without a row: an index chosen for the
  // previous map means nothing in this map's list.
  for (FactionVars& entry : Factions) {
    if (FactionUIInfo* row = entry.FactionUI.get())
      if (Dropdown* types = row->FactionTypeMenu.get()) {
        types->ClearOptions();
        types->AddOptions(names);
        types->SetValueWithoutNotify(0);
      }
    entry.TypeInfo = map->FactionTypes.empty() ? AssetRef<FactionTypeInfo>()
                                               : map->FactionTypes.front();
  }
}

// Gives the first reason the chosen map can't start, or an empty string if it can.
std::string SinglePlayerManager::MapProblem() const {
  const MapsVars* map = CurrentMap();
  if (!map) return "[Single Player Manager]: There is no map to start.";
  if (map->MapScene.empty())
    return fmt::format("[Single Player Manager]: Map '{}' can't be started: it names no scene.",
                       map->MapName);
  if (map->MaxFactions < kMinFactions)
    return fmt::format(
        "[Single Player Manager]: Map '{}' can't be started: it has room for {} faction(s), a "
        "match needs 2.",
        map->MapName, map->MaxFactions);
  return {};
}

void SinglePlayerManager::ShowMessage(const std::string& text) {
  Log::Error(text);
  if (Text* message = MessageText.get()) message->text = text;
}

void SinglePlayerManager::StartGame() {
  if (std::string problem = MapProblem(); !problem.empty()) {
    ShowMessage(problem);
    return;
  }
  // CurrentMap can't be null here, since MapProblem reports that case. This object survives the
  // load and takes `Factions` along into the match.
  SceneManager::LoadScene(CurrentMap()->MapScene);
}

void SinglePlayerManager::MainMenu() {
  SceneManager::LoadScene(MainMenuScene);
  // A scene load does not remove this object, so leaving for the main menu has to destroy it
  // explicitly.
  if (Scene* s = scene()) s->Destroy(gameObject());
}

// --- Fields ----------------------------------------------------------------------------------

void SinglePlayerManager::FactionVars::Fields(FieldVisitor& v) {
  v("FactionUI", FactionUI);
  v("TypeInfo", TypeInfo);
  v("FactionName", FactionName);
  v("FactionColor", FactionColor);
  v("FactionColorID", FactionColorID);
  v("playerControlled", playerControlled);
  v("InitialPopulation", InitialPopulation);
  v("npcMgr", npcMgr);
}

void SinglePlayerManager::VisitFields(FieldVisitor& v) {
  v("MainMenuScene", MainMenuScene);
  v("MinPopulation", MinPopulation, AtLeast(1));
  v("Maps", Maps);
  v("MapList", MapList);
  v("AllowedColors", AllowedColors);
  v("npcManagers", npcManagers);
  v("MapDescription", MapDescription);
  v("MapMaxFactions", MapMaxFactions);
  v("MapDropDownMenu", MapDropDownMenu);
  v("FactionUIParent", FactionUIParent);
  v("FactionUISample", FactionUISample);
  v("MessageText", MessageText);
}

// The choices made in the menu, kept apart from the designer data above. CurrentMapID counts into
// Maps as Awake has joined it.
void SinglePlayerManager::VisitState(FieldVisitor& v) {
  v("CurrentMapID", CurrentMapID);
  v("Factions", Factions);
}

void SinglePlayerManager::CheckContent(std::vector<ContentProblem>& out) const {
  // Covers this object's own list; MapCatalog checks the catalogue's under its own path.
  CheckMaps(Maps, "/Maps", out);
  for (std::size_t i = 0; i < npcManagers.size(); ++i)
    if (!npcManagers[i])
      out.push_back({fmt::format("/npcManagers/{}", i), "expected the name of an NPC template"});
}

}  // namespace rts
