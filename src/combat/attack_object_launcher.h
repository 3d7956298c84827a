#pragma once
// What an indirect attack launches from (its launch points, in order or one at random per
// target) and the weapon part an attack turns toward its target.
#include <vector>

#include "platform/asset.h"
#include "platform/fields.h"
#include "platform/object.h"
#include "platform/math.h"

namespace rts {

class AttackEntity;
class GameObject;

enum class LaunchTypes : int { random = 0, inOrder = 1 };

struct AttackObjectLauncher {
  /// One launch point.
  struct Source {
    TemplateRef attackObject;      ///< pooled template with EffectObj and AttackObject
    Ref<GameObject> launchPosition;  ///< where it appears (none: the attacker's position)
    Vec3 accuracyModifier{0, 0, 0};  ///< largest random aim offset per axis [>= 0, metres]
    float delayTime = 0;             ///< seconds [>= 0]
    /// Create the object at once and let it wait delayTime attached to delayParentObject;
    /// otherwise the launcher waits before creating it.
    bool createInDelay = false;
    bool damageInDelay = true;
    Ref<GameObject> delayParentObject;

    float GetDelay() const { return createInDelay ? 0 : delayTime; }
    void Launch(AttackEntity& attack) const;
    void Fields(FieldVisitor& v) {
      v("attackObject", attackObject);
      v("launchPosition", launchPosition);
      v("accuracyModifier", accuracyModifier, AtLeast(0));
      v("delayTime", delayTime, AtLeast(0));
      v("createInDelay", createInDelay);
      v("damageInDelay", damageInDelay);
      v("delayParentObject", delayParentObject);
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  LaunchTypes launchType = LaunchTypes::inOrder;
  std::vector<Source> sources;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<AttackEntity> source;  ///< the owning attack
  int sourceStep = 0;        ///< the source launched next
  float sourceStepTimer = 0; ///< wait before that launch

  void Init(AttackEntity& attack) { source = &attack; }
  /// A new target: pick the first source and its wait.
  void Activate();
  /// One ready frame; true when a source launched. Completes the attack after the volley.
  /// Launches nothing without sources.
  bool OnIndirectAttackUpdate();

  void Fields(FieldVisitor& v) {
    v("launchType", launchType);
    v("sources", sources, Count(64));
  }
};

/// The part of an attacker that turns toward its target (a turret, a head).
struct AttackWeapon {
  // --- Designer data ---------------------------------------------------------------------------
  Ref<GameObject> weaponObject;  ///< none: nothing turns
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  bool smoothRotation = true;
  float rotationDamping = 2;  ///< turning rate factor [>= 0]
  bool forceIdleRotation = true;
  Vec3 idleAngles{0, 0, 0};  ///< rest rotation, local Euler degrees

  // --- Run-time state --------------------------------------------------------------------------
  Quat idleRotation = IdentityQuat();

  void Init();
  void SetIdleRotation();
  void UpdateIdleRotation();
  void UpdateActiveRotation(Vec3 targetPosition);
  GameObject* GetWeaponObject() const { return weaponObject.get(); }

  void Fields(FieldVisitor& v) {
    v("weaponObject", weaponObject);
    v("freezeRotationX", freezeRotationX);
    v("freezeRotationY", freezeRotationY);
    v("freezeRotationZ", freezeRotationZ);
    v("smoothRotation", smoothRotation);
    v("rotationDamping", rotationDamping, AtLeast(0));
    v("forceIdleRotation", forceIdleRotation);
    v("idleAngles", idleAngles);
  }
};

}  // namespace rts

RTS_ENUM_NAMES(rts::LaunchTypes, "random", "inOrder");
