#pragma once
// The unit component that walks to a wounded unit of its own faction and restores
// healthPerSecond once a second while it stays within maxDistance, until the target is at full
// health.
#include <vector>

#include "economy/unit_component.h"

namespace rts {

class Healer : public UnitComponent<Unit> {
  RTS_COMPONENT(Healer)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  float stoppingDistance = 5;  ///< how close it stops from its target [>= 0, metres]
  float maxDistance = 7;       ///< healing breaks off beyond this [>= 0, metres]
  int healthPerSecond = 5;     ///< health added per tick [>= 0]
  std::vector<AssetRef<AudioClip>> healingAudio;  ///< looping sounds while healing

  float GetStoppingDistance() const { return stoppingDistance; }

  void SetTarget(Unit* newTarget, InputMode targetMode) override;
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
