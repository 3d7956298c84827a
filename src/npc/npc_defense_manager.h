#pragma once
// Reacts to enemy damage: soldiers near a hurt unit turn on the attacker, and a hit on a unit at
// home or on a building puts the faction into defence, in which every soldier at home searches
// for targets around the building centre nearest the hit. Defence ends after a quiet time
// without enemy damage. Also brings attack units home when an attack ends.
#include <vector>

#include "common/ranges.h"
#include "match/game_manager.h"
#include "npc/npc_component.h"

namespace rts {

class Border;
class Building;
class FactionEntity;
class MovementManager;
class Unit;

class NPCDefenseManager : public NPCComponent {
  RTS_COMPONENT(NPCDefenseManager)

 public:
  // --- Designer data ---
  FloatRange defenseRatioRange{0.1f, 0.2f};      ///< share of the army kept home on attacks [0, 1]
  bool cancelAttackOnDefense = true;             ///< entering defence calls an attack off
  FloatRange cancelDefenseReloadRange{3, 7};     ///< quiet time that ends defence [0, 3600 s]
  bool unitSupportEnabled = true;                ///< nearby soldiers help a hurt unit
  FloatRange unitSupportRange{5, 10};            ///< within this distance they help [0, 1000 m]

  // --- Run-time state ---
  bool isDefending = false;
  float cancelDefenseTimer = 0;
  Ref<Building> lastDefenseCenter;
  Vec3 lastDefensePos{0, 0, 0};  ///< where the last hit was, to re-choose a lost centre
  Ref<GameManager> gameMgr;
  Ref<MovementManager> mvtMgr;

  bool IsDefending() const { return isDefending; }
  /// Orders each unit back to the building that made it; see the source for the fall-backs.
  void SendBackUnits(const std::vector<Ref<Unit>>& unitsList);
  void OnUnitSupportRequest(Vec3 pos, GameObject& target);
  void LaunchDefense(Vec3 attackPos);
  void ToggleCenterDefense(Vec3 attackPos, bool enable);
  void OnDefenseProgress();
  void StopDefense();

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void Subscribe(bool on);
  bool subscribed_ = false;
  void OnUnitHealthUpdated(Unit* unit, float value, FactionEntity* source);
  void OnBuildingHealthUpdated(Building* building, float value, FactionEntity* source);
  void OnBorderDeactivated(Border* border);
  bool IsEnemySource(const FactionEntity* source) const;
  Building* Capital() const;
  /// Points every soldier at home at `centre` (a border), or clears their search centre.
  void SetHomeSearchCenter(Border* centre);
};

}  // namespace rts
