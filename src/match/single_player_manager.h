#pragma once
// The single-player setup menu's controller: the maps on offer, the factions being set up and
// their rows in the menu. Its object survives the load of the map scene, where the game manager
// copies the choices into its slots and destroys it (GameManager::InitSinglePlayerGame).
#include <string>
#include <vector>

#include "match/faction_type_info.h"
#include "platform/object.h"

namespace rts {

class Dropdown;
class FactionUIInfo;
class MapCatalog;
class Text;

class SinglePlayerManager : public Component {
  RTS_COMPONENT(SinglePlayerManager)

 public:
  /// One map on offer.
  struct MapsVars {
    std::string MapScene;                              ///< scene to load; empty is invalid
    std::string MapName = "Map";                       ///< shown in the map choice
    std::string MapDescription = "Description";
    int MaxFactions = 4;                               ///< at most this many factions [>= 2]
    std::vector<AssetRef<FactionTypeInfo>> FactionTypes;  ///< offered here; the first is the default

    void Fields(FieldVisitor& v) {
      v("MapScene", MapScene);
      v("MapName", MapName);
      v("MapDescription", MapDescription);
      v("MaxFactions", MaxFactions);
      v("FactionTypes", FactionTypes);
    }
  };

  /// One faction as the player set it up; entry 0 is the player's.
  struct FactionVars {
    Ref<FactionUIInfo> FactionUI;  ///< the row that edits it (gone once the menu scene is)
    AssetRef<FactionTypeInfo> TypeInfo;
    std::string FactionName;
    Color FactionColor{0, 0, 1, 1};
    int FactionColorID = 0;  ///< index of FactionColor in the allowed colours
    bool playerControlled = false;
    int InitialPopulation = 10;  ///< starting population capacity [units]
    TemplateRef npcMgr;          ///< NPC controller template (ignored for the player)

    void Fields(FieldVisitor& v);  // beside the row type, in the menu sources
  };

  /// The live controller. A plain handle, not a match static: the controller outlives the menu
  /// scene into the match, and the handle tests false once the controller is destroyed.
  static inline Ref<SinglePlayerManager> instance;  // not match state: the setup crosses scenes

  // --- Designer data ---
  std::string MainMenuScene = "Menu";  ///< loaded by MainMenu()
  int MinPopulation = 5;               ///< smallest starting population; a new faction's [>= 1]
  std::vector<MapsVars> Maps;          ///< the maps on offer, in menu order
  /// Maps shared with the main menu's list; appended to `Maps` when the controller is created.
  AssetRef<MapCatalog> MapList;
  std::vector<Color> AllowedColors;  ///< what a faction's colour cycles through
  std::vector<TemplateRef> npcManagers;  ///< NPC controller templates, one per difficulty
  Ref<Text> MapDescription;              ///< optional: the chosen map's description
  Ref<Text> MapMaxFactions;              ///< optional: the chosen map's largest faction count
  Ref<Dropdown> MapDropDownMenu;         ///< the map choice
  Ref<GameObject> FactionUIParent;       ///< where copies of the sample row go
  Ref<FactionUIInfo> FactionUISample;    ///< the first row; the others are copies of it
  Ref<Text> MessageText;                 ///< optional: why Start was refused

  // --- Run-time state ---
  int CurrentMapID = -1;               ///< index into Maps; 0 once the menu has started
  std::vector<FactionVars> Factions;   ///< in slot order

  /// Adds a faction (the first is the player's) unless the map's maximum is reached.
  void AddFaction();
  /// Removes entry `ID` unless it is the player's, only two are left or there is no such entry.
  void RemoveFaction(int ID);
  /// The map choice changed: trims the factions to the new map's maximum.
  void UpdateMap();
  /// Shows the chosen map and offers its faction types in every row.
  void UpdateMapUI();
  /// Loads the chosen map; refused with a message when it cannot be played.
  void StartGame();
  /// Back to the main menu; the controller goes.
  void MainMenu();

  /// The chosen map, or null when there is none.
  const MapsVars* CurrentMap() const;
  /// Why the chosen map cannot be played; empty when it can.
  std::string MapProblem() const;
  /// Index of the entry `row` edits; -1 when it edits none.
  int IndexOf(const FactionUIInfo& row) const;

  void Awake() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

  RTS_INVOKABLES(SinglePlayerManager,
                 RTS_INVOKABLE_ENTRY(SinglePlayerManager, "AddFaction", &SinglePlayerManager::AddFaction),
                 RTS_INVOKABLE_ENTRY(SinglePlayerManager, "StartGame", &SinglePlayerManager::StartGame),
                 RTS_INVOKABLE_ENTRY(SinglePlayerManager, "MainMenu", &SinglePlayerManager::MainMenu),
                 RTS_INVOKABLE_ENTRY(SinglePlayerManager, "UpdateMap", &SinglePlayerManager::UpdateMap))

 private:
  /// The colour at `id`, wrapped into the allowed colours (blue when there are none).
  Color AllowedColor(int id) const;
  void ShowMessage(const std::string& text);
};

}  // namespace rts
