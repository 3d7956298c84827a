#pragma once
// The maps the menus offer, kept once for the main menu's list and the setup menu's choice.
#include <vector>

#include "match/single_player_manager.h"
#include "platform/asset.h"

namespace rts {

class MapCatalog : public Asset {
  RTS_ASSET(MapCatalog)

 public:
  std::vector<SinglePlayerManager::MapsVars> Maps;  ///< in menu order

  void VisitFields(FieldVisitor& v) override { v("Maps", Maps); }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
