#pragma once
// The attack component of a unit or building: what it may engage, its current target and how a
// target is locked. The attack loop itself (search, range, delay, line of sight, damage) comes
// with the combat subsystem; orders already lock targets through SetTargetLocal.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace rts {

class FactionEntity;

class AttackEntity : public Component {
 public:
  static constexpr const char* kTypeName = "AttackEntity";

  // --- Designer data ---------------------------------------------------------------------------
  bool isActive = true;  ///< only the active attack of an entity with several runs
  std::string code = "new_attack_code";
  bool basic = true;           ///< the entity's basic attack
  int attackPower = 10;        ///< strength estimate for army planning
  bool engageAllTypes = true;  ///< any faction entity is a valid target
  bool engageUnits = true;
  bool engageBuildings = true;
  bool engageInList = false;  ///< with codesList: only listed codes (else all but listed)
  std::vector<std::string> codesList;
  bool engageOnAssign = true;       ///< takes part in group attack orders Assigned and Full
  bool engageWhenAttacked = false;  ///< an idle unit strikes back at whoever damages it
  bool engageFriendly = false;      ///< may attack its own faction
  AssetRef<AudioClip> orderAudio;   ///< played by the ordering code

  // --- Run-time state --------------------------------------------------------------------------
  int ID = 0;  ///< index among the entity's attacks
  Ref<FactionEntity> Target;
  Vec3 lastTargetPosition{0, 0, 0};  ///< where the target was when last (re)assigned
  bool wasInTargetRange = false;     ///< the in-range actions ran for this target

  bool IsActive() const { return isActive; }
  void Toggle(bool active) { isActive = active; }
  const std::string& GetCode() const { return code; }
  bool IsBasic() const { return basic; }
  int GetAttackPower() const { return attackPower; }
  bool CanEngageOnAssign() const { return engageOnAssign; }
  bool CanEngageWhenAttacked() const { return engageWhenAttacked; }
  AudioClip* GetOrderAudio() const { return orderAudio.get(); }
  /// The unit or building that carries this attack.
  FactionEntity* Owner() const { return owner_.get(); }

  /// `factionID` is another faction's, or friendly fire is allowed.
  bool CanAttackFaction(int factionID) const;
  /// The type and code filter.
  bool CanEngageTarget(const FactionEntity& target) const;

  /// Orders the attack on `target` through the form's own path.
  virtual void SetTarget(FactionEntity& target) = 0;
  /// Locks `target`: remembers its position, and when it is a new target, stores it, forgets
  /// the in-range actions and raises AttackTargetLocked.
  virtual void SetTargetLocal(FactionEntity& target);
  /// Drops the target.
  void Stop();
  /// Drops the target and the in-range state (the attack is switched off).
  void Reset();

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 protected:
  AttackEntity() = default;
  AttackEntity(const AttackEntity&) = default;

  Ref<FactionEntity> owner_;
};

}  // namespace rts
