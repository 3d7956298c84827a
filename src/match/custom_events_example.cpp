#include "match/custom_events_example.h"

#include "entities/unit.h"
#include "match/custom_events.h"
#include "match/game_manager.h"
#include "platform/log.h"

namespace rts {
namespace {

UnitEventHandler Handler(CustomEventsExample* self) {
  return UnitEventHandler::Bind<&CustomEventsExample::OnUnitCreated>(self);
}

}  // namespace

void CustomEventsExample::OnEnabled() { CustomEvents::UnitCreated.Subscribe(Handler(this)); }

void CustomEventsExample::OnDisabled() { CustomEvents::UnitCreated.Unsubscribe(Handler(this)); }

void CustomEventsExample::OnUnitCreated(Unit* unit) {
  // A free unit belongs to nobody, also while no player faction has been found (ID -1).
  if (!unit || unit->IsFree() || unit->FactionID() != GameManager::PlayerFactionID) return;
  Log::Info("Local player created a new Unit");
}

void CustomEventsExample::OnDestroy() {
  // Every registration goes: the bus would otherwise call into a destroyed component.
  for (std::size_t n = CustomEvents::UnitCreated.HandlerCount();;) {
    OnDisabled();
    const std::size_t after = CustomEvents::UnitCreated.HandlerCount();
    if (after == n) break;
    n = after;
  }
}

}  // namespace rts
