/*
 * Hands out effect objects by kind and template code, reusing an inactive instance before
 * instantiating another. A spawn finds or creates the instance, places and parents it, loads its
 * lifetime and enables it last. EffectObj::Disable later clears IsActive, which makes the entry
 * eligible again. The lists grow on demand and drop an entry only once its object is gone.
 */
#include "combat/effect_obj_pool.h"

#include <fmt/format.h>

#include <algorithm>

#include "combat/effect_obj.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace rts {

void EffectObjPool::Awake() {
  if (!instance.Claim(*this)) return;
}

std::vector<Ref<EffectObj>>* EffectObjPool::List(EffectObjTypes kind) {
  switch (kind) {
    case EffectObjTypes::damageEffect: return &damageEffects;
    case EffectObjTypes::attackObjEffect: return &attackObjEffects;
    case EffectObjTypes::attackObj: return &attackObjs;
    case EffectObjTypes::upgradeEffect: return &upgradeEffects;
  }
  return nullptr;
}

EffectObj* EffectObjPool::SpawnEffectObj(const GameObject* effectTemplate, EffectObjTypes kind,
                                         Vec3 position, Quat rotation, GameObject* parent,
                                         bool enableLifeTime, bool autoLifeTime, float lifeTime) {
  if (!effectTemplate) return nullptr;
  EffectObjPool* pool = instance.get();
  if (!pool) return nullptr;
  EffectObj* obj = pool->GetFreeEffectObj(kind, *effectTemplate);
  if (!obj) return nullptr;
  GameObject& o = obj->gameObject();
  o.transform().SetPosition(position);
  o.transform().SetRotation(rotation);
  o.SetParent(parent, true);
  // Loaded before Enable because a reused instance may still hold the 0 its last run ended with,
  // which its Update would treat as expired.
  obj->ReloadTimer(enableLifeTime, autoLifeTime, lifeTime);
  obj->Enable();
  return obj;
}

EffectObj* EffectObjPool::GetFreeEffectObj(EffectObjTypes kind, const GameObject& effectTemplate) {
  std::vector<Ref<EffectObj>>* list = List(kind);
  if (!list) {
    Log::Error("[Effect Object Pool] effect object type not found!");
    return nullptr;
  }
  const EffectObj* model = effectTemplate.GetComponent<EffectObj>();
  if (!model) {
    Log::Error(fmt::format("[Effect Object Pool] '{}' has no EffectObj component.",
                           effectTemplate.name()));
    return nullptr;
  }
  // Instances destroyed with a parent they were attached to are pruned here.
  std::erase_if(*list, [](const Ref<EffectObj>& e) { return !e; });
  // Matching is by code rather than by template, so two templates of one kind that share a code
  // also share instances.
  for (const Ref<EffectObj>& e : *list)
    if (e->GetCode() == model->GetCode() && !e->IsActive) return e.get();
  Scene* s = scene();
  if (!s) return nullptr;
  GameObject& o = s->Instantiate(effectTemplate, Vec3(0, 0, 0), IdentityQuat());
  EffectObj* created = o.GetComponent<EffectObj>();
  // Listed but not yet marked as in use: until Enable sets IsActive, another request for the same
  // code would get this instance too.
  list->push_back(created);
  return created;
}

void EffectObjPool::VisitState(FieldVisitor& v) {
  v("damageEffects", damageEffects);
  v("attackObjEffects", attackObjEffects);
  v("attackObjs", attackObjs);
  v("upgradeEffects", upgradeEffects);
}

}  // namespace rts
