#pragma once
// One faction's row in the single-player setup menu. The row wires its own widgets when it is
// created, so a copy of the sample row edits its own faction.
#include "match/single_player_manager.h"
#include "platform/object.h"

namespace rts {

class Button;
class Dropdown;
class Image;
class InputField;

class FactionUIInfo : public Component {
  RTS_COMPONENT(FactionUIInfo)

 public:
  // --- Designer data ---
  Ref<Image> ColorImg;               ///< shows the faction's colour
  Ref<Image> NextColorImg;           ///< optional: the colour the next press gives
  Ref<Button> ColorButton;           ///< cycles the colour
  Ref<InputField> FactionNameInput;  ///< the name, taken when editing ends
  Ref<InputField> PopulationInput;   ///< the starting population, checked when editing ends
  Ref<Dropdown> npcManagerMenu;      ///< difficulty; hidden on the player's row
  Ref<Dropdown> FactionTypeMenu;     ///< faction type
  Ref<Button> RemoveFactionButton;   ///< hidden on the first two rows
  Ref<GameObject> PlayerLabel;       ///< optional: says whose row it is; on the player's only
  Ref<SinglePlayerManager> Mgr;      ///< set when the row is given its faction

  /// The entry this row edits; null while it edits none.
  SinglePlayerManager::FactionVars* Faction() const;

  void OnDifficultyLevelChange();
  void OnFactionTypeChange();
  void ChangeColor();
  void OnFactionNameChange();
  void OnPopulationChange();
  void RemoveFaction();
  /// The colour image (and the next-colour image) follow the entry's colour.
  void ShowColor();

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace rts
