#pragma once
// How a designer script listens to the event bus: subscribe a member handler, and unsubscribe the
// same handler when done. OnEnabled and OnDisabled are plain operations (a script or a button
// calls them by name), not the component's enable and disable hooks.
#include "platform/object.h"

namespace rts {

class Unit;

class CustomEventsExample : public Component {
  RTS_COMPONENT(CustomEventsExample)

 public:
  /// Starts listening to UnitCreated.
  void OnEnabled();
  /// Stops listening (one registration, as many as OnEnabled made).
  void OnDisabled();
  /// Logs "Local player created a new Unit" for a unit of the player's faction.
  void OnUnitCreated(Unit* unit);

  /// The handler lists outlive the scene: a destroyed listener must not stay on them.
  void OnDestroy() override;

  RTS_INVOKABLES(CustomEventsExample,
                 RTS_INVOKABLE_ENTRY(CustomEventsExample, "OnEnabled",
                                     &CustomEventsExample::OnEnabled),
                 RTS_INVOKABLE_ENTRY(CustomEventsExample, "OnDisabled",
                                     &CustomEventsExample::OnDisabled))
};

}  // namespace rts
