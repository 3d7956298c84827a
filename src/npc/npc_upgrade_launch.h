#pragma once
// What an applied upgrade changes in an NPC controller: the regulator of the upgraded kind is
// swapped for the target kind's wherever the controller's components use it, so that the AI goes
// on producing the right types; and the controller's upgrade manager of that kind forgets the
// tasks that upgrade the same kind.
#include "tasks/upgrade.h"

namespace rts {

class NPCManager;

void LaunchNPCUpgrade(NPCManager& npc, const BuildingUpgrade& upgrade, int upgradeID);
void LaunchNPCUpgrade(NPCManager& npc, const UnitUpgrade& upgrade, int upgradeID);

}  // namespace rts
