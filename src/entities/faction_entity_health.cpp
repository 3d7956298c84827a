// Entity health.
//
// AddHealthLocal applies the change, clamps at the maximum (the full handler), then routes to
// the update handler while health is above zero, or once the entity is already dead, and to the
// zero handler otherwise: the change that brings health to zero runs the zero handler only.
// The zero handler pays the destroy award once (isDead guards it) and starts destruction.
#include "entities/faction_entity_health.h"

#include <fmt/format.h>

#include "entities/faction_entity.h"
#include "camera/attack_warning_manager.h"
#include "match/custom_events.h"
#include "match/game_manager.h"
#include "platform/scene.h"
#include "selection/selection_entity.h"
#include "tasks/task_launcher.h"
#include "transport/apc.h"

namespace rts {

void FactionEntityHealth::Awake() { factionEntity = GetComponent<FactionEntity>(); }

void FactionEntityHealth::AddHealthLocal(int value, FactionEntity* source) {
  if (value < 0 && !takeDamage) return;
  CurrHealth += value;
  // A dead entity's health rests at zero: a later blow is reported but goes no lower.
  if (isDead && CurrHealth < 0) CurrHealth = 0;
  if (CurrHealth >= maxHealth) OnMaxHealthReached(value, source);
  if (CurrHealth > 0 || isDead)
    OnHealthUpdated(value, source);
  else
    OnZeroHealth(value, source);
}

void FactionEntityHealth::OnMaxHealthReached(int /*value*/, FactionEntity* /*source*/) {
  CurrHealth = maxHealth;
}

void FactionEntityHealth::OnHealthUpdated(int value, FactionEntity* /*source*/) {
  const FactionEntity* self = factionEntity.get();
  if (value >= 0 || !self || self->IsFree() || self->FactionID() != GameManager::PlayerFactionID)
    return;
  if (AttackWarningManager* warnings = AttackWarningManager::instance.get())
    warnings->AddAttackWarning(gameObject());
}

void FactionEntityHealth::OnZeroHealth(int /*value*/, FactionEntity* source) {
  CurrHealth = 0;
  if (isDead) return;
  isDead = true;
  FactionEntity* self = factionEntity.get();
  if (source && self && !destroyAward.empty() && source->FactionID() != self->FactionID())
    if (ResourceManager* resources = ResourceManager::instance.get())
      for (const ResourceManager::Resources& award : destroyAward)
        resources->AddResource(source->FactionID(), award.Name, award.Amount);
  DestroyFactionEntity(false);
}

void FactionEntityHealth::DestroyFactionEntityLocal(bool upgrade) {
  if (destructionStarted) return;
  destructionStarted = true;
  CurrHealth = 0;
  isDead = true;
  if (FactionEntity* self = factionEntity.get()) {
    if (TaskLauncher* tasks = self->TaskLauncherComp.get()) {
      if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnTaskLauncherRemoved(tasks, -1, -1);
      tasks->CancelAllInProgressTasks();
      tasks->Unregister();
    }
    // Passengers survive an upgrade of their transport whatever ejectOnDestroy says.
    if (APC* apc = self->APCComp.get()) apc->EjectAll(!upgrade);
  }
  if (destroyObject) {
    if (Scene* s = scene()) s->Destroy(gameObject(), destroyObjectTime);
    IsDestroyed = true;
  }
  if (FactionEntity* self = factionEntity.get())
    if (SelectionEntity* s = self->GetSelection()) s->DisableMinimapIcon();
  OnEntityDestroyed(upgrade);
}

void FactionEntityHealth::CheckContent(std::vector<ContentProblem>& out) const {
  if (maxHealth <= 0)
    out.push_back(
        {"/maxHealth", fmt::format("expected a maximum health above 0, got {}", maxHealth)});
  if (destroyObjectTime < 0)
    out.push_back({"/destroyObjectTime",
                   fmt::format("expected seconds of 0 or more, got {}", destroyObjectTime)});
}

void FactionEntityHealth::VisitFields(FieldVisitor& v) {
  v("maxHealth", maxHealth, Between(1, 1000000));
  v("hoverHealthBarY", hoverHealthBarY);
  v("canBeAttacked", canBeAttacked);
  v("takeDamage", takeDamage);
  v("destroyObject", destroyObject);
  v("destroyObjectTime", destroyObjectTime, AtLeast(0));
  v("destroyAward", destroyAward, Count(64));
  v("destructionAudio", destructionAudio);
}

void FactionEntityHealth::VisitState(FieldVisitor& v) {
  v("factionEntity", factionEntity);
  v("CurrHealth", CurrHealth);
  v("isDead", isDead);
  v("IsDestroyed", IsDestroyed);
  v("killerFactionID", killerFactionID);
  v("destructionStarted", destructionStarted);
}

}  // namespace rts
