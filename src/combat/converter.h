#pragma once
// The unit component that walks to an enemy unit, stays within maxDistance for `duration`
// seconds and then turns it over to its own faction.
#include <vector>

#include "combat/unit_aid.h"

namespace rts {

class Converter : public UnitAid {
  RTS_COMPONENT(Converter)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  float duration = 15;  ///< seconds of uninterrupted converting [>= 0]
  std::vector<AssetRef<AudioClip>> conversionAudio;  ///< looping sounds while converting
  TemplateRef effect;  ///< pooled effect shown on a unit it converts

  /// Refuses no target, the current one, a unit of its own faction or a dead one.
  void SetTargetLocal(Unit* newTarget) override;
  bool Stop() override;
  /// Shows the conversion effect on the current target.
  void EnableConvertEffect();

  void VisitFields(FieldVisitor& v) override;

 protected:
  void Update() override;
  void OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                           const std::vector<AssetRef<AudioClip>>& inProgressAudio) override;
  void OnInProgress() override;
  void OnTargetSearch() override;
};

}  // namespace rts
