/*
 * Sorts a component into one of FrameTiming's groups by its runtime type. The answer depends on
 * nothing but the object passed in, and no state is kept between calls.
 */
#include "game/frame_timing_groups.h"

#include "combat/attack_entity.h"
#include "combat/attack_manager.h"
#include "combat/attack_object.h"
#include "combat/multiple_attack_manager.h"
#include "economy/builder.h"
#include "economy/building_drop_off.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_generator.h"
#include "economy/resource_manager.h"
#include "economy/treasure.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building_manager.h"
#include "entities/building_placement.h"
#include "entities/building_placer.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "entities/unit_manager.h"
#include "entities/unit_movement.h"
#include "npc/npc_component.h"
#include "npc/npc_manager.h"
#include "orders/movement_manager.h"

namespace rts {

// Each test casts a pointer, so a mismatch yields null instead of throwing, and a class derived
// from a listed one matches too. The first match wins, so the order of the tests decides the group
// of a type that fits two of them.
FrameTiming::Group GameTimingGroup(const Component& c) {
  if (dynamic_cast<const AttackEntity*>(&c) || dynamic_cast<const AttackObject*>(&c) ||
      dynamic_cast<const MultipleAttackManager*>(&c) || dynamic_cast<const AttackManager*>(&c))
    return FrameTiming::kAttacks;
  if (dynamic_cast<const NPCComponent*>(&c) || dynamic_cast<const NPCManager*>(&c))
    return FrameTiming::kNPC;
  // UnitMovement derives straight from Component, so the FactionEntity test further down would not
  // catch it; without this line its time would fall to kOther.
  if (dynamic_cast<const UnitMovement*>(&c) || dynamic_cast<const MovementManager*>(&c))
    return FrameTiming::kMovement;
  if (dynamic_cast<const ResourceCollector*>(&c) || dynamic_cast<const Builder*>(&c) ||
      dynamic_cast<const Resource*>(&c) || dynamic_cast<const ResourceGenerator*>(&c) ||
      dynamic_cast<const ResourceManager*>(&c) || dynamic_cast<const BuildingDropOff*>(&c) ||
      dynamic_cast<const WorkerManager*>(&c) || dynamic_cast<const Treasure*>(&c))
    return FrameTiming::kEconomy;
  if (dynamic_cast<const FactionEntity*>(&c) || dynamic_cast<const FactionEntityHealth*>(&c) ||
      dynamic_cast<const BuildingPlacer*>(&c) || dynamic_cast<const BuildingPlacement*>(&c) ||
      dynamic_cast<const UnitManager*>(&c) || dynamic_cast<const BuildingManager*>(&c) ||
      dynamic_cast<const Border*>(&c))
    return FrameTiming::kEntities;
  // Reached only after all 23 casts have failed, which makes an unlisted component the costliest
  // to sort.
  return FrameTiming::kOther;
}

}  // namespace rts
