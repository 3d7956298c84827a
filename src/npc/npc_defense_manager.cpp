// The NPC defence manager.
//
// Idle -> (enemy damage) defending, centre chosen, soldiers at home centred on it, an attack
// possibly called off -> (quiet time elapsed) idle, centres cleared. Each hit restarts the quiet
// time and may move the centre, except that once the capital is defended it stays so.
//
// Buildings go while defence lasts. A defended centre whose border goes is replaced by the
// surviving centre nearest the last hit (or cleared), so that no soldier keeps searching around
// a territory that is no more. Units sent home whose creator is gone go to the capital, else to
// the centre nearest them; with none left they stop where they are.
#include "npc/npc_defense_manager.h"

#include <glm/geometric.hpp>

#include "combat/attack_entity.h"
#include "combat/multiple_attack_manager.h"
#include "combat/unit_attack.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_manager.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "npc/npc_attack_manager.h"
#include "npc/npc_manager.h"
#include "orders/movement_manager.h"
#include "platform/time.h"

namespace rts {

void NPCDefenseManager::VisitFields(FieldVisitor& v) {
  VisitRange(v, "defenseRatioRange", defenseRatioRange, Between(0, 1));
  v("cancelAttackOnDefense", cancelAttackOnDefense);
  VisitRange(v, "cancelDefenseReloadRange", cancelDefenseReloadRange, Between(0, 3600));
  v("unitSupportEnabled", unitSupportEnabled);
  VisitRange(v, "unitSupportRange", unitSupportRange, Between(0, 1000));
}

void NPCDefenseManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("isDefending", isDefending);
  v("cancelDefenseTimer", cancelDefenseTimer);
  v("lastDefenseCenter", lastDefenseCenter);
  v("lastDefensePos", lastDefensePos);
}

void NPCDefenseManager::OnEnable() { Subscribe(true); }
void NPCDefenseManager::OnDisable() { Subscribe(false); }

void NPCDefenseManager::Subscribe(bool on) {
  if (on == subscribed_) return;
  subscribed_ = on;
  CustomEvents::UnitHealthUpdated.SetSubscribed(
      UnitHealthEventHandler::Bind<&NPCDefenseManager::OnUnitHealthUpdated>(this), on);
  CustomEvents::BuildingHealthUpdated.SetSubscribed(
      BuildingHealthEventHandler::Bind<&NPCDefenseManager::OnBuildingHealthUpdated>(this), on);
  CustomEvents::BorderDeactivated.SetSubscribed(
      BorderEventHandler::Bind<&NPCDefenseManager::OnBorderDeactivated>(this), on);
}

void NPCDefenseManager::Start() {
  gameMgr = GameManager::Instance.get();
  mvtMgr = MovementManager::Instance.get();
}

bool NPCDefenseManager::IsEnemySource(const FactionEntity* source) const {
  if (!source || source->destroyed()) return false;
  return source->IsFree() || source->FactionID() != FactionID();
}

Building* NPCDefenseManager::Capital() const {
  const GameManager* gm = gameMgr.get();
  const int id = FactionID();
  if (!gm || id < 0 || id >= static_cast<int>(gm->Factions.size())) return nullptr;
  GameObject* capital = gm->Factions[id].CapitalBuilding.get();
  return capital ? capital->GetComponent<Building>() : nullptr;
}

void NPCDefenseManager::OnUnitHealthUpdated(Unit* unit, float value, FactionEntity* source) {
  if (value >= 0 || !unit || unit->IsFree() || unit->FactionID() != FactionID() ||
      !IsEnemySource(source) || !factionMgr)
    return;
  const Vec3 pos = unit->transform().position();
  OnUnitSupportRequest(pos, source->gameObject());
  const NPCManager* manager = npcMgr.get();
  const NPCAttackManager* attack = manager ? manager->attackManager_NPC.get() : nullptr;
  if (!attack || !attack->IsUnitDeployed(unit)) LaunchDefense(pos);
}

void NPCDefenseManager::OnBuildingHealthUpdated(Building* building, float value,
                                                FactionEntity* source) {
  if (value >= 0 || !building || building->IsFree() || building->FactionID() != FactionID() ||
      !IsEnemySource(source) || !factionMgr)
    return;
  LaunchDefense(building->transform().position());
}

void NPCDefenseManager::OnUnitSupportRequest(Vec3 pos, GameObject& target) {
  if (!unitSupportEnabled) return;
  MovementManager* mvt = mvtMgr.get();
  const FactionManager* fm = factionMgr.get();
  if (!mvt || !fm) return;
  // An order may change the army list (a unit that dies on the spot): walk a copy.
  const std::vector<Ref<Unit>> army = fm->Army;
  for (const Ref<Unit>& u : army) {
    Unit* unit = u.get();
    if (!unit || target.destroyed()) continue;
    if (glm::distance(unit->transform().position(), pos) < unitSupportRange.getRandomValue())
      mvt->LaunchAttack(*unit, target, MovementManager::AttackModes::None);
  }
}

void NPCDefenseManager::LaunchDefense(Vec3 attackPos) {
  cancelDefenseTimer = cancelDefenseReloadRange.getRandomValue();
  ToggleCenterDefense(attackPos, true);
  if (isDefending) return;
  isDefending = true;
  if (!cancelAttackOnDefense) return;
  if (NPCManager* manager = npcMgr.get())
    if (NPCAttackManager* attack = manager->attackManager_NPC.get(); attack && attack->IsAttacking())
      attack->CancelAttack();
}

void NPCDefenseManager::ToggleCenterDefense(Vec3 attackPos, bool enable) {
  const FactionManager* fm = factionMgr.get();
  if (!fm) return;
  Border* centre = nullptr;
  if (enable) {
    lastDefensePos = attackPos;
    Building* capital = Capital();
    if (!lastDefenseCenter || lastDefenseCenter.get() != capital)
      lastDefenseCenter = BuildingManager::GetClosestBuilding(attackPos, fm->BuildingCenters);
    if (!lastDefenseCenter) return;
    centre = lastDefenseCenter->BorderComp.get();
  }
  SetHomeSearchCenter(centre);
}

void NPCDefenseManager::SetHomeSearchCenter(Border* centre) {
  const FactionManager* fm = factionMgr.get();
  if (!fm) return;
  const NPCManager* manager = npcMgr.get();
  const NPCAttackManager* attack = manager ? manager->attackManager_NPC.get() : nullptr;
  auto apply = [&](AttackEntity* a) {
    if (!a) return;
    a->SearchRangeCenter = centre;
  };
  for (const Ref<Unit>& u : fm->Army) {
    Unit* unit = u.get();
    if (!unit || (attack && attack->IsUnitDeployed(unit))) continue;
    if (const MultipleAttackManager* multiple = unit->GetComponent<MultipleAttackManager>()) {
      for (const Ref<AttackEntity>& a : multiple->AttackEntities) apply(a.get());
    } else {
      apply(unit->AttackComp.get());
    }
  }
}

void NPCDefenseManager::OnBorderDeactivated(Border* border) {
  if (!border || !isDefending) return;
  Building* defended = lastDefenseCenter.get();
  if (defended && border->building.get() != defended && defended->BorderComp.get() != border)
    return;
  // The defended centre (or its border) is going: defend the surviving centre nearest the last
  // hit instead, or nothing.
  Building* next = nullptr;
  if (const FactionManager* fm = factionMgr.get()) {
    std::vector<Ref<Building>> others;
    for (const Ref<Building>& b : fm->BuildingCenters)
      if (b && b.get() != border->building.get() && b->BorderComp.get() != border)
        others.push_back(b);
    next = BuildingManager::GetClosestBuilding(lastDefensePos, others);
  }
  lastDefenseCenter = next;
  SetHomeSearchCenter(next ? next->BorderComp.get() : nullptr);
}

void NPCDefenseManager::Update() { OnDefenseProgress(); }

void NPCDefenseManager::OnDefenseProgress() {
  if (!isDefending) return;
  cancelDefenseTimer -= Time::deltaTime;
  if (cancelDefenseTimer <= 0) StopDefense();
}

void NPCDefenseManager::StopDefense() {
  isDefending = false;
  ToggleCenterDefense(Vec3(0, 0, 0), false);
  lastDefenseCenter = nullptr;
}

void NPCDefenseManager::SendBackUnits(const std::vector<Ref<Unit>>& unitsList) {
  MovementManager* mvt = mvtMgr.get();
  if (!mvt) return;
  for (const Ref<Unit>& u : unitsList) {
    Unit* unit = u.get();
    if (!unit) continue;
    Building* home = unit->Creator.get();
    if (!home) home = Capital();
    if (!home)
      if (const FactionManager* fm = factionMgr.get())
        home = BuildingManager::GetClosestBuilding(unit->transform().position(), fm->BuildingCenters);
    if (!home) {
      if (UnitMovement* movement = unit->MovementComp.get()) movement->Stop();
      continue;
    }
    unit->Creator = home;
    mvt->Move(*unit, home->transform().position(), home->GetRadius(), &home->gameObject(),
              InputMode::building);
  }
}

}  // namespace rts
