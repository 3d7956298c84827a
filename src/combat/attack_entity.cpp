// Attack entity.
//
// Each frame: cooldown and reload count down whatever else happens; the rest waits for an active
// attack whose owner can engage, outside peace time. Without a target the attack searches every
// searchReload seconds while its owner is idle; with one it drops a target that may no longer be
// attacked (dead, gone inactive, converted to the owner's faction), else the form's target update
// runs, which calls the shared in-range part once the target is in range.
//
// Searches walk the faction's enemy list (every unit for a free owner), not the scene.
#include "combat/attack_entity.h"

#include <fmt/format.h>

#include <algorithm>

#include "combat/attack_object.h"
#include "combat/effect_obj.h"
#include "combat/multiple_attack_manager.h"
#include "common/audio_manager.h"
#include "entities/border.h"
#include "entities/faction_entity.h"
#include "entities/faction_entity_health.h"
#include "entities/unit.h"
#include "entities/unit_manager.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace rts {

bool AttackLOS::IsInSight(Vec3 targetPosition, const GameObject* target, const GameObject* weaponObj,
                          const GameObject& attacker) {
  if (!enable || IsActive) return true;
  const GameObject& from = useWeaponObject && weaponObj ? *weaponObj : attacker;
  const Vec3 origin = from.transform().position();
  Vec3 direction = targetPosition - origin;
  if (ignoreRotationX) direction.x = 0;
  if (ignoreRotationY) direction.y = 0;
  if (ignoreRotationZ) direction.z = 0;
  const float length = glm::length(direction);
  if (length <= 1e-5f) {
    IsActive = true;  // on top of the target: nothing to turn toward
    return true;
  }
  const Vec3 forward = from.transform().forward();
  const float cosine = std::clamp(glm::dot(forward, direction / length), -1.f, 1.f);
  IsActive = glm::degrees(std::acos(cosine)) <= LOSAngle;
  if (IsActive && obstacleLayerMask.value != 0)
    if (Scene* s = Scene::Active()) {
      const Vec3 eye = origin + Vec3(0, 1, 0);
      const Vec3 toTarget = targetPosition + Vec3(0, 1, 0) - eye;
      const float distance = glm::length(toTarget);
      RaycastHit hit;
      if (distance > 1e-5f &&
          PhysicsSystem::Of(*s).Raycast(eye, toTarget / distance, &hit, distance,
                                        obstacleLayerMask, QueryTriggerInteraction::Ignore)) {
        const GameObject* blocker = hit.gameObject();
        const bool isTarget = blocker && target &&
                              (blocker == target || blocker->GetComponentInParent<FactionEntity>() ==
                                                        target->GetComponent<FactionEntity>());
        IsActive = isTarget;
      }
    }
  return IsActive;
}

void AttackEntity::Awake() {
  owner_ = GetComponent<FactionEntity>();
  multipleAttackMgr = GetComponent<MultipleAttackManager>();
  CoolDownActive = false;
  coolDownTimer = searchTimer = reloadTimer = 0;
  damage.Init(*this);
  attackObjectLauncher.Init(*this);
  weapon.Init();
  // The registration ends with this component.
  CustomEvents::BorderDeactivated.Subscribe(
      EventHandler<Border*>::Bind<&AttackEntity::OnBorderDeactivated>(this));
}

void AttackEntity::OnBorderDeactivated(Border* border) {
  if (border && SearchRangeCenter.get() == border) SearchRangeCenter = nullptr;
}

bool AttackEntity::CanAttackFaction(int factionID) const {
  const FactionEntity* owner = owner_.get();
  return engageFriendly || !owner || factionID != owner->FactionID();
}

bool AttackEntity::CanEngageTarget(const FactionEntity& target) const {
  if (engageAllTypes) return true;
  if (target.Type == FactionEntityTypes::building && !engageBuildings) return false;
  if (target.Type == FactionEntityTypes::unit && !engageUnits) return false;
  const bool listed =
      std::find(codesList.begin(), codesList.end(), target.GetCode()) != codesList.end();
  return engageInList ? listed : !listed;
}

bool AttackEntity::TargetInvalid(const FactionEntity& target) const {
  const FactionEntityHealth* health = target.EntityHealthComp.get();
  if (health && health->IsDead()) return true;
  if (!target.gameObject().activeInHierarchy()) return true;
  return !CanAttackFaction(target.FactionID());
}

void AttackEntity::SetTargetLocal(FactionEntity& target) {
  lastTargetPosition = target.transform().position();
  lineOfSight.IsActive = false;
  if (Target.get() != &target) {
    Target = &target;
    if (!direct) attackObjectLauncher.Activate();
    wasInTargetRange = false;
    damage.UpdateCurrentDamage(target);
    if (reloadDealtDamage) dealtDamage = 0;
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAttackTargetLocked(this, &target);
  }
  ResetDelay();
}

void AttackEntity::Stop() {
  Target = nullptr;
  weapon.SetIdleRotation();
}

void AttackEntity::Reset() {
  Target = nullptr;
  reloadTimer = 0;
  wasInTargetRange = false;
}

void AttackEntity::UpdateCoolDown() {
  if (coolDownTimer > 0) coolDownTimer -= Time::deltaTime;
  if (coolDownTimer > 0) return;
  // The task panel that shows the cooldown on its switch buttons does not exist yet.
  CoolDownActive = false;
}

void AttackEntity::Update() {
  if (CoolDownActive) UpdateCoolDown();
  if (useReload && reloadTimer > 0) reloadTimer -= Time::deltaTime;
  // A target that left play is let go even while the attack cannot engage (its owner dying, a
  // cooldown running): a stale handle held on would be taken for a live target later.
  if (Target.IsSet() && !Target.get()) Stop();
  if (!isActive || !CanEngage()) return;
  if (const GameManager* gm = GameManager::Instance.get(); gm && gm->InPeaceTime()) return;
  FactionEntity* target = Target.get();
  if (!target) {
    // A target that left play leaves a stale handle behind: forget it with the weapon at rest.
    if (Target.IsSet()) Stop();
    OnNoTargetUpdate();
  } else if (TargetInvalid(*target)) {
    Stop();
  } else {
    OnTargetUpdate();
  }
}

void AttackEntity::OnNoTargetUpdate() {
  weapon.UpdateIdleRotation();
  if (!engageInRange || !IsIdle()) return;
  if (searchTimer > 0) searchTimer -= Time::deltaTime;
  if (searchTimer > 0) return;
  SearchTarget();
  searchTimer = searchReload;
}

void AttackEntity::SearchTarget() {
  const FactionEntity* owner = owner_.get();
  if (!owner) return;
  Vec3 center = owner->transform().position();
  float radius = searchRange;
  if (const Border* border = SearchRangeCenter.get()) {
    center = border->transform().position();
    radius = border->size;
  }
  const std::vector<Ref<Unit>>* candidates = nullptr;
  if (owner->IsFree())
    candidates = &UnitManager::allUnits.value();
  else if (const FactionManager* fm = owner->FactionMgr.get())
    candidates = &fm->EnemyUnits;
  if (!candidates) return;
  // Squared distances: the order of candidates is the same and no root is taken per unit.
  float best = radius * radius;
  Unit* chosen = nullptr;
  for (const Ref<Unit>& ref : *candidates) {
    Unit* u = ref.get();
    if (!u || !u->gameObject().activeInHierarchy() || u == owner) continue;
    if (const FactionEntityHealth* h = u->EntityHealthComp.get(); h && h->IsDead()) continue;
    const Vec3 d = u->transform().position() - center;
    const float distance = glm::dot(d, d);
    if (distance >= best || !CanEngageTarget(*u) || !CanAttackFaction(u->FactionID())) continue;
    best = distance;
    chosen = u;
  }
  if (chosen) SetTarget(*chosen);
}

void AttackEntity::OnTargetUpdate() {
  FactionEntity* target = Target.get();
  const FactionEntity* owner = owner_.get();
  if (!target || !owner) return;
  const Vec3 targetPos = target->transform().position();
  if (!wasInTargetRange) {
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnAttackerInRange(this, target);
    wasInTargetRange = true;
    initialEngagementDistance = glm::distance(owner->transform().position(), targetPos);
  }
  weapon.UpdateActiveRotation(targetPos);
  if (reloadTimer > 0) return;
  if (delayTimer > 0) {
    delayTimer -= Time::deltaTime;
    return;
  }
  if (!triggered ||
      !lineOfSight.IsInSight(targetPos, &target->gameObject(), weapon.GetWeaponObject(),
                             owner->gameObject()))
    return;
  if (direct) {
    damage.TriggerAttack(target, -1, false);
    AudioManager::PlayAudio(&owner->gameObject(), attackAudio.get(), false);
    OnAttackComplete();
  } else if (attackObjectLauncher.OnIndirectAttackUpdate()) {
    AudioManager::PlayAudio(&owner->gameObject(), attackAudio.get(), false);
  }
}

void AttackEntity::OnAttackComplete() {
  // Without reload the attack is ready again on the next frame; a reload timer that nothing
  // counts down would end its fighting for good.
  reloadTimer = useReload ? reloadDuration : 0;
  if (!basic)
    if (MultipleAttackManager* mgr = multipleAttackMgr.get(); mgr && mgr->RevertToBasic())
      mgr->EnableAttack(mgr->BasicAttackID);
  if (coolDownEnabled) StartCoolDown();
  if (engageOnce) Stop();
  ResetDelay();
}

void AttackEntity::VisitFields(FieldVisitor& v) {
  v("isActive", isActive);
  v("code", code);
  v("icon", icon);
  v("basic", basic);
  v("attackPower", attackPower, Between(0, 10000));
  v("engageAllTypes", engageAllTypes);
  v("engageUnits", engageUnits);
  v("engageBuildings", engageBuildings);
  v("engageInList", engageInList);
  v("codesList", codesList, Count(256));
  v("direct", direct);
  v("engageOnAssign", engageOnAssign);
  v("engageWhenAttacked", engageWhenAttacked);
  v("engageOnce", engageOnce);
  v("engageFriendly", engageFriendly);
  v("engageInRange", engageInRange);
  v("searchRange", searchRange, AtLeast(0));
  v("searchReload", searchReload, AtLeast(0));
  v("delayDuration", delayDuration, AtLeast(0));
  v("delayTriggerEnabled", delayTriggerEnabled);
  v("useReload", useReload);
  v("reloadDuration", reloadDuration, AtLeast(0));
  v("coolDownEnabled", coolDownEnabled);
  v("coolDownDuration", coolDownDuration, AtLeast(0));
  v("damage", damage);
  v("reloadDealtDamage", reloadDealtDamage);
  v("weapon", weapon);
  v("lineOfSight", lineOfSight);
  v("attackObjectLauncher", attackObjectLauncher);
  v("orderAudio", orderAudio);
  v("attackAudio", attackAudio);
}

void AttackEntity::VisitState(FieldVisitor& v) {
  v("ID", ID);
  v("Target", Target);
  v("lastTargetPosition", lastTargetPosition);
  v("wasInTargetRange", wasInTargetRange);
  v("initialEngagementDistance", initialEngagementDistance);
  v("searchTimer", searchTimer);
  v("delayTimer", delayTimer);
  v("triggered", triggered);
  v("reloadTimer", reloadTimer);
  v("CoolDownActive", CoolDownActive);
  v("coolDownTimer", coolDownTimer);
  v("dealtDamage", dealtDamage);
  v("currDamage", damage.currDamage);
  v("sourceStep", attackObjectLauncher.sourceStep);
  v("sourceStepTimer", attackObjectLauncher.sourceStepTimer);
  v("losActive", lineOfSight.IsActive);
  v("SearchRangeCenter", SearchRangeCenter);
  v("owner", owner_);
}

void AttackEntity::CheckContent(std::vector<ContentProblem>& out) const {
  damage.Check("/damage", out);
  if (!direct && attackObjectLauncher.sources.empty())
    out.push_back({"/attackObjectLauncher/sources",
                   "expected at least one launch source for an indirect attack (direct is false)"});
  for (std::size_t i = 0; i < attackObjectLauncher.sources.size(); ++i) {
    const auto& src = attackObjectLauncher.sources[i];
    const std::string at = fmt::format("/attackObjectLauncher/sources/{}", i);
    const GameObject* tmpl = src.attackObject.get();
    if (!tmpl) {
      out.push_back({at + "/attackObject", "expected an attack object template"});
    } else if (!tmpl->components().empty() &&
               (!tmpl->GetComponent<EffectObj>() || !tmpl->GetComponent<AttackObject>())) {
      // A template in a file loaded later has no components yet; its own file checks it.
      out.push_back({at + "/attackObject",
                     fmt::format("expected the template '{}' to carry an EffectObj and an "
                                 "AttackObject component",
                                 tmpl->name())});
    }
  }
}

}  // namespace rts
