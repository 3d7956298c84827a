/*
 * Stores the manager and faction handed to an NPC component, answers its faction ID from them, and
 * visits both references as its state.
 */
#include "npc/npc_component.h"

#include "match/faction_manager.h"
#include "npc/npc_manager.h"

namespace rts {

void NPCComponent::InitManagers(NPCManager& manager, FactionManager& faction) {
  npcMgr = &manager;
  factionMgr = &faction;
}

int NPCComponent::FactionID() const {
  const FactionManager* fm = factionMgr.get();
  return fm ? fm->FactionID : -1;
}

void NPCComponent::VisitState(FieldVisitor& v) {
  v("npcMgr", npcMgr);
  v("factionMgr", factionMgr);
}

}  // namespace rts
