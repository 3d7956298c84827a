// Attack damage.
//
// A hit either removes health at once or starts damage over time in the target's health slot
// (one running record per target; a new hit replaces it). Area hits take every collider in the
// largest ring's sphere, resolve each to its faction entity (FactionEntityOf; one entity is hit
// once however many colliders it has) and deal the damage of every ring that covers it. Hit effects come from the effect pool, attached to the target.
#include "combat/attack_damage.h"

#include <fmt/format.h>

#include <algorithm>

#include "combat/attack_entity.h"
#include "combat/effect_obj_pool.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "match/custom_events.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "selection/selection_entity.h"

namespace rts {

FactionEntity* FactionEntityOf(const GameObject& touched) {
  if (const SelectionEntity* selection = touched.GetComponent<SelectionEntity>())
    return selection->FactionEntityRef.get();
  return touched.GetComponent<FactionEntity>();
}

void DamageOverTime::Activate(int dmg, FactionEntity* src, FactionEntityHealth& target) const {
  DamageOverTime running = *this;
  running.damage = dmg;
  running.source = src;
  running.cycleTimer = 0;
  target.DoT = running;
  target.dotActive = true;
}

bool DamageOverTime::Update(FactionEntityHealth* health) {
  if (!health) return true;
  if (!infinite) {
    if (duration > 0) duration -= Time::deltaTime;
    if (duration <= 0) return true;
  }
  if (cycleTimer > 0) {
    cycleTimer -= Time::deltaTime;
  } else {
    health->AddHealth(-damage, source.get());
    cycleTimer = cycleDuration;
  }
  return false;
}

void AttackDamage::Init(AttackEntity& attack) { source = &attack; }

int AttackDamage::GetDamage(const FactionEntity& target) const {
  for (const CustomDamage& custom : customDamages)
    if (custom.code == target.GetCode()) return custom.damage;
  return target.Type == FactionEntityTypes::building ? buildingDamage : unitDamage;
}

void AttackDamage::TriggerAttack(FactionEntity* target, int sourceFactionID, bool updateDamage) {
  if (!areaAttackEnabled) {
    if (updateDamage && target) UpdateCurrentDamage(*target);
    DealDamage(target);
    return;
  }
  // Without a target there is no centre: the hit only reports itself.
  if (!target) {
    DealDamage(nullptr);
    return;
  }
  if (sourceFactionID == -1)
    if (const AttackEntity* attack = source.get())
      if (const FactionEntity* owner = attack->Owner()) sourceFactionID = owner->FactionID();
  LaunchAreaDamage(target->transform().position(), sourceFactionID);
}

void AttackDamage::LaunchAreaDamage(Vec3 center, int sourceFactionID) {
  // Content checks refuse an area attack without rings; a record built in code may still lack
  // them, and then there is no area to damage.
  if (attackRanges.empty()) return;
  Scene* scene = Scene::Active();
  if (!scene) return;
  const AttackEntity* attack = source.get();
  const FactionEntity* owner = attack ? attack->Owner() : nullptr;
  std::vector<Ref<FactionEntity>> hit;
  for (Collider* collider :
       PhysicsSystem::Of(*scene).OverlapSphere(center, attackRanges.back().range)) {
    FactionEntity* entity = FactionEntityOf(collider->gameObject());
    if (!entity || entity->FactionID() == sourceFactionID) continue;
    if (std::any_of(hit.begin(), hit.end(), [&](const Ref<FactionEntity>& e) {
          return e.get() == entity;
        }))
      continue;
    hit.push_back(entity);
  }
  for (const Ref<FactionEntity>& ref : hit) {
    FactionEntity* entity = ref.get();
    if (!entity) continue;  // an earlier ring's blow destroyed it at once
    const FactionEntityHealth* health = entity->EntityHealthComp.get();
    if (!health || health->IsDead()) continue;
    if (attack) {
      if (owner && entity->FactionID() == owner->FactionID() && !attack->engageFriendly) continue;
      if (!attack->CanEngageTarget(*entity)) continue;
    }
    const float distance = glm::distance(center, entity->transform().position());
    const bool isUnit = entity->Type == FactionEntityTypes::unit;
    for (const AttackRange& ring : attackRanges) {
      if (ring.range < distance) continue;
      currDamage = isUnit ? ring.unitDamage : ring.buildingDamage;
      DealDamage(entity);
      if (!ref) break;
    }
  }
}

void AttackDamage::DealDamage(FactionEntity* target) {
  AttackEntity* attack = source.get();
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAttackPerformed(attack, target);
  if (!canDealDamage || !target) return;
  FactionEntityHealth* health = target->EntityHealthComp.get();
  if (!health) return;
  FactionEntity* owner = attack ? attack->Owner() : nullptr;
  Ref<FactionEntity> targetRef = target;
  if (dotEnabled)
    dot.Activate(currDamage, owner, *health);
  else
    health->AddHealth(-currDamage, owner);
  if (targetRef) {
    GameObject& targetObject = target->gameObject();
    const Vec3 at = target->transform().position();
    EffectObjPool::SpawnEffectObj(health->damageEffect.get(), EffectObjTypes::damageEffect, at,
                                  IdentityQuat(), &targetObject, true, true, 0);
    EffectObjPool::SpawnEffectObj(effect.get(), EffectObjTypes::damageEffect, at, IdentityQuat(),
                                  &targetObject, true, false, effectLifeTime);
  }
  if (attack) attack->AddDamageDealt(currDamage);
}

void DamageOverTime::State(FieldVisitor& v) {
  v("duration", duration);
  v("damage", damage);
  v("source", source);
  v("cycleTimer", cycleTimer);
}

void AttackDamage::State(FieldVisitor& v) {
  v("source", source);
  v("currDamage", currDamage);
}

void AttackDamage::Fields(FieldVisitor& v) {
  v("canDealDamage", canDealDamage);
  v("unitDamage", unitDamage, AtLeast(0));
  v("buildingDamage", buildingDamage, AtLeast(0));
  v("customDamages", customDamages, Count(256));
  v("areaAttackEnabled", areaAttackEnabled);
  v("attackRanges", attackRanges, Count(64));
  v("dotEnabled", dotEnabled);
  v("dot", dot);
  v("effect", effect);
  v("effectLifeTime", effectLifeTime, AtLeast(0));
}

void AttackDamage::Check(const std::string& path, std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < attackRanges.size(); ++i) {
    const AttackRange& ring = attackRanges[i];
    if (i > 0 && ring.range < attackRanges[i - 1].range)
      out.push_back({fmt::format("{}/attackRanges/{}/range", path, i),
                     fmt::format("expected rings in ascending range order, got {} after {}",
                                 ring.range, attackRanges[i - 1].range)});
  }
  if (areaAttackEnabled && attackRanges.empty())
    out.push_back({path + "/attackRanges", "expected at least one ring for an area attack"});
}

}  // namespace rts
