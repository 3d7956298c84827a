/*
 * Sorts a game component into the timing group its hooks count to, by testing its dynamic type
 * against the attack and NPC classes and taking the first match.
 */
#include "game/frame_timing_groups.h"

#include "combat/attack_entity.h"
#include "combat/attack_manager.h"
#include "combat/attack_object.h"
#include "combat/multiple_attack_manager.h"
#include "npc/npc_component.h"
#include "npc/npc_manager.h"

namespace rts {

// A class derived from a tested one lands in the same group; a type that matches neither test
// counts as other.
FrameTiming::Group GameTimingGroup(const Component& c) {
  if (dynamic_cast<const AttackEntity*>(&c) || dynamic_cast<const AttackObject*>(&c) ||
      dynamic_cast<const MultipleAttackManager*>(&c) || dynamic_cast<const AttackManager*>(&c))
    return FrameTiming::kAttacks;
  if (dynamic_cast<const NPCComponent*>(&c) || dynamic_cast<const NPCManager*>(&c))
    return FrameTiming::kNPC;
  return FrameTiming::kOther;
}

}  // namespace rts
