#pragma once
// The one-target work state machine that builders, collectors, healers and converters share:
//
//   inactive (no target) -> SetTargetLocal accepts a target -> approaching (walking there, or
//   waiting for the enable condition) -> in progress (a tick every reloadTime seconds) ->
//   break condition, Stop, a new target or a cancelled job -> inactive.
//
// Each frame the subclass computes its conditions in OnActiveUpdate and calls the base with them.
// A target that leaves play (its object destroyed) is a normal end of work: the next frame runs
// the same full Stop as any other end (prop hidden, sound and animation back to idle, the
// subclass's stop event and worker position), with GetTarget() then null.
//
// An idle player unit whose automatic search is on looks for a target every searchReload
// seconds.
#include <vector>

#include "common/audio_manager.h"
#include "common/input_mode.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/game_manager.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/time.h"

namespace rts {

/// Automatic target search settings and timer of one work component.
struct AutoUnitBehavior {
  bool enabled = false;      ///< search on
  float searchReload = 5;    ///< seconds between searches [> 0]
  float searchTimer = 0;     ///< countdown (run-time)
  float searchRange = 20;    ///< search radius [>= 0, metres]

  bool IsEnabled() const { return enabled; }
  void Toggle(bool enable) { enabled = enable; }
  float GetSearchRange() const { return searchRange; }
  void ReloadSearchTimer() { searchTimer = searchReload; }
  void UpdateTimer() {
    if (searchTimer >= 0) searchTimer -= Time::deltaTime;
  }
  /// True once the timer has run out, which reloads it.
  bool CanSearch() {
    if (searchTimer > 0) return false;
    ReloadSearchTimer();
    return true;
  }
  void Fields(FieldVisitor& v) {
    v("enabled", enabled);
    v("searchReload", searchReload, Above(0).AtMost(3600));
    v("searchRange", searchRange, Between(0, 1000));
  }
};

template <class E>
class UnitComponent : public Component {
 public:
  // --- Designer data ---------------------------------------------------------------------------
  Ref<GameObject> inProgressObject;  ///< prop shown while working, hidden otherwise
  AssetRef<AudioClip> orderAudio;    ///< acknowledgement played by whoever gives the order
  AutoUnitBehavior autoBehavior;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  bool inProgress = false;  ///< at the target and working
  Ref<E> target;
  /// A target was given and its work not yet stopped; stays set when the target leaves play, so
  /// the next frame can stop the work in full.
  bool hasTarget = false;
  float timer = 0;  ///< seconds to the next tick

  bool IsActive() const { return static_cast<bool>(target); }
  bool IsInProgress() const { return inProgress; }
  E* GetTarget() const { return target.get(); }
  AudioClip* GetOrderAudio() const { return orderAudio.get(); }

  void Awake() override {
    unit = GetComponent<Unit>();
    autoBehavior.ReloadSearchTimer();
  }
  /// Automatic search is for the player's units only.
  void Start() override {
    const Unit* u = unit.get();
    if (!u || u->IsFree() || u->FactionID() != GameManager::PlayerFactionID)
      autoBehavior.enabled = false;
  }
  void Update() override {
    if (target)
      OnActiveUpdate(0, UnitAnimState::idle, {}, false, true, true);
    else
      OnInactiveUpdate();
  }

  virtual void SetTarget(E* newTarget, InputMode /*targetMode*/) { SetTargetLocal(newTarget); }
  virtual void SetTargetLocal(E* newTarget) = 0;

  /// Ends the work: true when there was work to end.
  virtual bool Stop() {
    if (!hasTarget && !target) return false;
    if (GameObject* prop = inProgressObject.get()) prop->SetActive(false);
    inProgress = false;
    target = nullptr;
    hasTarget = false;
    if (Unit* u = unit.get()) u->SetAnimState(UnitAnimState::idle);
    AudioManager::StopAudio(&gameObject());
    return true;
  }

  void VisitFields(FieldVisitor& v) override {
    v("inProgressObject", inProgressObject);
    v("orderAudio", orderAudio);
    v("autoBehavior", autoBehavior);
  }
  void VisitState(FieldVisitor& v) override {
    v("unit", unit);
    v("inProgress", inProgress);
    v("target", target);
    v("hasTarget", hasTarget);
    v("timer", timer);
    v("searchTimer", autoBehavior.searchTimer);
  }

 protected:
  UnitComponent() = default;
  UnitComponent(const UnitComponent&) = default;

  /// Stores a new target (the subclass has validated it and stopped the old work).
  void AssignTarget(E* newTarget) {
    inProgress = false;
    target = newTarget;
    hasTarget = newTarget != nullptr;
  }

  virtual bool OnActiveUpdate(float reloadTime, UnitAnimState activeAnimState,
                              const std::vector<AssetRef<AudioClip>>& inProgressAudio,
                              bool breakCondition, bool inProgressEnableCondition,
                              bool inProgressCondition) {
    Unit* u = unit.get();
    if (breakCondition) {
      if (u)
        if (UnitMovement* mvt = u->MovementComp.get()) mvt->Stop();
      Stop();
      return false;
    }
    const UnitMovement* mvt = u ? u->MovementComp.get() : nullptr;
    const bool arrived = !mvt || mvt->DestinationReached;
    if (arrived && !inProgress && inProgressEnableCondition)
      OnInProgressEnabled(reloadTime, activeAnimState, inProgressAudio);
    if (inProgress && inProgressCondition) {
      if (timer <= 0) {
        OnInProgress();
        timer = reloadTime;
      } else {
        timer -= Time::deltaTime;
      }
    }
    return true;
  }

  virtual void OnInProgressEnabled(float reloadTime, UnitAnimState activeAnimState,
                                   const std::vector<AssetRef<AudioClip>>& inProgressAudio) {
    if (Unit* u = unit.get()) u->SetAnimState(activeAnimState);
    if (!inProgressAudio.empty()) {
      // The clip is for the ear only: picked by the worker's id, not by the match's generator.
      const std::size_t pick = PickClip(gameObject().instanceId(), inProgressAudio.size());
      AudioManager::PlayAudio(&gameObject(), inProgressAudio[pick].get(), true);
    }
    if (GameObject* prop = inProgressObject.get()) prop->SetActive(true);
    inProgress = true;
    timer = reloadTime;
  }

  virtual void OnInProgress() {}

  virtual void OnInactiveUpdate() {
    // A target that left play ends its work in full here.
    if (hasTarget || inProgress) Stop();
    if (!autoBehavior.enabled) return;
    const Unit* u = unit.get();
    if (!u || !u->IsIdle()) return;
    if (autoBehavior.CanSearch())
      OnTargetSearch();
    else
      autoBehavior.UpdateTimer();
  }

  virtual void OnTargetSearch() {}
};

}  // namespace rts
