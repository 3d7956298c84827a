#pragma once
// The scene's pool of effect objects, one list per kind. Spawns hand out a free instance of the
// template's code, creating one only when none is free; instances stay in the scene for the match.
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class EffectObj;

enum class EffectObjTypes : int { damageEffect = 0, attackObjEffect = 1, attackObj = 2, upgradeEffect = 3 };

class EffectObjPool : public Component {
  RTS_COMPONENT(EffectObjPool)

 public:
  static inline SceneSingleton<EffectObjPool> instance;

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<Ref<EffectObj>> damageEffects, attackObjEffects, attackObjs, upgradeEffects;

  /// A free instance of `effectTemplate` (which must carry an EffectObj) placed at `position`,
  /// attached to `parent` (none: unattached) and enabled with its lifetime; null without a
  /// template, a pool or an EffectObj on the template. `autoLifeTime` uses the template's default.
  static EffectObj* SpawnEffectObj(const GameObject* effectTemplate, EffectObjTypes kind,
                                   Vec3 position, Quat rotation, GameObject* parent,
                                   bool enableLifeTime, bool autoLifeTime, float lifeTime);
  /// A free instance of the template's code in the kind's list, or a new one; null for a kind
  /// outside the four.
  EffectObj* GetFreeEffectObj(EffectObjTypes kind, const GameObject& effectTemplate);

  void Awake() override;
  void VisitState(FieldVisitor& v) override;

 private:
  std::vector<Ref<EffectObj>>* List(EffectObjTypes kind);
};

}  // namespace rts

RTS_ENUM_NAMES(rts::EffectObjTypes, "damageEffect", "attackObjEffect", "attackObj", "upgradeEffect");
