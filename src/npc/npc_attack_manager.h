#pragma once
// Runs the NPC faction's offensives: picks an enemy faction once peace time is over, waits until
// the army is strong enough, sends most of it against the enemy's buildings of chosen kinds, and
// calls the attack off when too little of it is left, when the enemy is gone or when the faction
// has to defend itself.
#include <optional>
#include <string>
#include <vector>

#include "common/ranges.h"
#include "match/game_manager.h"
#include "npc/npc_component.h"
#include "platform/asset.h"

namespace rts {

class Building;
class Unit;
class MovementManager;

class NPCAttackManager : public NPCComponent {
  RTS_COMPONENT(NPCAttackManager)

 public:
  // --- Designer data ---
  bool canAttack = true;                      ///< false: the component never runs
  bool pickWeakestFaction = true;             ///< target the weakest enemy, else a random one
  FloatRange setTargetFactionDelay{10, 15};   ///< between attempts to pick a target [0, 3600 s]
  FloatRange launchAttackReloadRange{10, 15}; ///< between two launch checks [0, 3600 s]
  IntRange launchAttackPowerRange{300, 400};  ///< attack power to exceed to launch [0, 100000)
  /// Added to the drawn launch threshold for each rival in play beyond the first [0, 100000]:
  /// an army sent against one of several rivals leaves its base open to the others.
  int launchAttackPowerPerRival = 0;
  /// Seconds of preparing since the last launch after which that addition is dropped, so that an
  /// army that cannot grow that far (resources or population run out) still attacks; 0: it is
  /// never dropped [0, 3600 s].
  float rivalPowerWaitTime = 0;
  FloatRange attackOrderReloadRange{3, 7};    ///< between two attack orders [0, 3600 s]
  std::vector<TemplateRef> targetBuildings;   ///< building templates whose kinds are attacked
  IntRange surrenderAttackPowerRange{100, 200};  ///< at or below it the attack ends [0, 100000)

  // --- Run-time state ---
  float setTargetFactionTimer = 0;
  Ref<FactionManager> targetFaction;
  bool isAttacking = false;
  float launchAttackTimer = 0;
  float preparingTime = 0;  ///< war time spent preparing (not defending) since the last launch
  float attackOrderTimer = 0;
  Vec3 lastAttackPos{0, 0, 0};  ///< target buildings are chosen nearest to it
  std::vector<Ref<Unit>> currentAttackUnits;
  std::vector<std::string> targetBuildingCodes;
  Ref<Building> currentTargetBuilding;
  Ref<GameManager> gameMgr;
  Ref<MovementManager> mvtMgr;

  bool IsAttacking() const { return isAttacking; }
  bool IsUnitDeployed(const Unit* unit) const;
  /// Ends the attack: the units go home and a new target faction is chosen later.
  void CancelAttack();

  void UpdateTargetBuildingCodes();
  void SetTargetProgress();
  void SetTargetFaction();
  void LaunchAttackProgress();
  void LaunchAttack();
  void AttackProgress();
  void SetTargetBuilding();
  void AttackTargetBuilding();

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  void Subscribe(bool on);
  bool subscribed_ = false;
  void OnUnitDead(Unit* unit);
  void OnUnitConverted(Unit* converter, Unit* target);
  void OnFactionEliminated(GameManager::FactionInfo* slot);
  /// Where target buildings are measured from at launch.
  Vec3 AttackReferencePoint() const;
  /// Factions other than this one that have not lost.
  int RivalsInPlay() const;
  /// What the rivals beyond the first add to the launch threshold now.
  int RivalLaunchPower() const;
  /// Where a faction stands: its capital, else its first surviving centre.
  std::optional<Vec3> FactionHome(const FactionManager& fm) const;
};

}  // namespace rts
