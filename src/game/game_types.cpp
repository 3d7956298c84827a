#include "game/game_types.h"

#include "match/custom_events.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "match/single_player_manager.h"
#include "platform/content/type_registry.h"

namespace rts {

void RegisterGameTypes(TypeRegistry& registry) {
  // Match core
  registry.Component<GameManager>();
  registry.Component<CustomEvents>();
  registry.Component<GodMode>();
  registry.Component<SinglePlayerManager>();
  registry.AssetType<FactionTypeInfo>();
}

}  // namespace rts
