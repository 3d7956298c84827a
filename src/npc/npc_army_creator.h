#pragma once
// Has the NPC faction train its soldiers: activates the unit regulators of the soldier kinds
// through the unit creator and raises their minimum amounts, one a frame, to their maximum.
#include <memory>
#include <vector>

#include "common/ranges.h"
#include "npc/npc_component.h"
#include "npc/npc_unit_regulator.h"

namespace rts {

class NPCArmyCreator : public NPCComponent {
  RTS_COMPONENT(NPCArmyCreator)

 public:
  // --- Designer data ---
  /// Soldier kinds; an upgrade of one kind swaps its entry for the upgraded kind's.
  std::vector<AssetRef<NPCUnitRegulator>> armyUnitRegulators;
  /// Kept for content compatibility. Forced creation is not built: when true the minimums are
  /// simply not raised, and the reload range is not read.
  bool forceArmyCreation = false;
  FloatRange forceCreationReloadRange{10, 15};  ///< not read [0, 3600 s]

  // --- Run-time state ---
  std::vector<std::shared_ptr<NPCUnitRegulator>> armyUnitRegulatorIns;
  float forceCreationTimer = 0;  ///< not used
  bool isActive = false;         ///< some soldier kind's minimum is still below its maximum

  /// (Re-)activates every soldier kind; also after an upgrade swapped one, so that the new
  /// kind's minimum is raised too.
  void ActivateArmyUnitRegulators();

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
