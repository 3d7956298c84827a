#pragma once
// The damage record every attack owns and its attack objects share: how much a target takes
// (per kind, with per-code overrides), applied at once, over time or over an area of rings, the
// hit effects, and the attack's dealt-damage tally.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/fields.h"
#include "platform/object.h"
#include "platform/math.h"

namespace rts {

class AttackEntity;
class FactionEntity;
class FactionEntityHealth;

/// The faction entity a touched collider's object stands for: through its selection component
/// (the click collider on a child), or the entity on that object itself. Other colliders of an
/// entity's tree (a unit's destination marker) stand for none.
FactionEntity* FactionEntityOf(const GameObject& touched);

/// Damage dealt to entities of one code on single-target hits.
struct CustomDamage {
  std::string code;
  int damage = 0;  ///< [>= 0]
  void Fields(FieldVisitor& v) {
    v("code", code);
    v("damage", damage, AtLeast(0));
  }
};

/// One ring of area damage around the impact centre.
struct AttackRange {
  float range = 0;         ///< ring radius [>= 0, metres]
  int unitDamage = 0;      ///< [>= 0]
  int buildingDamage = 0;  ///< [>= 0]
  float GetRange() const { return range; }
  int GetUnitDamage() const { return unitDamage; }
  int GetBuildingDamage() const { return buildingDamage; }
  void Fields(FieldVisitor& v) {
    v("range", range, AtLeast(0));
    v("unitDamage", unitDamage, AtLeast(0));
    v("buildingDamage", buildingDamage, AtLeast(0));
  }
};

/// The over-time setting of a damage record, and the running record a target's health ticks.
struct DamageOverTime {
  // --- Designer data ---------------------------------------------------------------------------
  bool infinite = false;
  float duration = 10;      ///< seconds of lifetime [>= 0]
  float cycleDuration = 5;  ///< seconds between ticks [>= 0]

  // --- Run-time state --------------------------------------------------------------------------
  int damage = 0;  ///< per tick
  /// Who is credited. A handle, so a source that left play is no source (no award, no strike
  /// back) rather than a dangling one.
  Ref<FactionEntity> source;
  float cycleTimer = 0;  ///< 0 when started: the first tick comes on the first update

  /// Starts a running copy of this setting on `target`, replacing what ran there.
  void Activate(int damage, FactionEntity* source, FactionEntityHealth& target) const;
  /// One frame of the running record; true once it has finished.
  bool Update(FactionEntityHealth* health);

  void Fields(FieldVisitor& v) {
    v("infinite", infinite);
    v("duration", duration, AtLeast(0));
    v("cycleDuration", cycleDuration, AtLeast(0));
  }
  void State(FieldVisitor& v);
};

struct AttackDamage {
  // --- Designer data ---------------------------------------------------------------------------
  bool canDealDamage = true;  ///< false: hits raise events but change no health
  int unitDamage = 10;        ///< [>= 0]
  int buildingDamage = 10;    ///< [>= 0]
  std::vector<CustomDamage> customDamages;
  bool areaAttackEnabled = false;
  std::vector<AttackRange> attackRanges;  ///< ascending range; needed with area attack
  bool dotEnabled = false;
  DamageOverTime dot;
  TemplateRef effect;         ///< shown on the target at each hit (pooled)
  float effectLifeTime = 2;   ///< seconds [>= 0]

  // --- Run-time state --------------------------------------------------------------------------
  Ref<AttackEntity> source;  ///< the owning attack
  int currDamage = 0;        ///< damage of the hit being applied

  void Init(AttackEntity& attack);
  int GetDamage(const FactionEntity& target) const;
  void UpdateCurrentDamage(const FactionEntity& target) { currDamage = GetDamage(target); }
  /// One hit on `target` (null: the target is gone, only the performed event is raised).
  /// `sourceFactionID` -1 is the owner's faction.
  void TriggerAttack(FactionEntity* target, int sourceFactionID, bool updateDamage);
  void LaunchAreaDamage(Vec3 center, int sourceFactionID);
  void DealDamage(FactionEntity* target);

  void Fields(FieldVisitor& v);
  void State(FieldVisitor& v);
  /// Ring order, a ring for area attack, no negative damage; `path` is the field's path.
  void Check(const std::string& path, std::vector<ContentProblem>& out) const;
};

}  // namespace rts
