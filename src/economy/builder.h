#pragma once
// The worker component that constructs and repairs its faction's buildings: it takes one of the
// building's worker positions, walks there and adds healthPerSecond once a second until the
// building is at full health, which completes construction the first time.
#include <vector>

#include "economy/unit_component.h"
#include "entities/building.h"

namespace rts {

class Builder : public UnitComponent<Building> {
  RTS_COMPONENT(Builder)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  bool constructFreeBuildings = false;  ///< may also construct free buildings
  int healthPerSecond = 5;              ///< health added per tick [>= 0]
  std::vector<AssetRef<AudioClip>> constructionAudio;  ///< looping work sounds

  bool CanConstructFreeBuilding() const { return constructFreeBuildings; }

  void SetTarget(Building* newTarget, InputMode targetMode) override;
  void SetTargetLocal(Building* newTarget) override;
  bool Stop() override;

  void VisitFields(FieldVisitor& v) override;

 protected:
  bool OnActiveUpdate(float reloadTime, UnitAnimState activeAnimState,
                      const std::vector<AssetRef<AudioClip>>& inProgressAudio,
                      bool breakCondition, bool inProgressEnableCondition,
                      bool inProgressCondition) override;
  void OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                           const std::vector<AssetRef<AudioClip>>& inProgressAudio) override;
  void OnInProgress() override;
  void OnTargetSearch() override;
};

}  // namespace rts
