#pragma once
// The base of every NPC component, and the field helpers they share.
#include "common/ranges.h"
#include "platform/object.h"

namespace rts {

class NPCManager;
class FactionManager;

/// One part of an NPC faction's controller. It lives on a direct child of the NPC manager's
/// object and is handed its manager and faction by NPCManager::Init; until then both are empty,
/// so creation and enabling hooks (which run while the tree is being copied) must not use them.
class NPCComponent : public Component {
 public:
  // --- Run-time state ---
  Ref<NPCManager> npcMgr;
  Ref<FactionManager> factionMgr;

  virtual void InitManagers(NPCManager& manager, FactionManager& faction);
  /// The faction's ID, -1 before InitManagers.
  int FactionID() const;

  void VisitState(FieldVisitor& v) override;

 protected:
  NPCComponent() = default;
  NPCComponent(const NPCComponent&) = default;
};

/// A designer range field whose two ends share one limit: VisitRange(v, "spawnReloadRange", r,
/// Between(0, 3600)). The record's own fields carry no limit, so the range is given here.
template <class R>
void VisitRange(FieldVisitor& v, std::string_view name, R& range, const FieldLimit& limit) {
  if (!v.BeginRecord(name)) return;
  v("min", range.min, limit);
  v("max", range.max, limit);
  v.EndRecord();
}

}  // namespace rts
