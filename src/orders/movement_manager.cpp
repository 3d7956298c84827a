// Group movement.
//
// Spots are computed lazily, one ring at a time, only when the previous ring is used up, and a
// taken spot leaves the list, so the units of one order never share a spot. With the usual start
// radius 0 the first ring is empty, the next has radius a (one agent radius) and the rings then
// hold 3, 6, 9, 12 ... spots for units of equal size, fewer where spots are blocked.
//
// Overlap tests ignore triggers. A unit's target-position marker (at its feet while it stands)
// is a trigger except while its own order searches, when it is solid: the spots where the units
// of the order still stand are then taken. Each unit's marker becomes a trigger again once the
// unit is sent, so a later ring of the same order is not blocked by the spots already handed out.
//
// A ring search is bounded by the map: it skips straight to the first ring that can reach
// navigable ground and ends where the rings leave the navigation mesh's rectangle. A destination
// with no free reachable spot for the unit leaves the unit where it stands, and the player hears
// of it as of any failed move.
#include "orders/movement_manager.h"

#include "combat/mvt_target_effect.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "combat/attack_manager.h"
#include "combat/unit_attack.h"
#include "common/audio_manager.h"
#include "entities/building.h"
#include "entities/terrain_manager.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/physics.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "selection/selection_manager.h"
#include "ui/ui_manager.h"

namespace rts {
namespace {

// The ring geometry uses these exact float values, so that slot counts and angles are the same
// everywhere the game runs.
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;

bool IsPlayerUnit(const Unit& unit) {
  return !unit.IsFree() && unit.FactionID() == GameManager::PlayerFactionID;
}

void SetMarkerTrigger(const Unit& unit, bool trigger) {
  if (const UnitMovement* mvt = unit.MovementComp.get())
    if (Collider* marker = mvt->targetPositionCollider.get()) marker->SetTrigger(trigger);
}

float AgentRadius(const Unit& unit) {
  const UnitMovement* mvt = unit.MovementComp.get();
  return mvt ? mvt->GetAgentRadius() : 0.f;
}

/// Flying units are looked up on the flying mesh, the one their agent walks.
bool Flies(const Unit& unit) {
  const UnitMovement* mvt = unit.MovementComp.get();
  const NavMeshAgent* agent = mvt ? mvt->navAgent.get() : nullptr;
  return agent && agent->flying;
}

void RaiseMoveAttempt(Unit& unit) {
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitMoveAttempt(&unit);
}

float SortKey(MovementManager::UnitSortType sortBy, const MovementManager::UnitTypes& group) {
  switch (sortBy) {
    case MovementManager::UnitSortType::UnitStopDistance:
      return group.RangeType ? group.RangeType->GetStoppingDistance(true) : 0.f;
    case MovementManager::UnitSortType::BuildingStopDistance:
      return group.RangeType ? group.RangeType->GetStoppingDistance(false) : 0.f;
    case MovementManager::UnitSortType::Radius:
      return group.Radius;
  }
  return 0;
}

/// How far from the target's centre attackers of this range type stand: the target's own size
/// plus the stopping distance for its kind; 0 for anything that is neither unit nor building.
float AttackBaseDistance(const GameObject& target, const UnitAttackRange* rangeType) {
  if (const Unit* targetUnit = target.GetComponent<Unit>())
    return AgentRadius(*targetUnit) + (rangeType ? rangeType->GetStoppingDistance(true) : 0.f);
  if (const Building* building = target.GetComponent<Building>())
    return building->GetRadius() + (rangeType ? rangeType->GetStoppingDistance(false) : 0.f);
  return 0;
}

}  // namespace

void MovementManager::Awake() {
  if (!Instance.Claim(*this)) return;
}

void MovementManager::ShowPlayerMessage(const std::string& text) const {
  if (UIManager* ui = UIManager::instance.get())
    ui->ShowPlayerMessage(text, UIManager::MessageTypes::Error);
}

// --- Building blocks -----------------------------------------------------------------------------

bool MovementManager::IsDestinationClear(Vec3 destination, const Unit& unit, Vec3& mvtPos) const {
  const UnitMovement* mvt = unit.MovementComp.get();
  const float r = AgentRadius(unit);
  const LayerMask mask = mvt && mvt->CanFly() ? AirUnitLayerMask : GroundUnitLayerMask;
  // Triggers do not block: a unit's marker counts only while it is made solid for its own
  // order, and buildings block through the navigation mesh they carve.
  if (!Physics::OverlapSphere(destination, r, mask, QueryTriggerInteraction::Ignore).empty())
    return false;
  const NavWorld* nav = scene() ? scene()->GetSystem<NavWorld>() : nullptr;
  if (!nav) return false;
  const std::optional<NavHit> hit = nav->SamplePosition(
      destination, r, mvt ? mvt->GetAgentAreaMask() : kAllNavAreas, Flies(unit));
  if (!hit) return false;
  mvtPos = hit->position;
  return true;
}

std::vector<Vec3> MovementManager::CircleFormation(Vec3 origin, float circleRadius,
                                                   const Unit& unit) const {
  std::vector<Vec3> spots;
  const float a = AgentRadius(unit);
  if (a <= 0) return spots;
  const int n = static_cast<int>(std::floor(circleRadius * kTwoPi / (2 * a)));
  if (n <= 0) return spots;
  const float step = 360.f / static_cast<float>(n);
  float angle = 0;
  for (int i = 0; i < n; ++i) {
    angle += step;
    const float theta = angle * kDegToRad;
    Vec3 candidate(origin.x + std::sin(theta) * circleRadius, origin.y,
                   origin.z + std::cos(theta) * circleRadius);
    candidate.y = TerrainManager::SampleHeightAt(candidate);
    Vec3 navigable;
    if (IsDestinationClear(candidate, unit, navigable)) spots.push_back(navigable);
  }
  return spots;
}

bool MovementManager::FillRing(std::vector<Vec3>& spots, Vec3 origin, float& circleRadius,
                               float step, const Unit& unit) const {
  const float start = circleRadius;
  const NavWorld* nav = scene() ? scene()->GetSystem<NavWorld>() : nullptr;
  const Vec2 lo = nav ? nav->minXZ() : Vec2(0, 0), hi = nav ? nav->maxXZ() : Vec2(0, 0);
  if (!nav || !(step > 0) || origin.x < lo.x || origin.x > hi.x || origin.z < lo.y ||
      origin.z > hi.y)
    return false;
  const float r = AgentRadius(unit);
  // Past the farthest corner of the map every candidate is off the mesh.
  const float dx = std::max(origin.x - lo.x, hi.x - origin.x);
  const float dz = std::max(origin.z - lo.y, hi.y - origin.z);
  const float maxRadius = std::sqrt(dx * dx + dz * dz) + r;
  const UnitMovement* mvt = unit.MovementComp.get();
  const std::uint32_t areaMask = mvt ? mvt->GetAgentAreaMask() : kAllNavAreas;
  bool skipped = false;
  while (spots.empty()) {
    if (circleRadius > maxRadius) {
      circleRadius = start;
      return false;
    }
    spots = CircleFormation(origin, circleRadius, unit);
    circleRadius += step;
    if (!spots.empty() || skipped) continue;
    skipped = true;
    // No spot lies nearer than the nearest navigable ground, so the rings before it are skipped
    // (one ring short of it, for the height the nearest-point query also weighs). Only asked
    // when the ground right at the origin is not navigable, as the wide query costs more.
    if (nav->SamplePosition(origin, r, areaMask, Flies(unit))) continue;
    const std::optional<NavHit> nearest =
        nav->SamplePosition(origin, maxRadius, areaMask, Flies(unit));
    if (!nearest) {
      circleRadius = start;
      return false;
    }
    const float reach = DistanceXZ(origin, nearest->position) - r - step;
    if (reach > circleRadius) circleRadius += std::ceil((reach - circleRadius) / step) * step;
  }
  return true;
}

int MovementManager::GetClosestPosID(const std::vector<Vec3>& positions, Vec3 refPos) {
  int best = 0;
  float bestDistance = Distance(positions[0], refPos);
  for (int i = 1; i < static_cast<int>(positions.size()); ++i) {
    const float d = Distance(positions[i], refPos);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<MovementManager::UnitTypes> MovementManager::SetSelectedUnitsTypes(
    std::span<const Ref<Unit>> units, bool forceAttackComp) {
  std::vector<UnitTypes> groups;
  for (const Ref<Unit>& ref : units) {
    Unit* unit = ref.get();
    if (!unit) continue;
    const UnitAttack* attack = unit->AttackComp.get();
    if (forceAttackComp && !attack) continue;
    const UnitAttackRange* rangeType = attack ? attack->RangeType() : nullptr;
    auto joins = [&](const UnitTypes& g) {
      return forceAttackComp ? g.RangeType == rangeType : g.Code == unit->GetCode();
    };
    auto it = std::find_if(groups.begin(), groups.end(), joins);
    if (it != groups.end()) {
      it->UnitsList.push_back(ref);
      continue;
    }
    groups.push_back({unit->GetCode(), AgentRadius(*unit), rangeType, {ref}});
  }
  return groups;
}

void MovementManager::SortSelectedUnitTypes(UnitSortType sortBy, std::vector<UnitTypes>& groups) {
  if (groups.size() < 4) return;
  if (sortBy != UnitSortType::UnitStopDistance && sortBy != UnitSortType::BuildingStopDistance &&
      sortBy != UnitSortType::Radius) {
    Log::Error("Invalid unit sort type!");
    return;
  }
  std::stable_sort(groups.begin(), groups.end(), [&](const UnitTypes& a, const UnitTypes& b) {
    return SortKey(sortBy, a) < SortKey(sortBy, b);
  });
}

void MovementManager::SortUnitsByDistance(std::vector<Ref<Unit>>& units, Vec3 destination) {
  if (units.size() < 2) return;
  // Only live entries move; a missing one keeps its index.
  std::vector<std::size_t> slots;
  std::vector<Ref<Unit>> live;
  for (std::size_t i = 0; i < units.size(); ++i)
    if (units[i]) {
      slots.push_back(i);
      live.push_back(units[i]);
    }
  std::stable_sort(live.begin(), live.end(), [&](const Ref<Unit>& a, const Ref<Unit>& b) {
    return Distance(a->transform().position(), destination) <
           Distance(b->transform().position(), destination);
  });
  for (std::size_t k = 0; k < slots.size(); ++k) units[slots[k]] = live[k];
}

Vec3 MovementManager::GetRandomMovablePosition(Vec3 origin, float range, const Unit& unit,
                                               std::uint32_t areaMask) {
  const Vec3 candidate = origin + Random::InsideUnitSphere() * range;
  const MovementManager* mgr = Instance.get();
  const NavWorld* nav = mgr && mgr->scene() ? mgr->scene()->GetSystem<NavWorld>() : nullptr;
  if (!nav) return unit.transform().position();
  const std::optional<NavHit> hit = nav->SamplePosition(candidate, range, areaMask, Flies(unit));
  Vec3 clear;
  if (hit && mgr->IsDestinationClear(hit->position, unit, clear)) return clear;
  return unit.transform().position();
}

// --- Moving
// ----------------------------------------------------------------------------------------

void MovementManager::MoveLocal(Unit& unit, Vec3 destination, float circleRadius,
                                GameObject* targetObj, InputMode targetMode) {
  UnitMovement* mvt = unit.MovementComp.get();
  if (!mvt || !mvt->CanMove()) {
    if (IsPlayerUnit(unit)) ShowPlayerMessage("Can't move selected unit!");
    RaiseMoveAttempt(unit);
    return;
  }
  destination.y = TerrainManager::SampleHeightAt(destination);
  SetMarkerTrigger(unit, false);
  Vec3 mvtPos;
  if (!targetObj && IsDestinationClear(destination, unit, mvtPos)) {
    mvt->CheckPathLocal(mvtPos, nullptr, destination, MvtStoppingDistance, InputMode::none);
  } else {
    std::vector<Vec3> spots;
    if (FillRing(spots, destination, circleRadius, AgentRadius(unit), unit)) {
      const Vec3 spot = spots[GetClosestPosID(spots, unit.transform().position())];
      mvt->CheckPathLocal(spot, targetObj, destination, MvtStoppingDistance, targetMode);
    } else if (IsPlayerUnit(unit)) {
      ShowPlayerMessage("Can't move selected unit!");
    }
  }
  SetMarkerTrigger(unit, true);
  RaiseMoveAttempt(unit);
}

void MovementManager::MoveLocal(std::span<const Ref<Unit>> units, Vec3 destination,
                                float circleRadius, GameObject* targetObj, InputMode targetMode) {
  for (const Ref<Unit>& u : units)
    if (u) SetMarkerTrigger(*u, false);
  if (units.empty()) return;

  std::vector<UnitTypes> groups = SetSelectedUnitsTypes(units, false);
  SortSelectedUnitTypes(UnitSortType::Radius, groups);
  for (UnitTypes& group : groups) {
    SortUnitsByDistance(group.UnitsList, destination);
    std::vector<Vec3> spots;
    bool moved = false;
    bool exhausted = false;  // no free spot left anywhere near for this group's units
    for (const Ref<Unit>& ref : group.UnitsList) {
      Unit* unit = ref.get();
      if (!unit) continue;
      UnitMovement* mvt = unit->MovementComp.get();
      if (mvt && mvt->CanMove() && !exhausted) {
        if (spots.empty() &&
            !FillRing(spots, destination, circleRadius, AgentRadius(*unit), *unit)) {
          exhausted = true;
          SetMarkerTrigger(*unit, true);
        } else {
          const int id = GetClosestPosID(spots, unit->transform().position());
          const Vec3 spot = spots[id];
          spots.erase(spots.begin() + id);
          mvt->CheckPathLocal(spot, targetObj, destination, MvtStoppingDistance, targetMode);
          SetMarkerTrigger(*unit, true);
          moved = true;
        }
      }
      RaiseMoveAttempt(*unit);
    }
    if (!moved) {
      ShowPlayerMessage("Can't move selected unit(s)");
      continue;
    }
    if (Unit* first = group.UnitsList.front().get())
      if (GameManager* gm = GameManager::Instance.get())
        if (const UnitMovement* mvt = first->MovementComp.get())
          AudioManager::PlayAudio(gm->GeneralAudioSource.get(), mvt->GetMvtOrderAudio(), false);
    if (MvtTargetEffect* marker = MvtTargetEffectObj.get()) {
      marker->transform().SetPosition(destination);
      marker->Activate();
    }
  }
}

// --- Attacking
// -------------------------------------------------------------------------------------

void MovementManager::AttackOrderFeedback(const Unit& unit, GameObject& target) const {
  if (!IsPlayerUnit(unit)) return;
  if (SelectionManager* selection = SelectionManager::instance.get())
    selection->FlashSelection(&target, false);
  const UnitAttack* attack = unit.AttackComp.get();
  if (GameManager* gm = GameManager::Instance.get())
    AudioManager::PlayAudio(gm->GeneralAudioSource.get(),
                            attack ? attack->GetOrderAudio() : nullptr, false);
}

void MovementManager::LaunchAttackLocal(Unit& unit, GameObject& targetObj, AttackModes attackMode) {
  UnitAttack* attack = unit.AttackComp.get();
  UnitMovement* mvt = unit.MovementComp.get();
  FactionEntity* target = targetObj.GetComponent<FactionEntity>();
  if (!attack || !mvt || !target) return;

  const float d = AttackBaseDistance(targetObj, attack->RangeType());
  const Vec3 targetPos = targetObj.transform().position();
  SetMarkerTrigger(unit, false);
  std::vector<Vec3> spots;
  float radius = d;
  const bool found = FillRing(spots, targetPos, radius, 2 * AgentRadius(unit), unit);
  const Vec3 unitPos = unit.transform().position();
  const bool inRange = Distance(unitPos, targetPos) <= d;
  if (!found && !inRange) {
    if (IsPlayerUnit(unit)) ShowPlayerMessage("Can't move selected unit!");
    SetMarkerTrigger(unit, true);
    return;
  }
  attack->SetTargetLocal(*target);
  const Vec3 goal = inRange ? unitPos : spots[GetClosestPosID(spots, unitPos)];
  mvt->CheckPathLocal(goal, &targetObj, targetPos, MvtStoppingDistance, InputMode::attack);
  SetMarkerTrigger(unit, true);
  if (attackMode == AttackModes::Assigned || attackMode == AttackModes::Full)
    AttackOrderFeedback(unit, targetObj);
}

void MovementManager::LaunchAttackLocal(std::span<const Ref<Unit>> units, GameObject& targetObj,
                                        AttackModes attackMode) {
  FactionEntity* target = targetObj.GetComponent<FactionEntity>();
  std::vector<UnitTypes> groups = SetSelectedUnitsTypes(units, true);
  if (groups.empty() || !target) return;
  const bool targetIsUnit = target->Type == FactionEntityTypes::unit;
  SortSelectedUnitTypes(
      targetIsUnit ? UnitSortType::UnitStopDistance : UnitSortType::BuildingStopDistance, groups);

  const Vec3 targetPos = targetObj.transform().position();
  const bool onAssign = attackMode == AttackModes::Assigned || attackMode == AttackModes::Full;
  const bool freeOnly = attackMode == AttackModes::Assigned || attackMode == AttackModes::None;
  Ref<Unit> feedbackUnit;
  bool anyAttacked = false;
  for (UnitTypes& group : groups) {
    std::vector<Vec3> spots;
    SortUnitsByDistance(group.UnitsList, targetPos);
    const float d = AttackBaseDistance(targetObj, group.RangeType);
    for (const Ref<Unit>& u : group.UnitsList)
      if (u) SetMarkerTrigger(*u, false);
    float radius = d;
    bool exhausted = false;
    for (const Ref<Unit>& ref : group.UnitsList) {
      Unit* unit = ref.get();
      if (!unit) continue;
      UnitAttack* attack = unit->AttackComp.get();
      UnitMovement* mvt = unit->MovementComp.get();
      if (!attack || !mvt) continue;
      if (onAssign && !attack->CanEngageOnAssign()) continue;
      if (attack->Target && freeOnly) continue;
      if (!attack->CanEngageTarget(*target)) continue;

      if (spots.empty() && !exhausted)
        exhausted = !FillRing(spots, targetPos, radius, 2 * AgentRadius(*unit), *unit);
      const Vec3 unitPos = unit->transform().position();
      const bool inRange = Distance(unitPos, targetPos) <= d;
      if (!inRange && spots.empty()) continue;  // no free reachable spot near the target
      attack->SetTargetLocal(*target);
      feedbackUnit = group.UnitsList.front();
      anyAttacked = true;
      Vec3 goal = unitPos;
      if (!inRange) {
        const int id = GetClosestPosID(spots, unitPos);
        goal = spots[id];
        spots.erase(spots.begin() + id);
      }
      mvt->CheckPathLocal(goal, &targetObj, targetPos, MvtStoppingDistance, InputMode::attack);
      SetMarkerTrigger(*unit, true);
    }
    // Units that were left out of the attack keep their markers as they were before the order.
    for (const Ref<Unit>& u : group.UnitsList)
      if (u) SetMarkerTrigger(*u, true);
  }

  if (anyAttacked) {
    if (onAssign)
      if (Unit* u = feedbackUnit.get()) AttackOrderFeedback(*u, targetObj);
    return;
  }
  for (const Ref<Unit>& u : units)
    if (u) {
      if (IsPlayerUnit(*u)) ShowPlayerMessage("Can't attack with selected unit(s)!");
      break;
    }
}

void MovementManager::CheckContent(std::vector<ContentProblem>& out) const {
  if (MvtStoppingDistance < 0)
    out.push_back({"/MvtStoppingDistance",
                   fmt::format("expected a distance of 0 or more, got {}", MvtStoppingDistance)});
}

void MovementManager::VisitFields(FieldVisitor& v) {
  v("GroundUnitLayerMask", GroundUnitLayerMask.value);
  v("AirUnitLayerMask", AirUnitLayerMask.value);
  v("MvtTargetEffectObj", MvtTargetEffectObj);
  v("MvtStoppingDistance", MvtStoppingDistance, AtLeast(0));
}

}  // namespace rts
