// The NPC attack manager.
//
// States: no target -> (target chosen) preparing -> (attack power above a drawn threshold, raised
// for each rival in play beyond the first until the wait since the last launch is over)
// attacking -> (power at or below a drawn surrender threshold, target eliminated, or the defence
// manager calling it off, or every unit sent fallen) no target. Peace time freezes every timer.
// Among several rivals the weakest is picked again at the launch: it may have changed since.
//
// Target buildings are chosen nearest to the faction's capital as it stood at launch. Under
// `eliminateAll` the capital may be gone while the faction still plays: the reference point then
// falls back to the first surviving building centre, and without one to the middle of the units
// sent on the attack.
#include "npc/npc_attack_manager.h"

#include <limits>
#include <optional>

#include <glm/geometric.hpp>

#include "combat/unit_attack.h"
#include "economy/builder.h"
#include "economy/worker_manager.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "npc/npc_defense_manager.h"
#include "npc/npc_manager.h"
#include "orders/movement_manager.h"
#include "platform/random.h"
#include "platform/time.h"

namespace rts {

void NPCAttackManager::VisitFields(FieldVisitor& v) {
  v("canAttack", canAttack);
  v("pickWeakestFaction", pickWeakestFaction);
  VisitRange(v, "setTargetFactionDelay", setTargetFactionDelay, Between(0, 3600));
  VisitRange(v, "launchAttackReloadRange", launchAttackReloadRange, Between(0, 3600));
  VisitRange(v, "launchAttackPowerRange", launchAttackPowerRange, Between(0, 100000));
  v("launchAttackPowerPerRival", launchAttackPowerPerRival, Between(0, 100000));
  v("rivalPowerWaitTime", rivalPowerWaitTime, Between(0, 3600));
  VisitRange(v, "attackOrderReloadRange", attackOrderReloadRange, Between(0, 3600));
  v("targetBuildings", targetBuildings, Count(64));
  VisitRange(v, "surrenderAttackPowerRange", surrenderAttackPowerRange, Between(0, 100000));
}

void NPCAttackManager::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("setTargetFactionTimer", setTargetFactionTimer);
  v("targetFaction", targetFaction);
  v("isAttacking", isAttacking);
  v("launchAttackTimer", launchAttackTimer);
  v("preparingTime", preparingTime);
  v("attackOrderTimer", attackOrderTimer);
  v("lastAttackPos", lastAttackPos);
  v("currentAttackUnits", currentAttackUnits);
  v("targetBuildingCodes", targetBuildingCodes);
  v("currentTargetBuilding", currentTargetBuilding);
}

void NPCAttackManager::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < targetBuildings.size(); ++i)
    if (!targetBuildings[i] || !targetBuildings[i]->GetComponent<Building>())
      out.push_back({"/targetBuildings/" + std::to_string(i), "expected a building template"});
}

void NPCAttackManager::OnEnable() { Subscribe(true); }
void NPCAttackManager::OnDisable() { Subscribe(false); }

void NPCAttackManager::Subscribe(bool on) {
  if (on == subscribed_) return;
  subscribed_ = on;
  CustomEvents::UnitDead.SetSubscribed(UnitEventHandler::Bind<&NPCAttackManager::OnUnitDead>(this),
                                       on);
  CustomEvents::UnitConverted.SetSubscribed(
      UnitConvertingEventHandler::Bind<&NPCAttackManager::OnUnitConverted>(this), on);
  CustomEvents::FactionEliminated.SetSubscribed(
      GameEventHandler::Bind<&NPCAttackManager::OnFactionEliminated>(this), on);
}

void NPCAttackManager::Start() {
  gameMgr = GameManager::Instance.get();
  mvtMgr = MovementManager::Instance.get();
  if (!canAttack) {
    SetEnabled(false);
    return;
  }
  targetFaction = nullptr;
  setTargetFactionTimer = setTargetFactionDelay.getRandomValue();
  launchAttackTimer = launchAttackReloadRange.getRandomValue();
  preparingTime = 0;
  UpdateTargetBuildingCodes();
}

void NPCAttackManager::UpdateTargetBuildingCodes() {
  targetBuildingCodes.clear();
  for (const TemplateRef& t : targetBuildings) {
    const Building* b = t ? t->GetComponent<Building>() : nullptr;
    if (!b) continue;
    if (std::find(targetBuildingCodes.begin(), targetBuildingCodes.end(), b->GetCode()) ==
        targetBuildingCodes.end())
      targetBuildingCodes.push_back(b->GetCode());
  }
}

bool NPCAttackManager::IsUnitDeployed(const Unit* unit) const {
  if (!unit) return false;
  for (const Ref<Unit>& u : currentAttackUnits)
    if (u.get() == unit) return true;
  return false;
}

void NPCAttackManager::OnUnitDead(Unit* unit) {
  std::erase_if(currentAttackUnits, [&](const Ref<Unit>& u) { return !u || u.get() == unit; });
}

void NPCAttackManager::OnUnitConverted(Unit* /*converter*/, Unit* target) {
  std::erase_if(currentAttackUnits, [&](const Ref<Unit>& u) { return !u || u.get() == target; });
}

void NPCAttackManager::OnFactionEliminated(GameManager::FactionInfo* slot) {
  if (slot && targetFaction && slot->FactionMgr.get() == targetFaction.get()) CancelAttack();
}

void NPCAttackManager::Update() {
  const GameManager* gm = gameMgr.get();
  if (gm && gm->InPeaceTime()) return;
  SetTargetProgress();
  LaunchAttackProgress();
  AttackProgress();
}

void NPCAttackManager::SetTargetProgress() {
  if (targetFaction) return;
  setTargetFactionTimer -= Time::deltaTime;
  if (setTargetFactionTimer > 0) return;
  setTargetFactionTimer = setTargetFactionDelay.getRandomValue();
  SetTargetFaction();
}

void NPCAttackManager::SetTargetFaction() {
  GameManager* gm = gameMgr.get();
  if (!gm) return;
  std::vector<FactionManager*> candidates;
  for (std::size_t i = 0; i < gm->Factions.size(); ++i) {
    const GameManager::FactionInfo& slot = gm->Factions[i];
    if (static_cast<int>(i) == FactionID() || slot.Lost) continue;
    if (FactionManager* fm = slot.FactionMgr.get()) candidates.push_back(fm);
  }
  if (candidates.empty()) return;
  if (!pickWeakestFaction) {
    targetFaction = candidates[Random::Range(0, static_cast<int>(candidates.size()))];
    return;
  }
  // Of equally weak enemies the nearest is taken; between enemies as weak and as near (on a
  // symmetric map, every neighbour at the start) the seeded draw decides. A tie-break by slot
  // sends the NPCs on both sides of the lower slots against them and never against the higher
  // ones, which then win most matches whatever their level.
  const Vec3 home = AttackReferencePoint();
  auto distance = [&](const FactionManager* fm) {
    const std::optional<Vec3> at = FactionHome(*fm);
    return at ? glm::distance(*at, home) : std::numeric_limits<float>::infinity();
  };
  constexpr float kAsNear = 1.0f;  ///< metres within which two enemies are as near
  std::vector<FactionManager*> best;
  int bestPower = 0;
  float bestDistance = 0;
  for (FactionManager* fm : candidates) {
    const int power = fm->GetCurrentAttackPower();
    const float d = distance(fm);
    if (!best.empty() && (power > bestPower || (power == bestPower && d > bestDistance + kAsNear)))
      continue;
    if (best.empty() || power < bestPower || d < bestDistance - kAsNear) {
      best.clear();
      bestPower = power;
      bestDistance = d;
    }
    best.push_back(fm);
  }
  targetFaction =
      best.size() == 1 ? best.front() : best[Random::Range(0, static_cast<int>(best.size()))];
}

std::optional<Vec3> NPCAttackManager::FactionHome(const FactionManager& fm) const {
  if (const GameManager* gm = gameMgr.get())
    for (const GameManager::FactionInfo& slot : gm->Factions)
      if (slot.FactionMgr.get() == &fm)
        if (const GameObject* capital = slot.CapitalBuilding.get())
          return capital->transform().position();
  for (const Ref<Building>& centre : fm.BuildingCenters)
    if (centre) return centre->transform().position();
  return std::nullopt;
}

void NPCAttackManager::LaunchAttackProgress() {
  if (isAttacking || !targetFaction) return;
  if (NPCManager* manager = npcMgr.get())
    if (const NPCDefenseManager* defense = manager->defenseManager_NPC.get();
        defense && defense->IsDefending())
      return;
  launchAttackTimer -= Time::deltaTime;
  preparingTime += Time::deltaTime;
  if (launchAttackTimer > 0) return;
  launchAttackTimer = launchAttackReloadRange.getRandomValue();
  const int threshold = launchAttackPowerRange.getRandomValue() + RivalLaunchPower();
  const FactionManager* fm = factionMgr.get();
  if (!fm || fm->GetCurrentAttackPower() <= threshold) return;
  // Preparing can take minutes, and the rival that was weakest when it began may not be now.
  if (pickWeakestFaction && RivalsInPlay() > 1) SetTargetFaction();
  LaunchAttack();
}

int NPCAttackManager::RivalLaunchPower() const {
  const int rivals = RivalsInPlay();
  if (launchAttackPowerPerRival <= 0 || rivals <= 1) return 0;
  if (rivalPowerWaitTime > 0 && preparingTime >= rivalPowerWaitTime) return 0;
  return launchAttackPowerPerRival * (rivals - 1);
}

int NPCAttackManager::RivalsInPlay() const {
  const GameManager* gm = gameMgr.get();
  if (!gm) return 0;
  int rivals = 0;
  for (std::size_t i = 0; i < gm->Factions.size(); ++i)
    if (static_cast<int>(i) != FactionID() && !gm->Factions[i].Lost && gm->Factions[i].FactionMgr)
      ++rivals;
  return rivals;
}

Vec3 NPCAttackManager::AttackReferencePoint() const {
  if (const GameManager* gm = gameMgr.get()) {
    const int id = FactionID();
    if (id >= 0 && id < static_cast<int>(gm->Factions.size()))
      if (const GameObject* capital = gm->Factions[id].CapitalBuilding.get())
        return capital->transform().position();
  }
  if (const FactionManager* fm = factionMgr.get())
    for (const Ref<Building>& centre : fm->BuildingCenters)
      if (centre) return centre->transform().position();
  Vec3 sum{0, 0, 0};
  int n = 0;
  for (const Ref<Unit>& u : currentAttackUnits)
    if (u) {
      sum += u->transform().position();
      ++n;
    }
  return n > 0 ? sum / static_cast<float>(n) : sum;
}

void NPCAttackManager::LaunchAttack() {
  if (!targetFaction) return;
  isAttacking = true;
  preparingTime = 0;
  float keepHome = 0;
  if (NPCManager* manager = npcMgr.get())
    if (const NPCDefenseManager* defense = manager->defenseManager_NPC.get())
      keepHome = defense->defenseRatioRange.getRandomValue();
  currentAttackUnits.clear();
  if (const FactionManager* fm = factionMgr.get()) {
    const std::size_t n = fm->Army.size();
    const auto count = static_cast<std::size_t>((1.0f - keepHome) * static_cast<float>(n));
    for (std::size_t i = 0; i < count && i < n; ++i)
      if (fm->Army[i]) currentAttackUnits.push_back(fm->Army[i]);
  }
  lastAttackPos = AttackReferencePoint();
  currentTargetBuilding = nullptr;
  SetTargetBuilding();
  attackOrderTimer = attackOrderReloadRange.getRandomValue();
}

void NPCAttackManager::AttackProgress() {
  if (!isAttacking || !targetFaction) return;
  attackOrderTimer -= Time::deltaTime;
  if (attackOrderTimer > 0) return;
  attackOrderTimer = attackOrderReloadRange.getRandomValue();
  const int threshold = surrenderAttackPowerRange.getRandomValue();
  const FactionManager* fm = factionMgr.get();
  // The attack is also over once every unit sent has fallen, or what is left of them is no
  // stronger than the surrender threshold, however strong the army at home: left running, it
  // would keep the whole army that has grown since from ever launching another attack.
  std::erase_if(currentAttackUnits, [](const Ref<Unit>& u) { return !u; });
  int sentPower = 0;
  for (const Ref<Unit>& u : currentAttackUnits)
    if (const UnitAttack* attack = u->AttackComp.get()) sentPower += attack->attackPower;
  if (!fm || fm->GetCurrentAttackPower() <= threshold || currentAttackUnits.empty() ||
      sentPower <= threshold)
    CancelAttack();
  else if (currentTargetBuilding)
    AttackTargetBuilding();
  else
    SetTargetBuilding();
}

void NPCAttackManager::SetTargetBuilding() {
  currentTargetBuilding = nullptr;
  const FactionManager* enemy = targetFaction.get();
  if (!enemy) return;
  Building* best = nullptr;
  float bestDistance = 0;
  for (const Ref<Building>& b : enemy->Buildings) {
    Building* building = b.get();
    if (!building || std::find(targetBuildingCodes.begin(), targetBuildingCodes.end(),
                               building->GetCode()) == targetBuildingCodes.end())
      continue;
    const float d = glm::distance(building->transform().position(), lastAttackPos);
    if (!best || d < bestDistance) {
      best = building;
      bestDistance = d;
    }
  }
  currentTargetBuilding = best;
}

void NPCAttackManager::AttackTargetBuilding() {
  Building* building = currentTargetBuilding.get();
  MovementManager* mvt = mvtMgr.get();
  if (!building || !isAttacking || !mvt) return;
  GameObject* target = &building->gameObject();
  auto mode = MovementManager::AttackModes::None;
  // Builders at work on it are hit first: a building under repair or construction outlasts an
  // army that ignores them.
  if (const WorkerManager* workers = building->WorkerMgr.get(); workers && workers->currWorkers > 0)
    for (Unit* worker : workers->GetAll())
      if (worker && !worker->destroyed())
        if (const Builder* builder = worker->BuilderComp.get(); builder && builder->IsInProgress()) {
          target = &worker->gameObject();
          mode = MovementManager::AttackModes::Change;
        }
  std::erase_if(currentAttackUnits, [](const Ref<Unit>& u) { return !u; });
  mvt->LaunchAttack(currentAttackUnits, *target, mode);
}

void NPCAttackManager::CancelAttack() {
  std::erase_if(currentAttackUnits, [](const Ref<Unit>& u) { return !u; });
  if (NPCManager* manager = npcMgr.get())
    if (NPCDefenseManager* defense = manager->defenseManager_NPC.get())
      defense->SendBackUnits(currentAttackUnits);
  currentAttackUnits.clear();
  targetFaction = nullptr;
  currentTargetBuilding = nullptr;
  isAttacking = false;
}

}  // namespace rts
