// Attack object launcher and weapon.
//
// An in-order launcher fires all its sources as one attack, each after its own wait; the first
// source's wait applies only after Activate, later volleys start at once. A random launcher picks
// its source once per target. Either completes the attack after its launch.
#include "combat/attack_object_launcher.h"

#include <algorithm>

#include "combat/attack_entity.h"
#include "combat/attack_object.h"
#include "combat/effect_obj.h"
#include "combat/effect_obj_pool.h"
#include "entities/faction_entity.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/time.h"

namespace rts {

void AttackObjectLauncher::Activate() {
  if (sources.empty()) {
    sourceStep = 0;
    sourceStepTimer = 0;
    return;
  }
  sourceStep = launchType == LaunchTypes::random ? Random::Range(0, static_cast<int>(sources.size()))
                                                 : 0;
  sourceStepTimer = sources[sourceStep].GetDelay();
}

bool AttackObjectLauncher::OnIndirectAttackUpdate() {
  // Content checks refuse an indirect attack without sources; one built in code launches nothing
  // rather than reading past an empty list.
  if (sources.empty()) return false;
  if (sourceStepTimer > 0) {
    sourceStepTimer -= Time::deltaTime;
    return false;
  }
  AttackEntity* attack = source.get();
  if (!attack) return false;
  sourceStep = std::clamp(sourceStep, 0, static_cast<int>(sources.size()) - 1);
  sources[sourceStep].Launch(*attack);
  if (launchType == LaunchTypes::inOrder && sourceStep + 1 < static_cast<int>(sources.size())) {
    ++sourceStep;
    sourceStepTimer = sources[sourceStep].GetDelay();
    return true;
  }
  sourceStep = 0;
  attack->OnAttackComplete();
  return true;
}

void AttackObjectLauncher::Source::Launch(AttackEntity& attack) const {
  const FactionEntity* target = attack.Target.get();
  const FactionEntity* owner = attack.Owner();
  if (!target || !owner) return;
  const GameObject* from = launchPosition.get();
  const Vec3 start = from ? from->transform().position()
                          : owner->transform().position() + Vec3(0, 1, 0);
  EffectObj* obj = EffectObjPool::SpawnEffectObj(attackObject.get(), EffectObjTypes::attackObj,
                                                 start, IdentityQuat(), nullptr, true, true, 0);
  if (!obj) return;
  AttackObject* flying = obj->GetComponent<AttackObject>();
  if (!flying) return;
  // Aim at the middle of the target's body rather than its feet.
  Vec3 aim = target->transform().position() + Vec3(0, 1, 0);
  aim.x += Random::Range(-accuracyModifier.x, accuracyModifier.x);
  aim.y += Random::Range(-accuracyModifier.y, accuracyModifier.y);
  aim.z += Random::Range(-accuracyModifier.z, accuracyModifier.z);
  flying->Init(attack, aim, createInDelay ? delayTime : 0, damageInDelay, delayParentObject.get());
}

void AttackWeapon::Init() {
  if (weaponObject) idleRotation = Quat(glm::radians(idleAngles));
}

void AttackWeapon::SetIdleRotation() {
  GameObject* w = weaponObject.get();
  if (w && forceIdleRotation && !smoothRotation) w->transform().SetLocalRotation(idleRotation);
}

void AttackWeapon::UpdateIdleRotation() {
  GameObject* w = weaponObject.get();
  if (!w || !forceIdleRotation || !smoothRotation) return;
  w->transform().SetLocalRotation(
      glm::slerp(w->transform().localRotation(), idleRotation,
                 std::clamp(Time::deltaTime * rotationDamping, 0.f, 1.f)));
}

void AttackWeapon::UpdateActiveRotation(Vec3 targetPosition) {
  GameObject* w = weaponObject.get();
  if (!w) return;
  Vec3 direction = targetPosition - w->transform().position();
  if (freezeRotationX) direction.x = 0;
  if (freezeRotationY) direction.y = 0;
  if (freezeRotationZ) direction.z = 0;
  if (glm::length(direction) < 1e-5f) return;
  const Quat look = LookRotation(glm::normalize(direction));
  if (smoothRotation)
    w->transform().SetRotation(glm::slerp(w->transform().rotation(), look,
                                          std::clamp(Time::deltaTime * rotationDamping, 0.f, 1.f)));
  else
    w->transform().SetRotation(look);
}

}  // namespace rts
