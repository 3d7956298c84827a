// The event bus's raise operations for upgrades, transports and portals. The payload is read
// for the debug line only; a missing one is written with an empty name.
#include <fmt/format.h>

#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "platform/log.h"
#include "tasks/upgrade.h"
#include "transport/apc.h"
#include "transport/portal.h"

namespace rts {
namespace {

// A null entity gives an empty view, so the operations below can pass their payload on unchecked.
std::string_view NameOf(const FactionEntity* e) { return e ? std::string_view(e->GetName()) : ""; }
// -1 fills the ID in the teleport line when there is no unit.
int FactionIDOf(const FactionEntity* e) { return e ? e->FactionID() : -1; }
// The name is that of the FactionEntity on the APC's own object; an APC without one passes null to
// NameOf and also ends up with an empty name.
std::string_view CarrierName(const APC* apc) {
  return apc ? NameOf(apc->GetComponent<FactionEntity>()) : "";
}
std::string_view PortalName(const Portal* p) { return p ? NameOf(p->building.get()) : ""; }

}  // namespace

void CustomEvents::OnUnitUpgraded(Upgrade<Unit>* upgrade) {
  // The line is written before the raise, so it reads the upgrade before a handler can change it.
  // The raise sits outside the debug check: handlers run either way, and a null upgrade reaches
  // them as null.
  if (DebugEnabled)
    Log::Info(fmt::format("Unit '{}' upgrade is complete",
                          NameOf(upgrade ? upgrade->GetSource() : nullptr)));
  UnitUpgraded.Raise(upgrade);
}

void CustomEvents::OnBuildingUpgraded(Upgrade<Building>* upgrade) {
  if (DebugEnabled)
    Log::Info(fmt::format("Building '{}' upgrade is complete",
                          NameOf(upgrade ? upgrade->GetSource() : nullptr)));
  BuildingUpgraded.Raise(upgrade);
}

void CustomEvents::OnAPCAddUnit(APC* apc, Unit* unit) {
  if (DebugEnabled)
    Log::Info(fmt::format("APC '{}' added unit: {}", CarrierName(apc), NameOf(unit)));
  APCAddUnit.Raise(apc, unit);
}

void CustomEvents::OnAPCRemoveUnit(APC* apc, Unit* unit) {
  if (DebugEnabled)
    Log::Info(fmt::format("APC '{}' removed unit: {}", CarrierName(apc), NameOf(unit)));
  APCRemoveUnit.Raise(apc, unit);
}

void CustomEvents::OnAPCCallUnits(APC* apc, Unit* unit) {
  // The unit is missing from this line but still goes to the handlers.
  if (DebugEnabled) Log::Info(fmt::format("APC '{}' is calling for units.", CarrierName(apc)));
  APCCallUnits.Raise(apc, unit);
}

void CustomEvents::OnUnitTeleport(Portal* from, Portal* to, Unit* unit) {
  if (DebugEnabled)
    Log::Info(fmt::format("Unit '{}' (Faction ID {}) teleported from: '{}' to '{}'", NameOf(unit),
                          FactionIDOf(unit), PortalName(from), PortalName(to)));
  UnitTeleport.Raise(from, to, unit);
}

// Nothing here moves the camera; the call only logs the move and announces it to the handlers.
void CustomEvents::OnPortalDoubleClick(Portal* from, Portal* to, Unit* unit) {
  if (DebugEnabled)
    Log::Info(fmt::format("Moved camera view from '{}' to '{}'", PortalName(from), PortalName(to)));
  PortalDoubleClick.Raise(from, to, unit);
}

}  // namespace rts
