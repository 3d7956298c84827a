#pragma once
// A flying attack object (arrow, shell): a pooled effect object that flies straight or on an arc
// and applies its attack's damage to the first entity of another faction it touches.
#include "combat/attack_damage.h"
#include "platform/object.h"

namespace rts {

class AttackEntity;

enum class MvtTypes : int { linear = 0, parabolic = 1 };

class AttackObject : public Component {
  RTS_COMPONENT(AttackObject)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  MvtTypes mvtType = MvtTypes::linear;
  float maxHeight = 1;      ///< arc height at mid-flight [>= 0, metres]
  float minDistance = 2;    ///< closer targets are shot straight [>= 0, metres]
  float speed = 10;         ///< metres per second [> 0]
  bool damageOnce = true;   ///< damages at most one target
  bool destroyOnDamage = true;  ///< back to the pool after a damaging hit

  // --- Run-time state --------------------------------------------------------------------------
  int sourceFactionID = -1;
  Vec3 nextPos{0, 0, 0};
  Vec3 middlePosition{0, 0, 0};
  float totalDistance = 0;
  double startTime = 0;
  bool parabolicMvtEnabled = false;
  Vec3 mvtDirection{0, 0, 1};
  bool didDamage = false;
  bool damageInDelay = false;
  float delayTimer = 0;
  /// The launching attack's damage, copied at launch: an arrow still in the air when its archer
  /// falls hits as it would have, credited to no one (its record's source reads as gone).
  AttackDamage damage;

  void Init(AttackEntity& attack, Vec3 target, float delay, bool damageInDelay, GameObject* parent);
  /// Height of the arc above its straight carrier at flight fraction t (0 at both ends).
  float ArcHeight(float t) const { return (1 - t) * (maxHeight * 4 * t); }

  void Update() override;
  void OnTriggerEnter(Component& other) override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::MvtTypes, "linear", "parabolic");
