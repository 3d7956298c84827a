#pragma once
// The attack component of a unit or building and its loop: search while idle, lock a target,
// wait until it is in range, turn the weapon, wait out reload, delay and trigger, check the line
// of sight, then strike directly or launch attack objects, and reload (with an optional
// cooldown and a revert to the basic attack). The forms (UnitAttack, BuildingAttack) decide
// range, idleness and the chase.
#include <string>
#include <vector>

#include "combat/attack_damage.h"
#include "combat/attack_object_launcher.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics/layers.h"
#include "platform/render.h"

namespace rts {

class Border;
class FactionEntity;
class MultipleAttackManager;

/// Line-of-sight settings: a cone in front of the attacker (or its weapon) and, with a mask, a
/// ray to the target that no collider of those layers may block.
struct AttackLOS {
  bool enable = true;
  bool useWeaponObject = false;  ///< measure from the weapon object
  float LOSAngle = 40;           ///< half-angle of the cone [0, 180 degrees]
  bool ignoreRotationX = false, ignoreRotationY = false, ignoreRotationZ = false;
  LayerMask obstacleLayerMask;  ///< layers that block sight; none: the cone alone decides

  // --- Run-time state --------------------------------------------------------------------------
  bool IsActive = false;  ///< sight established for the current target

  /// Sight, once established, holds until the next target is locked.
  bool IsInSight(Vec3 targetPosition, const GameObject* target, const GameObject* weapon,
                 const GameObject& attacker);

  void Fields(FieldVisitor& v) {
    v("enable", enable);
    v("useWeaponObject", useWeaponObject);
    v("LOSAngle", LOSAngle, Between(0, 180));
    v("ignoreRotationX", ignoreRotationX);
    v("ignoreRotationY", ignoreRotationY);
    v("ignoreRotationZ", ignoreRotationZ);
    v("obstacleLayerMask", obstacleLayerMask.value);
  }
};

class AttackEntity : public Component {
 public:
  static constexpr const char* kTypeName = "AttackEntity";

  // --- Designer data ---------------------------------------------------------------------------
  bool isActive = true;  ///< only the active attack of an entity with several runs
  std::string code = "new_attack_code";
  AssetRef<Sprite> icon;       ///< attack-switch button
  bool basic = true;           ///< the entity's basic attack
  int attackPower = 10;        ///< strength estimate for army planning [>= 0]
  bool engageAllTypes = true;  ///< any faction entity is a valid target
  bool engageUnits = true;
  bool engageBuildings = true;
  bool engageInList = false;  ///< with codesList: only listed codes (else all but listed)
  std::vector<std::string> codesList;
  bool direct = false;              ///< strike directly; otherwise launch attack objects
  bool engageOnAssign = true;       ///< takes part in group attack orders Assigned and Full
  bool engageWhenAttacked = false;  ///< an idle unit strikes back at whoever damages it
  bool engageOnce = false;          ///< drop the target after one completed attack
  bool engageFriendly = false;      ///< may attack its own faction
  bool engageInRange = true;        ///< search for targets while idle
  float searchRange = 10;           ///< metres [>= 0]; also a building's attack range
  float searchReload = 1;           ///< seconds between searches [>= 0]
  float delayDuration = 0;          ///< seconds between ready and the hit [>= 0]
  bool delayTriggerEnabled = false; ///< the hit also waits for TriggerAttack()
  bool useReload = true;
  float reloadDuration = 2;  ///< seconds between attacks [>= 0]
  bool coolDownEnabled = false;
  float coolDownDuration = 10;  ///< seconds [>= 0]
  AttackDamage damage;
  bool reloadDealtDamage = false;  ///< reset dealtDamage on each new target
  AttackWeapon weapon;
  AttackLOS lineOfSight;
  AttackObjectLauncher attackObjectLauncher;
  AssetRef<AudioClip> orderAudio;   ///< played by the ordering code
  AssetRef<AudioClip> attackAudio;  ///< played at the owner on each strike or launch

  // --- Run-time state --------------------------------------------------------------------------
  int ID = 0;  ///< index among the entity's attacks
  Ref<FactionEntity> Target;
  Vec3 lastTargetPosition{0, 0, 0};  ///< where the target was when last (re)assigned
  bool wasInTargetRange = false;     ///< the in-range actions ran for this target
  float initialEngagementDistance = 0;
  float searchTimer = 0;
  float delayTimer = 0;
  bool triggered = false;
  float reloadTimer = 0;
  bool CoolDownActive = false;
  float coolDownTimer = 0;
  int dealtDamage = 0;
  /// Set by NPC defence: searches use this border's centre and size. Cleared when the border
  /// goes; a handle, so a border destroyed without notice reads as none.
  Ref<Border> SearchRangeCenter;
  Ref<MultipleAttackManager> multipleAttackMgr;

  bool IsActive() const { return isActive; }
  void Toggle(bool active) { isActive = active; }
  const std::string& GetCode() const { return code; }
  const Sprite* GetIcon() const { return icon.get(); }
  bool IsBasic() const { return basic; }
  int GetAttackPower() const { return attackPower; }
  bool CanEngageOnAssign() const { return engageOnAssign; }
  bool CanEngageWhenAttacked() const { return engageWhenAttacked; }
  AttackDamage& GetDamageSettings() { return damage; }
  int GetDealtDamage() const { return dealtDamage; }
  float GetDamageDealt() const { return static_cast<float>(dealtDamage); }
  AudioClip* GetOrderAudio() const { return orderAudio.get(); }
  /// The unit or building that carries this attack.
  FactionEntity* Owner() const { return owner_.get(); }
  FactionEntity* FactionEntityComp() const { return owner_.get(); }

  void TriggerAttack() { triggered = true; }
  void AddDamageDealt(int value) { dealtDamage += value; }

  /// `factionID` is another faction's, or friendly fire is allowed.
  bool CanAttackFaction(int factionID) const;
  /// The type and code filter.
  bool CanEngageTarget(const FactionEntity& target) const;

  /// Owner alive (built, for buildings) and no cooldown time left.
  virtual bool CanEngage() const = 0;
  virtual bool IsIdle() const = 0;
  virtual bool IsTargetInRange() const = 0;

  /// Orders the attack on `target` through the form's own path.
  virtual void SetTarget(FactionEntity& target) = 0;
  /// Locks `target`: remembers its position, and when it is a new target, stores it, prepares
  /// the launcher and the damage and raises AttackTargetLocked. The delay restarts either way.
  virtual void SetTargetLocal(FactionEntity& target);
  /// Drops the target.
  void Stop();
  /// Drops the target and the reload and in-range state (the attack is switched off).
  void Reset();
  void StartCoolDown() {
    CoolDownActive = true;
    coolDownTimer = coolDownDuration;
  }
  void ResetDelay() {
    delayTimer = delayDuration;
    triggered = !delayTriggerEnabled;
  }
  void UpdateCoolDown();
  /// The nearest engageable enemy unit in the search area; locks it through SetTarget.
  void SearchTarget();
  /// Called by the launcher after its volley, or by a direct strike.
  virtual void OnAttackComplete();

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 protected:
  AttackEntity() = default;
  AttackEntity(const AttackEntity&) = default;

  virtual void OnNoTargetUpdate();
  /// The shared in-range part; the forms call it once the target is in range.
  virtual void OnTargetUpdate();
  /// The target may no longer be attacked: dead, gone inactive, or now of a faction this attack
  /// may not attack (converted to the owner's).
  bool TargetInvalid(const FactionEntity& target) const;
  void OnBorderDeactivated(Border* border);

  Ref<FactionEntity> owner_;
};

}  // namespace rts
