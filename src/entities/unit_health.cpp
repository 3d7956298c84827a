// Unit health.
//
// Damage sets the took-damage animation state, may stop the unit, and lets a unit whose attack
// engages when attacked strike back through group movement when it is idle or busy with a
// building. A dying unit leaves its faction (freeing its population), loses its target-position
// marker, goes to the dead animator state, stops and drops every job, and UnitDead is raised.
#include "entities/unit_health.h"

#include <fmt/format.h>

#include "combat/escape_on_attack.h"
#include "combat/unit_attack.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "orders/movement_manager.h"
#include "platform/physics/collider.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "selection/selection_manager.h"

namespace rts {

void UnitHealth::Awake() {
  FactionEntityHealth::Awake();
  unit = GetComponent<Unit>();
  CurrHealth = maxHealth;
}

namespace {

// A unit busy hitting a building turns on a unit that hurts it: the building does not run away,
// while an attacker left unanswered wears the whole siege down one unit at a time.
bool HitWhileOnABuilding(const UnitAttack& attack, const FactionEntity& source) {
  const FactionEntity* target = attack.Target.get();
  return target && target->Type == FactionEntityTypes::building &&
         source.Type == FactionEntityTypes::unit && !source.destroyed() &&
         attack.CanAttackFaction(source.FactionID()) && attack.CanEngageTarget(source);
}

}  // namespace

void UnitHealth::OnHealthUpdated(int value, FactionEntity* source) {
  FactionEntityHealth::OnHealthUpdated(value, source);
  Unit* u = unit.get();
  if (CustomEvents* bus = CustomEvents::instance.get())
    bus->OnUnitHealthUpdated(u, static_cast<float>(value), source);
  // A dead unit hears of later blows but no longer reacts to them.
  if (value >= 0 || !u || isDead) return;

  u->SetAnimState(UnitAnimState::takingDamage);
  if (stopMovingOnDamage)
    if (UnitMovement* mvt = u->MovementComp.get()) mvt->Stop();
  if (enableDamageAnimation) {
    damageAnimationActive = true;
    damageAnimationTimer = damageAnimationDuration;
  }
  if (!damageAnimationActive) TriggerEscape();
  if (!source) return;
  if (UnitAttack* attack = u->AttackComp.get())
    if (attack->CanEngageWhenAttacked() && (u->IsIdle() || HitWhileOnABuilding(*attack, *source)))
      if (MovementManager* mvtMgr = MovementManager::Instance.get())
        mvtMgr->LaunchAttack(*u, source->gameObject(), MovementManager::AttackModes::None);
}

void UnitHealth::Update() {
  FactionEntityHealth::Update();
  if (isDead || !enableDamageAnimation || !damageAnimationActive) return;
  if (damageAnimationTimer > 0) damageAnimationTimer -= Time::deltaTime;
  // Ended once the timer is no longer above zero: a timer that lands exactly on zero must not
  // hold the animation (and the deferred escape) forever.
  if (damageAnimationTimer <= 0) {
    damageAnimationTimer = 0;
    damageAnimationActive = false;
    TriggerEscape();
  }
}

void UnitHealth::TriggerEscape() {
  if (isDead) return;
  if (EscapeOnAttack* escape = GetComponent<EscapeOnAttack>(); escape && escape->IsActive())
    escape->Trigger();
}

void UnitHealth::OnEntityDestroyed(bool /*upgrade*/) {
  Unit* u = unit.get();
  if (!u) return;
  u->RemoveFromFaction(true);
  if (SelectionManager* selection = SelectionManager::instance.get()) selection->DeselectUnit(*u);
  UnitMovement* mvt = u->MovementComp.get();
  if (mvt)
    if (Collider* marker = mvt->targetPositionCollider.get())
      if (Scene* s = scene()) s->Destroy(marker->gameObject());
  u->SetAnimState(UnitAnimState::dead);
  if (mvt) mvt->Stop();
  u->CancelJob(Unit::jobType::all);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitDead(u);
}

void UnitHealth::CheckContent(std::vector<ContentProblem>& out) const {
  FactionEntityHealth::CheckContent(out);
  if (damageAnimationDuration < 0)
    out.push_back({"/damageAnimationDuration",
                   fmt::format("expected seconds of 0 or more, got {}", damageAnimationDuration)});
}

void UnitHealth::VisitFields(FieldVisitor& v) {
  FactionEntityHealth::VisitFields(v);
  v("stopMovingOnDamage", stopMovingOnDamage);
  v("enableDamageAnimation", enableDamageAnimation);
  v("damageAnimationDuration", damageAnimationDuration, AtLeast(0));
}

void UnitHealth::VisitState(FieldVisitor& v) {
  FactionEntityHealth::VisitState(v);
  v("unit", unit);
  v("damageAnimationActive", damageAnimationActive);
  v("damageAnimationTimer", damageAnimationTimer);
}

}  // namespace rts
