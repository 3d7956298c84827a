// The event bus's raise operations for resources and borders. As for the other raises, the
// payload is only read for the debug line, and a missing one (a resource emptied and gone in the
// same frame) is written with an empty name and ID -1.
#include <fmt/format.h>

#include "economy/resource.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "platform/log.h"

namespace rts {
namespace {

// Builds the debug text for collecting, resource and border events, then hands the payload
// unchanged to the matching event. The two NameOf overloads are told apart by the pointer's static
// type, so units and buildings go to the FactionEntity form. The text is put together inside the
// DebugEnabled test, so no formatting is done while debugging is off, and before the raise, so it
// shows the payload as it was before the handlers ran.
std::string_view NameOf(const FactionEntity* e) { return e ? std::string_view(e->GetName()) : ""; }
int FactionIDOf(const FactionEntity* e) { return e ? e->FactionID() : -1; }
std::string_view NameOf(const Resource* r) { return r ? std::string_view(r->GetResourceName()) : ""; }
int IDOf(const Resource* r) { return r ? r->ID : -1; }

// Unit 'Worker' of faction 0 and resource 'Gold' with ID 7 give "Unit 'Worker' (Faction ID 0)
// stopped collecting resource: 'Gold' (ID: 7)"; with a null resource the end is "'' (ID: -1)".
std::string CollectLine(const Unit* unit, std::string_view what, const Resource* resource) {
  return fmt::format("Unit '{}' (Faction ID {}) {}: '{}' (ID: {})", NameOf(unit),
                     FactionIDOf(unit), what, NameOf(resource), IDOf(resource));
}

std::string BorderLine(const Border* border, std::string_view what) {
  // A null border and a border whose building pointer is null both end as a null centre, which the
  // helpers accept.
  const Building* centre = border ? border->building.get() : nullptr;
  return fmt::format("Border attached to building '{}' (Faction ID {}) has been {}.",
                     NameOf(centre), FactionIDOf(centre), what);
}

}  // namespace

void CustomEvents::OnUnitStartCollecting(Unit* unit, Resource* resource) {
  if (DebugEnabled) Log::Info(CollectLine(unit, "start collecting resource", resource));
  UnitStartCollecting.Raise(unit, resource);
}

void CustomEvents::OnUnitStopCollecting(Unit* unit, Resource* resource) {
  if (DebugEnabled) Log::Info(CollectLine(unit, "stopped collecting resource", resource));
  UnitStopCollecting.Raise(unit, resource);
}

void CustomEvents::OnUnitCollectionOrder(Unit* unit, Resource* resource) {
  if (DebugEnabled)
    Log::Info(CollectLine(unit, "has been ordered to collect resource", resource));
  UnitCollectionOrder.Raise(unit, resource);
}

void CustomEvents::OnResourceEmpty(Resource* resource) {
  if (DebugEnabled) Log::Info(fmt::format("Resource '{}' is now empty", NameOf(resource)));
  // A null resource is still raised, so a handler has to check it before reading.
  ResourceEmpty.Raise(resource);
}

void CustomEvents::OnResourceSelected(Resource* resource) {
  if (DebugEnabled) Log::Info(fmt::format("Resource '{}' is selected", NameOf(resource)));
  ResourceSelected.Raise(resource);
}

void CustomEvents::OnResourceDeselected(Resource* resource) {
  if (DebugEnabled) Log::Info(fmt::format("Resource '{}' is deselected", NameOf(resource)));
  ResourceDeselected.Raise(resource);
}

void CustomEvents::OnBorderActivated(Border* border) {
  if (DebugEnabled) Log::Info(BorderLine(border, "activated"));
  BorderActivated.Raise(border);
}

void CustomEvents::OnBorderDeactivated(Border* border) {
  if (DebugEnabled) Log::Info(BorderLine(border, "deactivated"));
  BorderDeactivated.Raise(border);
}

}  // namespace rts
