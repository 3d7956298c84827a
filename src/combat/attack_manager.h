#pragma once
// The table of unit attack range types: how close attackers stop from their targets.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

/// One range type of unit attacks, referenced by code from each unit attack.
struct UnitAttackRange {
  std::string code = "attack_range_code";
  float unitStoppingDistance = 2;      ///< metres from a unit target [>= 0]
  float buildingStoppingDistance = 5;  ///< metres from a building target [>= 0]
  float moveOnAttackOffset = 3;        ///< extra range for attackers that attack while moving
  float updateMvtDistance = 2;         ///< how far a unit target may move before a re-path

  float GetStoppingDistance(bool unit) const {
    return unit ? unitStoppingDistance : buildingStoppingDistance;
  }
  const std::string& GetCode() const { return code; }
  float GetMoveOnAttackOffset() const { return moveOnAttackOffset; }
  float GetUpdateMvtDistance() const { return updateMvtDistance; }

  void Fields(FieldVisitor& v) {
    v("code", code);
    v("unitStoppingDistance", unitStoppingDistance, AtLeast(0));
    v("buildingStoppingDistance", buildingStoppingDistance, AtLeast(0));
    v("moveOnAttackOffset", moveOnAttackOffset);
    v("updateMvtDistance", updateMvtDistance);
  }
};

class AttackManager : public Component {
  RTS_COMPONENT(AttackManager)

 public:
  static inline SceneSingleton<AttackManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  /// Never resized in play, so an index into it names one range type for the whole match.
  std::vector<UnitAttackRange> rangeTypes;

  /// Index of the first range type with `code`, or -1.
  int GetRangeTypeID(const std::string& code) const;
  /// The first range type with `code`, or null. The pointer is for use inside one call.
  const UnitAttackRange* GetRangeType(const std::string& code) const;

  void Awake() override;
  void VisitFields(FieldVisitor& v) override { v("rangeTypes", rangeTypes); }
};

}  // namespace rts
