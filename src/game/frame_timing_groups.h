#pragma once
// Which of FrameTiming's groups each game component's hooks count to (`rts bench match`).
#include "platform/frame_timing.h"

namespace rts {

/// Attacks: the attack components, their managers and the attack objects in flight. NPC
/// components: an NPC controller and its components. Unit movement: each unit's movement and
/// the orders' movement manager. Economy: collectors, builders, resources, drop-offs and the
/// managers of resources and workers. Units and buildings: the entities themselves, their
/// health, placement, managers and borders. The rest is everything else (navigation and physics
/// count through their own zones, whoever calls them).
FrameTiming::Group GameTimingGroup(const Component& c);

}  // namespace rts
