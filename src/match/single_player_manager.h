#pragma once
// The single-player setup's hand-over to the match: the factions chosen in the setup menu. The
// controller's object survives the load of the map scene, where the game manager copies the
// choices into its slots and destroys it.
//
// Only the data the hand-over reads lives here so far; the menu itself (maps, rows, drop-downs
// and their operations) is not built yet.
#include <string>
#include <vector>

#include "match/faction_type_info.h"
#include "platform/object.h"

namespace rts {

class SinglePlayerManager : public Component {
  RTS_COMPONENT(SinglePlayerManager)

 public:
  /// One faction as the player set it up; entry 0 is the player's.
  struct FactionVars {
    AssetRef<FactionTypeInfo> TypeInfo;
    std::string FactionName;
    Color FactionColor{0, 0, 1, 1};
    int FactionColorID = 0;  ///< index of FactionColor in the allowed colours
    bool playerControlled = false;
    int InitialPopulation = 10;  ///< starting population capacity [units]
    TemplateRef npcMgr;          ///< NPC controller template (ignored for the player)

    void Fields(FieldVisitor& v) {
      v("TypeInfo", TypeInfo);
      v("FactionName", FactionName);
      v("FactionColor", FactionColor);
      v("FactionColorID", FactionColorID);
      v("playerControlled", playerControlled);
      v("InitialPopulation", InitialPopulation);
      v("npcMgr", npcMgr);
    }
  };

  std::vector<FactionVars> Factions;  ///< in slot order

  void VisitState(FieldVisitor& v) override { v("Factions", Factions); }
};

}  // namespace rts
