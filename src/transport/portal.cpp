// Portal.
//
// Teleport places the unit at the linked portal's spawn point and only then orders the walk to
// that portal's goto point: the movement component stops the unit before it hands it over, so
// nothing cancels the walk out and arrivals do not pile up on the spawn point.
#include "transport/portal.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/audio_manager.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "entities/unit_movement.h"
#include "match/custom_events.h"
#include "match/game_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/time.h"
#include "ui/ui_manager.h"

namespace rts {

// CanUsePortal depends on this reference: without a Building on the same object it refuses every
// faction.
void Portal::Awake() { building = GetComponent<Building>(); }

void Portal::Start() {
  // Only logged; the portal keeps running. GetSpawnPosition then falls back to the portal's own
  // position, but Teleport refuses to send units to a portal without a spawn point.
  if (!spawnPosition)
    Log::Error(
        "[Portal]: You must assign a spawn position (transform) for the portal to spawn units at");
  doubleClickTimer = 0;
  clickedOnce = false;
}

// The timer runs only while a first click is pending. Once it reaches 0 that click is forgotten,
// and the next one counts as a first click again.
void Portal::Update() {
  if (!clickedOnce) return;
  doubleClickTimer -= Time::deltaTime;
  if (doubleClickTimer <= 0) clickedOnce = false;
}

Vec3 Portal::GetSpawnPosition() const {
  const GameObject* p = spawnPosition.get();
  return p ? p->transform().position() : transform().position();
}

bool Portal::CanUsePortal(int factionID) const {
  const Building* b = building.get();
  return b && (b->IsFree() || b->FactionID() == factionID);
}

bool Portal::IsUnitAllowed(const Unit& unit) const {
  if (allowAllUnits) return true;
  const bool listed =
      std::find(codesList.begin(), codesList.end(), unit.GetCode()) != codesList.end();
  // With an empty codesList, allowInListOnly on lets nobody through and off lets everybody
  // through.
  return allowInListOnly ? listed : !listed;
}

// Checks neither CanUsePortal nor IsUnitAllowed, so callers must ask those first. The link is
// one-way: the way back needs the other portal's own targetPortal.
void Portal::Teleport(Unit& unit) {
  Portal* to = targetPortal.get();
  if (!to || !to->spawnPosition) {
    if (!unit.IsFree() && unit.FactionID() == GameManager::PlayerFactionID)
      if (UIManager* ui = UIManager::instance.get())
        ui->ShowPlayerMessage("This portal doesn't have a target portal!",
                              UIManager::MessageTypes::Error);
    return;
  }
  // The unit is moved while inactive and its agent warped once it is active again, so the agent
  // takes up the new place instead of trying to walk there from the old one.
  unit.gameObject().SetActive(false);
  unit.transform().SetPosition(to->GetSpawnPosition());
  unit.gameObject().SetActive(true);
  if (NavMeshAgent* agent = unit.GetComponent<NavMeshAgent>()) agent->Warp(to->GetSpawnPosition());
  // Listeners see the unit already at the far side, but before its walk out is ordered.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnUnitTeleport(this, to, &unit);
  // Played at the portal the unit leaves, not at the one it reaches.
  AudioManager::PlayAudio(&gameObject(), teleportAudio.get(), false);
  if (const GameObject* exit = to->gotoPosition.get())
    if (MovementManager* mvtMgr = MovementManager::Instance.get())
      mvtMgr->Move(unit, exit->transform().position(), 0, nullptr, InputMode::none);
}

void Portal::OnMouseClick() {
  // The first click only opens the window. With 0.5 seconds, clicks at 0 and 0.3 make a double
  // click, while one at 0.6 starts over.
  if (!clickedOnce) {
    clickedOnce = true;
    doubleClickTimer = kDoubleClickWindow;
    return;
  }
  Portal* to = targetPortal.get();
  if (!to) return;
  // No unit travels here, so the event carries null and listeners must allow for that.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnPortalDoubleClick(this, to, nullptr);
  // Camera movement comes with the camera's own component; the event lets it follow.
}

void Portal::CheckContent(std::vector<ContentProblem>& out) const {
  if (!spawnPosition.IsSet())
    out.push_back({"/spawnPosition",
                   "expected a path to the object where units enter and appear (required)"});
  // Catches only a direct link to itself; two portals that name each other are a normal two-way
  // pair.
  if (targetPortal.get() == this)
    out.push_back({"/targetPortal", "expected another portal: this portal links to itself"});
}

void Portal::VisitFields(FieldVisitor& v) {
  v("spawnPosition", spawnPosition);
  v("gotoPosition", gotoPosition);
  v("targetPortal", targetPortal);
  v("allowAllUnits", allowAllUnits);
  v("allowInListOnly", allowInListOnly);
  v("codesList", codesList);
  v("teleportAudio", teleportAudio);
}

void Portal::VisitState(FieldVisitor& v) {
  v("building", building);
  v("doubleClickTimer", doubleClickTimer);
  v("clickedOnce", clickedOnce);
}

}  // namespace rts
