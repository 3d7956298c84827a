// The building placer.
//
// A copy's territory is the centre of its job: the placement checker may pick another of the
// faction's overlapping borders (the one drawn on top), which the regulators of the job's centre
// would not recognise, so such a spot is treated as invalid and the copy keeps the job's centre
// (it is set again before the copy's abandonment is announced, whatever changed it meanwhile).
#include "npc/npc_building_placer.h"

#include <cmath>

#include <fmt/format.h>

#include "economy/resource_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "entities/building_health.h"
#include "entities/building_manager.h"
#include "entities/building_placement.h"
#include "entities/building_placer.h"
#include "entities/terrain_manager.h"
#include "match/custom_events.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace rts {

void NPCBuildingPlacer::VisitFields(FieldVisitor& v) {
  VisitRange(v, "placementDelayRange", placementDelayRange, Between(0, 3600));
  v("rotationSpeed", rotationSpeed, Between(0, 3600));
  v("moveTimer", moveTimer, Between(0, 3600));
  v("timerInc", timerInc, Between(0, 3600));
  v("moveDistance", moveDistance, Between(0, 100));
  v("keepWayOut", keepWayOut);
}

// Reports the running search, meaning the front job's delay, timer and step count, along with the
// queue. The loop is bounded by both the visitor's count and the real size, so a count that
// differs from the one passed in can't index past the end.
void NPCBuildingPlacer::VisitState(FieldVisitor& v) {
  NPCComponent::VisitState(v);
  v("placementDelay", placementDelay);
  v("timer", timer);
  v("incVal", incVal);
  const std::size_t n = v.BeginArray("pendingBuildings", pendingBuildings.size());
  for (std::size_t i = 0; i < n && i < pendingBuildings.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord("")) {
      v("buildingInstance", pendingBuildings[i].buildingInstance);
      v("buildAroundPos", pendingBuildings[i].buildAroundPos);
      v("buildingCenter", pendingBuildings[i].buildingCenter);
      v.EndRecord();
    }
  }
  v.EndArray();
}

// Each use tests this reference first; without a resource manager, jobs run with no charge and no
// refund.
void NPCBuildingPlacer::Start() { resourceMgr = ResourceManager::instance.get(); }

void NPCBuildingPlacer::OnBuildingPlacementRequest(const Building& buildingPrefab,
                                                   GameObject* buildAround,
                                                   Building* buildingCenter,
                                                   float buildAroundDistance) {
  if (!buildAround || !buildingCenter) {
    Log::Error(fmt::format("Build Around object or Building Center for {} hasn't been specified "
                           "in the Building Placement Request!",
                           buildingPrefab.GetName()));
    return;
  }
  OnBuildingPlacementRequest(buildingPrefab, buildAround->transform().position(), buildingCenter,
                             buildAroundDistance);
}

// Charges the price when the job is queued, not when the building is placed, so each path that
// drops a queued job hands the price back. The scene and border are checked before the charge, so
// a request refused there costs nothing.
void NPCBuildingPlacer::OnBuildingPlacementRequest(const Building& buildingPrefab,
                                                   const Vec3& buildAroundPos,
                                                   Building* buildingCenter,
                                                   float buildAroundDistance) {
  Scene* s = scene();
  Border* border = buildingCenter ? buildingCenter->BorderComp.get() : nullptr;
  if (!s || !border) return;
  if (ResourceManager* resources = resourceMgr.get())
    resources->TakeResources(buildingPrefab.GetResources(), FactionID());

  // This is the fixed point the copy circles, lifted to terrain height plus the placement offset,
  // or 0.01 when there is no placement component. The copy itself starts buildAroundDistance along
  // x from it: a point at x = 10 with distance 5 puts the copy at x = 15.
  Vec3 p = buildAroundPos;
  float yOffset = 0.01f;
  if (const BuildingPlacement* placement = BuildingPlacement::instance.get())
    yOffset = placement->BuildingYOffset;
  p.y = TerrainManager::SampleHeightAt(p) + yOffset;

  const GameObject& original = buildingPrefab.gameObject();
  GameObject& copy = s->Instantiate(original, Vec3(p.x + buildAroundDistance, p.y, p.z),
                                    original.transform().rotation());
  Building* instance = copy.GetComponent<Building>();
  if (!instance) {
    s->DestroyImmediate(copy);
    return;
  }
  instance->InitPlacementInstance(FactionID(), border);
  // A copy stays inactive while it waits in the queue; StartPlacingNextBuilding activates it when
  // its job reaches the front.
  copy.SetActive(false);
  instance->ToggleModel(false);
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingStartPlacement(instance);

  pendingBuildings.push_back({&buildingPrefab, instance, p, buildingCenter, buildAroundDistance});
  // Size 1 means the queue was empty. With a job already in front, starting again would reset that
  // job's delay and timers in mid-search.
  if (pendingBuildings.size() == 1) StartPlacingNextBuilding();
}

void NPCBuildingPlacer::DropJobsWithoutCopy() {
  // A waiting job's copy can go too (destroyed from outside, as an upgrade of its kind does): it
  // is dropped at once, as the front one is, rather than left in the queue until its turn.
  for (std::size_t i = 1; i < pendingBuildings.size();) {
    if (!CopyLost(pendingBuildings[i])) {
      ++i;
      continue;
    }
    // Taken by value because the erase below invalidates references to the element. The index is
    // not advanced afterwards, since the next job has moved into this slot.
    const PendingBuilding lost = pendingBuildings[i];
    pendingBuildings.erase(pendingBuildings.begin() + static_cast<std::ptrdiff_t>(i));
    if (ResourceManager* resources = resourceMgr.get())
      if (lost.buildingPrefab)
        resources->GiveBackResources(lost.buildingPrefab->GetResources(), FactionID());
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingStopPlacement(nullptr);
  }
  if (!pendingBuildings.empty() && CopyLost(pendingBuildings.front())) StartPlacingNextBuilding();
}

// Abandons each queued job whose template has this code, with refund and stop event. The next job
// is started once, after the loop, so that a copy about to be dropped is not activated first: for
// a queue A, A, B and code A, both A jobs go from index 0 and only B is started.
void NPCBuildingPlacer::DropJobsOfKind(const std::string& code) {
  bool frontGone = false;
  for (std::size_t i = 0; i < pendingBuildings.size();) {
    if (!pendingBuildings[i].buildingPrefab || pendingBuildings[i].buildingPrefab->GetCode() != code) {
      ++i;
      continue;
    }
    const PendingBuilding job = pendingBuildings[i];
    pendingBuildings.erase(pendingBuildings.begin() + static_cast<std::ptrdiff_t>(i));
    frontGone = frontGone || i == 0;
    AbandonJob(job);
  }
  if (frontGone) StartPlacingNextBuilding();
}

// A copy counts as lost once its reference is empty, or already when its health is marked
// destroyed while the object still exists. A copy with no health component is judged by the
// reference alone.
bool NPCBuildingPlacer::CopyLost(const PendingBuilding& job) {
  const Building* copy = job.buildingInstance.get();
  const BuildingHealth* health = copy ? copy->HealthComp.get() : nullptr;
  return !copy || (health && health->IsDestroyed);
}

void NPCBuildingPlacer::StartPlacingNextBuilding() {
  // A job whose copy has gone (destroyed from outside) cannot be placed: drop it for what it was.
  while (!pendingBuildings.empty() && CopyLost(pendingBuildings.front())) {
    const PendingBuilding job = pendingBuildings.front();
    pendingBuildings.erase(pendingBuildings.begin());
    if (ResourceManager* resources = resourceMgr.get())
      if (job.buildingPrefab) resources->GiveBackResources(job.buildingPrefab->GetResources(),
                                                           FactionID());
    if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingStopPlacement(nullptr);
  }
  if (pendingBuildings.empty()) return;
  pendingBuildings.front().buildingInstance->gameObject().SetActive(true);
  incVal = 0;
  // A timer that is not positive makes the first Update step the copy outward at once; incVal 0
  // makes the interval after it plain moveTimer.
  timer = -1;
  placementDelay = placementDelayRange.getRandomValue();
}

void NPCBuildingPlacer::Update() {
  if (pendingBuildings.empty()) return;
  DropJobsWithoutCopy();
  if (pendingBuildings.empty()) return;
  // This reference points into the vector, so the branches below that remove the front job return
  // straight after doing so.
  PendingBuilding& job = pendingBuildings.front();
  Building* copy = job.buildingInstance.get();
  Building* center = job.buildingCenter.get();
  const Border* border = center ? center->BorderComp.get() : nullptr;
  if (!copy) {
    StartPlacingNextBuilding();
    return;
  }
  // This is what ends an unsuccessful search: the copy moves outward step by step until it is
  // further from the centre than the border's size, and the job is then abandoned and refunded. It
  // also ends when the centre or its active border is gone.
  if (!center || !border || !border->IsActive ||
      Distance(copy->transform().position(), center->transform().position()) > border->GetSize()) {
    StopPlacingBuilding();
    return;
  }
  const float dt = Time::deltaTime;
  // The delay holds back only the site check; the copy already circles and moves outward
  // meanwhile.
  if (placementDelay > 0) {
    placementDelay -= dt;
  } else if (BuildingPlacer* checker = copy->PlacerComp.get()) {
    checker->CheckBuildingPos();
    // Read before the next line overwrites what the checker chose; the other way round the
    // comparison would always hold. The way-out test comes last in the condition, so it runs only
    // for spots that pass the rest.
    const bool ownCenter = copy->CurrentCenter.get() == border;
    copy->CurrentCenter = const_cast<Border*>(border);
    if (checker->CanPlace && ownCenter && LeavesWayOut(job, *copy, *center, *border)) {
      PlaceBuilding();
      return;
    }
  }
  Transform& t = copy->transform();
  if (timer > 0) {
    timer -= dt;
  } else {
    // Each ring is kept longer than the one before: with moveTimer 4 and timerInc 2 the intervals
    // are 4, 6, 8 seconds.
    timer = moveTimer + timerInc * static_cast<float>(incVal);
    ++incVal;
    Vec3 d = t.position() - job.buildAroundPos;
    const float len = glm::length(d);
    d = len > 0 ? d / len : Vec3(0, 0, 0);
    d.y = 0;
    // A copy standing exactly on, above or below the point has no horizontal direction, so it
    // leaves along x; otherwise it would never move off the point.
    if (d.x == 0 && d.z == 0) d = Vec3(1, 0, 0);
    t.SetPosition(t.position() + d * moveDistance);
  }
  // Orbit the build-around point about the vertical axis, keeping the copy's own rotation.
  const float a = glm::radians(rotationSpeed * dt);
  const Vec3 rel = t.position() - job.buildAroundPos;
  const float c = std::cos(a), s = std::sin(a);
  // The turn keeps height and distance, so only the step above widens the ring. At 60 degrees per
  // second a 0.5 s frame turns the copy by 30 degrees.
  const Vec3 turned(rel.x * c + rel.z * s, rel.y, -rel.x * s + rel.z * c);
  t.SetPosition(job.buildAroundPos + turned);
  if (BuildingPlacer* checker = copy->PlacerComp.get()) checker->NewPos = true;
}

bool NPCBuildingPlacer::LeavesWayOut(const PendingBuilding& job, const Building& copy,
                                     const Building& center, const Border& border) {
  const Scene* s = scene();
  // With the option off, or without a scene or template to test with, the spot is accepted.
  if (!keepWayOut || !s || !job.buildingPrefab) return true;
  // The copy carves nothing while it looks for a site: the template says what it will carve.
  // The territory and a little past it are looked at: a pocket reaching further out is open.
  return wayOut.LeavesWayOut(*s, job.buildingPrefab->GetComponent<NavMeshObstacle>(),
                            copy.gameObject(), center.transform().position(),
                            border.GetSize() + kWayOutMargin);
}

// Replaces the search copy with a building created from the template at the same position. The
// position and border are read before the copy is destroyed, and nothing is charged because the
// request already paid.
void NPCBuildingPlacer::PlaceBuilding() {
  PendingBuilding job = pendingBuildings.front();
  pendingBuildings.erase(pendingBuildings.begin());
  Building* copy = job.buildingInstance.get();
  const Vec3 at = copy->transform().position();
  Border* border = job.buildingCenter ? job.buildingCenter->BorderComp.get() : nullptr;
  scene()->Destroy(copy->gameObject());
  BuildingManager::CreatePlacedInstance(job.buildingPrefab, at, border, FactionID(), false);
  StartPlacingNextBuilding();
}

void NPCBuildingPlacer::StopPlacingBuilding() {
  PendingBuilding job = pendingBuildings.front();
  pendingBuildings.erase(pendingBuildings.begin());
  AbandonJob(job);
  StartPlacingNextBuilding();
}

// Expects a job already taken out of the queue, and leaves starting the next one to the caller.
// The copy is destroyed last so that listeners of the stop event still receive an existing
// building.
void NPCBuildingPlacer::AbandonJob(const PendingBuilding& job) {
  Building* copy = job.buildingInstance.get();
  // The regulators matched the copy by the territory of its job when it started.
  if (copy && job.buildingCenter) copy->CurrentCenter = job.buildingCenter->BorderComp.get();
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBuildingStopPlacement(copy);
  if (ResourceManager* resources = resourceMgr.get())
    resources->GiveBackResources(job.buildingPrefab->GetResources(), FactionID());
  if (copy) scene()->Destroy(copy->gameObject());
}

// Only clears away the copies: no refund is made and no stop event is raised for jobs still
// queued.
void NPCBuildingPlacer::OnDestroy() {
  if (Scene* s = scene())
    for (PendingBuilding& job : pendingBuildings)
      if (Building* copy = job.buildingInstance.get()) s->Destroy(copy->gameObject());
  pendingBuildings.clear();
  wayOut.Clear();
}

}  // namespace rts
