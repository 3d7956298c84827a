// Unit.
//
// Awake caches the work components; Start sets the animator up and binds the faction (Init),
// which registers the unit, takes its population (unless its creator reserved it), sends it to
// its creator's rally point and raises UnitCreated. Conversion rebinds the faction without
// charging population. The animator is written only
// through SetAnimState, which movement locks while a new order replaces the old one, so that
// the jobs it cancels do not flash the unit to idle between two moving states.
#include "entities/unit.h"

#include <fmt/format.h>

#include <array>

#include "combat/unit_attack.h"
#include "economy/builder.h"
#include "economy/resource_collector.h"
#include "entities/building.h"
#include "entities/unit_health.h"
#include "entities/unit_manager.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/time.h"
#include "selection/selection_entity.h"
#include "selection/selection_manager.h"
#include "camera/minimap_icon_manager.h"
#include "tasks/task_launcher.h"

namespace rts {

// The work components are optional: a missing one leaves its reference null, which is why the
// other methods test each before use.
void Unit::Awake() {
  FactionEntity::Awake();
  Type = FactionEntityTypes::unit;
  HealthComp = GetComponent<UnitHealth>();
  MovementComp = GetComponent<UnitMovement>();
  AttackComp = GetComponent<UnitAttack>();
  BuilderComp = GetComponent<Builder>();
  CollectorComp = GetComponent<ResourceCollector>();
}

void Unit::Start() {
  Animator* anim = animator.get();
  if (!anim) {
    Log::Error(fmt::format("[Unit] The {}'s Animator hasn't been assigned to the 'animator' field",
                           _name));
  } else {
    // The default is stored in the field itself, so ResetAnimatorOverrideController later returns
    // to it as it would to the unit's own set.
    if (!animatorOverrideController)
      if (UnitManager* unitMgr = UnitManager::Instance.get())
        animatorOverrideController = unitMgr->DefaultAnimController;
    SetAnimatorOverrideController(animatorOverrideController.get());
    SetAnimState(UnitAnimState::idle);
  }
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body) {
    Log::Error(fmt::format("[Unit] The {}'s main object is missing a rigidbody component", _name));
  } else {
    // Kinematic and without gravity, the body is neither pushed by collisions nor pulled down by
    // the physics simulation.
    body->isKinematic = true;
    body->useGravity = false;
  }
  doubleClickTimer = 0;
  clickedOnce = false;
  // Comes last because Init sends the unit to its rally point and raises the created event; by
  // then the animator and body are set up.
  Init(factionID);
}

void Unit::Init(int fID) {
  FactionEntity::Init(fID);
  GameManager* gm = GameManager::Instance.get();
  // A free unit belongs to no faction: it joins every faction manager's enemy list, takes no
  // population and goes to no rally point.
  if (free) {
    if (gm)
      for (auto& slot : gm->Factions)
        if (FactionManager* fm = slot.FactionMgr.get()) fm->EnemyUnits.push_back(this);
  } else if (FactionManager* fm = FactionMgr.get()) {
    fm->AddUnitToLists(*this);
    // Units placed in the map pay like trained ones; otherwise their death would free slots
    // that were never taken and drive the count below zero.
    if (!populationReserved && gm && factionID >= 0 &&
        factionID < static_cast<int>(gm->Factions.size()))
      gm->Factions[factionID].UpdateCurrentPopulation(populationSlots);
    // Set whether the creator reserved the slots or they were charged just above, so a repeated
    // Init does not charge them again.
    populationReserved = true;
    if (Building* creator = Creator.get()) creator->SendUnitToRallyPoint(*this);
  }
  if (MinimapIconManager* icons = MinimapIconManager::instance.get())
    if (SelectionEntity* s = selection.get()) icons->AssignIcon(*s);
  // Raised after registration, so listeners find the unit already in its faction's lists.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitCreated(this);
}

// Null is accepted and leaves the unit without an attack. An attack of another kind is logged and
// refused, and the current one stays.
void Unit::UpdateAttackComp(AttackEntity* attackEntity) {
  auto* unitAttack = dynamic_cast<UnitAttack*>(attackEntity);
  if (attackEntity && !unitAttack) {
    Log::Error(fmt::format("[Unit] {} was given an attack that is not a unit attack.", _name));
    return;
  }
  AttackComp = unitAttack;
}

void Unit::Update() {
  FactionEntity::Update();
  if (!clickedOnce) return;
  // A window of 0.5 with frames of 0.2 goes to 0.3, 0.1 and then -0.1, so it closes on the third
  // frame.
  if (doubleClickTimer > 0) doubleClickTimer -= Time::deltaTime;
  if (doubleClickTimer <= 0) clickedOnce = false;
}

void Unit::OnMouseClick() {
  SelectionManager* selection = SelectionManager::instance.get();
  // A tap inside the window returns before the single-tap path, so it neither restarts the timer
  // nor selects the unit alone.
  if (clickedOnce) {
    if (selection) selection->SelectUnitsInRange(*this);
    return;
  }
  DisableSelectionFlash();
  const bool multiple = selection && selection->MultipleSelectionKeyDown;
  if (selection) selection->SelectUnit(*this, multiple);
  if (!multiple) {
    clickedOnce = true;
    doubleClickTimer = kDoubleClickWindow;
  }
}

// The faction comparison counts only for units that are not free; a free unit can be converted
// whatever its factionID holds.
void Unit::Convert(Unit& converter) {
  if (!free && factionID == converter.FactionID()) return;
  ConvertLocal(converter);
}

void Unit::ConvertLocal(Unit& converter) {
  // Checked before anything is changed, so a refused conversion leaves the unit in its present
  // faction's lists.
  FactionManager* target = converter.FactionMgr.get();
  if (!target) {
    Log::Error(fmt::format("[Unit] {} can't be converted by {}, which has no faction.", _name,
                           converter.GetName()));
    return;
  }
  // Must run while `free`, FactionMgr and factionID still describe the old allegiance, since they
  // decide which lists the unit leaves. Clearing `free` first would leave a free unit in the enemy
  // lists.
  RemoveFromFaction(false);
  free = false;
  AssignFaction(*target);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitConverted(&converter, this);
  // Movement is stopped on its own because CancelJob does not touch it; otherwise the unit would
  // carry on with a move begun under its old faction.
  if (UnitMovement* mvt = MovementComp.get()) mvt->Stop();
  CancelJob(jobType::all);
}

void Unit::RemoveFromFaction(bool /*destroyed*/) {
  GameManager* gm = GameManager::Instance.get();
  // Mirrors the free branch of Init: the entry is removed from each enemy list by identity, and
  // the early return skips the faction lists and population, which a free unit never joined.
  if (free) {
    if (gm)
      for (auto& slot : gm->Factions)
        if (FactionManager* fm = slot.FactionMgr.get())
          std::erase_if(fm->EnemyUnits, [&](const Ref<Unit>& u) { return u.get() == this; });
    return;
  }
  if (FactionManager* fm = FactionMgr.get()) fm->RemoveUnitFromLists(*this);
  // During a conversion this happens before AssignFaction, so the tasks are cancelled while the
  // unit still refers to its old faction.
  if (TaskLauncher* tasks = TaskLauncherComp.get()) tasks->CancelAllInProgressTasks();
  if (gm && factionID >= 0 && factionID < static_cast<int>(gm->Factions.size()))
    gm->Factions[factionID].UpdateCurrentPopulation(-populationSlots);
}

void Unit::AssignFaction(FactionManager& factionMgr) {
  // Manager and ID change together and first, so the registration, colours and task launcher steps
  // below work with the new faction.
  FactionMgr = &factionMgr;
  factionID = factionMgr.FactionID;
  // Cleared before the lookup so that a faction without a capital leaves no creator, instead of
  // keeping the old faction's building.
  Creator = nullptr;
  if (GameManager* gm = GameManager::Instance.get())
    if (factionID >= 0 && factionID < static_cast<int>(gm->Factions.size()))
      if (GameObject* capital = gm->Factions[factionID].CapitalBuilding.get())
        Creator = capital->GetComponent<Building>();
  factionMgr.AddUnitToLists(*this);
  SetFactionColors();
  if (SelectionEntity* s = selection.get()) s->UpdateMinimapIconColor();
  if (TaskLauncher* tasks = TaskLauncherComp.get()) tasks->SetFactionInfo();
}

// Each branch runs for its own job or for `all`, and is skipped when the unit lacks that
// component.
void Unit::CancelJob(jobType job) {
  const bool all = job == jobType::all;
  if (all || job == jobType::attack)
    if (UnitAttack* attack = AttackComp.get()) attack->Stop();
  if (all || job == jobType::building)
    if (Builder* builder = BuilderComp.get()) builder->Stop();
  if (all || job == jobType::collecting)
    if (ResourceCollector* collector = CollectorComp.get()) collector->Stop();
}

// Jobs are cancelled in the order given; an empty span cancels nothing.
void Unit::CancelJob(std::span<const jobType> jobs) {
  for (jobType job : jobs) CancelJob(job);
}

// An active attack counts as busy only while it has a target, so an armed unit that is merely
// waiting is idle. UnitHealth relies on this to decide whether a hit unit may strike back.
bool Unit::IsIdle() const {
  if (const UnitMovement* mvt = MovementComp.get())
    if (mvt->IsMoving()) return false;
  if (const UnitAttack* attack = AttackComp.get())
    if (attack->IsActive() && attack->Target) return false;
  if (const Builder* builder = BuilderComp.get())
    if (builder->IsActive()) return false;
  if (const ResourceCollector* collector = CollectorComp.get())
    if (collector->IsActive()) return false;
  return true;
}

void Unit::SetAnimState(UnitAnimState newState) {
  Animator* anim = animator.get();
  // Returns before currAnimatorState is written, so during a lock both the field and the flags
  // keep the last accepted state.
  if (LockAnimState || !anim) return;
  currAnimatorState = newState;
  // With the damage animation disabled, takingDamage is still recorded as the current state but
  // sets all nine flags to false, IsIdle included.
  const bool damageAnimation = HealthComp && HealthComp->IsDamageAnimationEnabled();
  // Each flag is written from a comparison with the one new state, so at most one is true and none
  // lingers from the previous state.
  anim->SetBool("IsIdle", newState == UnitAnimState::idle);
  anim->SetBool("IsBuilding", newState == UnitAnimState::building);
  anim->SetBool("IsCollecting", newState == UnitAnimState::collecting);
  anim->SetBool("IsMoving", newState == UnitAnimState::moving);
  anim->SetBool("IsAttacking", newState == UnitAnimState::attacking);
  anim->SetBool("IsHealing", newState == UnitAnimState::healing);
  anim->SetBool("IsConverting", newState == UnitAnimState::converting);
  anim->SetBool("TookDamage", newState == UnitAnimState::takingDamage && damageAnimation);
  anim->SetBool("IsDead", newState == UnitAnimState::dead);
}

void Unit::SetAnimatorOverrideController(AnimatorOverrideController* set) {
  Animator* anim = animator.get();
  // A null set leaves the installed controller in place and does not restart the animation.
  if (!set || !anim) return;
  anim->SetOverrideController(set);
  // Restart the current state so the new clips show from their start at once.
  if (anim->currentStateHash() != 0) anim->Play(anim->currentStateHash(), 0);
}

// Goes back to the unit's own set, or the default chosen in Start, after another set has been
// installed.
void Unit::ResetAnimatorOverrideController() {
  SetAnimatorOverrideController(animatorOverrideController.get());
}

// Problems are appended, not returned at the first, so one pass can report both. A negative cost
// matters because Init adds it to the count: -2 would lower the population by 2.
void Unit::CheckContent(std::vector<ContentProblem>& out) const {
  FactionEntity::CheckContent(out);
  if (populationSlots < 0)
    out.push_back({"/populationSlots",
                   fmt::format("expected a population of 0 or more, got {}", populationSlots)});
  if (!animator.IsSet())
    out.push_back(
        {"/animator", "expected a path to the model's object with an Animator (required)"});
}

void Unit::VisitFields(FieldVisitor& v) {
  FactionEntity::VisitFields(v);
  v("populationSlots", populationSlots, Between(0, 1000));
  v("canBeConverted", canBeConverted);
  v("animator", animator);
  v("animatorOverrideController", animatorOverrideController);
}

// Covers what changes during play; designer data, including the override controller that Start may
// fill in, goes through VisitFields.
void Unit::VisitState(FieldVisitor& v) {
  FactionEntity::VisitState(v);
  v("Creator", Creator);
  v("populationReserved", populationReserved);
  v("LastWorkerPosID", LastWorkerPosID);
  v("doubleClickTimer", doubleClickTimer);
  v("clickedOnce", clickedOnce);
  v("currAnimatorState", currAnimatorState);
  v("LockAnimState", LockAnimState);
  v("HealthComp", HealthComp);
  v("MovementComp", MovementComp);
  v("AttackComp", AttackComp);
  v("BuilderComp", BuilderComp);
  v("CollectorComp", CollectorComp);
}

}  // namespace rts
