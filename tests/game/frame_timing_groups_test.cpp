/*
 * Builds one bare instance of each listed component, with no game object or scene around it, and
 * checks which frame-timing group GameTimingGroup puts it in. The expected groups sit in a table
 * that one loop walks.
 */
#include "game/frame_timing_groups.h"

#include <gtest/gtest.h>

#include "combat/attack_object.h"
#include "combat/building_attack.h"
#include "combat/unit_attack.h"
#include "economy/resource_collector.h"
#include "entities/building_health.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "npc/npc_attack_manager.h"
#include "npc/npc_manager.h"
#include "npc/npc_unit_creator.h"
#include "platform/nav/nav_mesh_agent.h"

namespace rts {
namespace {

TEST(FrameTimingGroups, EachGameComponentCountsToItsSystem) {
  const UnitAttack unitAttack;
  const BuildingAttack buildingAttack;
  const AttackObject arrow;
  const NPCManager npc;
  const NPCUnitCreator creator;
  const NPCAttackManager npcAttack;  // an NPC component, though it plans attacks
  const Unit unit;
  const UnitMovement movement;
  const ResourceCollector collector;
  const BuildingHealth health;
  const NavMeshAgent agent;  // the crowd counts its own time, whoever steps it
  // Rows hold references to the locals above, so each component keeps its concrete type; a
  // Component held by value would be sliced down to the base.
  const struct {
    const Component& c;
    FrameTiming::Group expected;
  } cases[] = {
      {unitAttack, FrameTiming::kAttacks}, {buildingAttack, FrameTiming::kAttacks},
      {arrow, FrameTiming::kAttacks},      {npc, FrameTiming::kNPC},
      {creator, FrameTiming::kNPC},        {npcAttack, FrameTiming::kNPC},
      {unit, FrameTiming::kEntities},      {movement, FrameTiming::kMovement},
      {collector, FrameTiming::kEconomy},  {health, FrameTiming::kEntities},
      {agent, FrameTiming::kOther},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the type name
  // tells which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(GameTimingGroup(c.c), c.expected) << c.c.TypeName();
}

}  // namespace
}  // namespace rts
