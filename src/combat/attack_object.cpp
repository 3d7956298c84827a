// Attack object.
//
// Flight: a straight line along mvtDirection, or an arc that rides a straight carrier point and
// rises (1 - t) * 4 * maxHeight * t above it, t being the fraction of totalDistance flown since
// the arc was set up (time in the delay counts). It flies on past its aim point until it hits
// something or its pooled lifetime ends. A hit resolves the touched collider to its faction
// entity (FactionEntityOf: the selection collider, or a collider on the entity's own object).
#include "combat/attack_object.h"

#include <fmt/format.h>

#include "combat/attack_damage.h"
#include "combat/attack_entity.h"
#include "combat/effect_obj.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "platform/time.h"

namespace rts {

void AttackObject::Init(AttackEntity& attack, Vec3 target, float delay, bool inDelayDamage,
                        GameObject* parent) {
  didDamage = false;
  damage = attack.damage;
  const FactionEntity* owner = attack.Owner();
  sourceFactionID = owner ? owner->FactionID() : -1;
  delayTimer = delay;
  damageInDelay = inDelayDamage;
  if (delay > 0 && parent) gameObject().SetParent(parent, true);
  const Vec3 position = transform().position();
  const float distance = glm::distance(position, target);
  // A zero-length flight has no direction and no arc to divide by.
  parabolicMvtEnabled = distance >= minDistance && distance > 1e-4f;
  mvtDirection = distance > 1e-4f ? (target - position) / distance : transform().forward();
  if (mvtType == MvtTypes::parabolic && parabolicMvtEnabled) {
    startTime = Time::time;
    totalDistance = distance;
    middlePosition = nextPos = position;
  } else {
    transform().SetRotation(LookRotation(mvtDirection));
  }
}

void AttackObject::Update() {
  if (delayTimer > 0) {
    delayTimer -= Time::deltaTime;
    if (delayTimer <= 0) gameObject().SetParent(nullptr, true);
    return;
  }
  if (mvtType == MvtTypes::linear || !parabolicMvtEnabled) {
    transform().SetPosition(transform().position() + mvtDirection * speed * Time::deltaTime);
    return;
  }
  const Vec3 current = nextPos;
  transform().SetPosition(current);
  middlePosition += mvtDirection * speed * Time::deltaTime;
  const float t = static_cast<float>(Time::time - startTime) * speed / totalDistance;
  nextPos = middlePosition + Vec3(0, ArcHeight(t), 0);
  if (glm::distance(nextPos, current) > 1e-5f)
    transform().SetRotation(LookRotation(glm::normalize(nextPos - current)));
}

void AttackObject::OnTriggerEnter(Component& other) {
  if (!gameObject().activeInHierarchy()) return;
  if (delayTimer > 0 && !damageInDelay) return;
  if (damageOnce && didDamage) return;
  FactionEntity* entity = FactionEntityOf(other.gameObject());
  if (!entity || entity->FactionID() == sourceFactionID) return;
  if (const FactionEntityHealth* h = entity->EntityHealthComp.get(); !h || h->IsDead()) return;
  damage.TriggerAttack(entity, sourceFactionID, true);
  didDamage = true;
  if (destroyOnDamage)
    if (EffectObj* pooled = GetComponent<EffectObj>()) pooled->Disable();
}

void AttackObject::VisitFields(FieldVisitor& v) {
  v("mvtType", mvtType);
  v("maxHeight", maxHeight, AtLeast(0));
  v("minDistance", minDistance, AtLeast(0));
  v("speed", speed, Above(0));
  v("damageOnce", damageOnce);
  v("destroyOnDamage", destroyOnDamage);
}

void AttackObject::VisitState(FieldVisitor& v) {
  v("sourceFactionID", sourceFactionID);
  v("nextPos", nextPos);
  v("middlePosition", middlePosition);
  v("totalDistance", totalDistance);
  v("parabolicMvtEnabled", parabolicMvtEnabled);
  v("mvtDirection", mvtDirection);
  v("didDamage", didDamage);
  v("damageInDelay", damageInDelay);
  v("delayTimer", delayTimer);
  damage.State(v);
}

}  // namespace rts
