#pragma once
// Health of a unit or building: damage and healing through AddHealth, the full / updated / zero
// handlers, the destroy award and the shared part of destruction.
#include <vector>

#include "combat/attack_damage.h"
#include "economy/resource_manager.h"
#include "platform/audio.h"
#include "platform/object.h"

namespace rts {

class FactionEntity;

class FactionEntityHealth : public Component {
 public:
  static constexpr const char* kTypeName = "FactionEntityHealth";

  // --- Designer data ---------------------------------------------------------------------------
  int maxHealth = 100;          ///< [> 0]
  float hoverHealthBarY = 4;    ///< metres above the entity where the hover bar is drawn
  bool canBeAttacked = true;    ///< attackers may target this entity
  bool takeDamage = true;       ///< negative changes are applied; healing always is
  bool destroyObject = true;    ///< remove the object on destruction
  float destroyObjectTime = 0;  ///< seconds between destruction and removal [>= 0]
  std::vector<ResourceManager::Resources> destroyAward;  ///< paid to the killer's faction
  AssetRef<AudioClip> destructionAudio;                  ///< played on the destruction effect
  TemplateRef damageEffect;  ///< pooled effect shown on the entity at each hit
  TemplateRef destructionEffect;  ///< pooled effect left where the entity is destroyed

  // --- Run-time state --------------------------------------------------------------------------
  Ref<FactionEntity> factionEntity;
  int CurrHealth = 0;
  bool isDead = false;
  bool IsDestroyed = false;  ///< the object has been scheduled for removal
  int killerFactionID = -1;  ///< kept for scripts; nothing writes it
  /// The running damage over time (at most one; a new one replaces it), ticked every frame.
  DamageOverTime DoT;
  bool dotActive = false;

  int MaxHealth() const { return maxHealth; }
  bool IsDead() const { return isDead; }
  bool CanBeAttacked() const { return canBeAttacked; }
  bool CanTakeDamage() const { return takeDamage; }
  float GetHoverHealthBarY() const { return hoverHealthBarY; }

  /// The one entry for damage (negative), healing, construction and repair (positive).
  /// `source` is the entity responsible, or null.
  void AddHealth(int value, FactionEntity* source) { AddHealthLocal(value, source); }
  void AddHealthLocal(int value, FactionEntity* source);
  /// Destroys the entity now. `upgrade`: it is being replaced by its upgrade and does not count
  /// as lost.
  void DestroyFactionEntity(bool upgrade) { DestroyFactionEntityLocal(upgrade); }
  /// The shared part, then the entity kind's own (OnEntityDestroyed). Runs once per entity.
  void DestroyFactionEntityLocal(bool upgrade);

  void Awake() override;
  /// Ticks the damage over time.
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 protected:
  FactionEntityHealth() = default;
  FactionEntityHealth(const FactionEntityHealth&) = default;

  virtual void OnMaxHealthReached(int value, FactionEntity* source);
  virtual void OnZeroHealth(int value, FactionEntity* source);
  virtual void OnHealthUpdated(int value, FactionEntity* source);
  /// The unit's or building's part of destruction, after the shared part.
  virtual void OnEntityDestroyed(bool /*upgrade*/) {}

  /// The shared part of destruction has run once; a second call (a defeat sweeping an entity
  /// that is already going) would count its losses twice.
  bool destructionStarted = false;
};

}  // namespace rts
