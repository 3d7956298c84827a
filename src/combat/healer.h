#pragma once
// The unit component that walks to a wounded unit of its own faction and restores
// healthPerSecond once a second while it stays within maxDistance, until the target is at full
// health.
#include <vector>

#include "combat/unit_aid.h"

namespace rts {

class Healer : public UnitAid {
  RTS_COMPONENT(Healer)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  int healthPerSecond = 5;  ///< health added per tick [>= 0]
  std::vector<AssetRef<AudioClip>> healingAudio;  ///< looping sounds while healing

  /// Refuses no target, the current one, a unit of another faction, a dead or a full-health one.
  void SetTargetLocal(Unit* newTarget) override;
  bool Stop() override;

  void VisitFields(FieldVisitor& v) override;

  /// The target no longer needs or may receive healing (shared with the break condition).
  bool CannotHeal(const Unit& target) const;

 protected:
  void Update() override;
  void OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                           const std::vector<AssetRef<AudioClip>>& inProgressAudio) override;
  void OnInProgress() override;
  void OnTargetSearch() override;
};

}  // namespace rts
