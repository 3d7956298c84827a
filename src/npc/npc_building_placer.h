#pragma once
// Finds a free spot for a building the NPC faction has decided on and places it: a hidden
// placement copy circles the object it is built around, drifting outward, and the copy's own
// placement checker (the one the player's placement uses) judges each spot. Jobs are queued and
// placed one at a time; the price is taken when a job is queued and given back if it fails.
#include <string>
#include <vector>

#include "npc/npc_component.h"
#include "npc/way_out.h"
#include "platform/math.h"

namespace rts {

class Border;
class Building;
class ResourceManager;

class NPCBuildingPlacer : public NPCComponent {
  RTS_COMPONENT(NPCBuildingPlacer)

 public:
  struct PendingBuilding {
    const Building* buildingPrefab = nullptr;  ///< the template (templates outlive every match)
    Ref<Building> buildingInstance;            ///< the placement copy
    Vec3 buildAroundPos{0, 0, 0};
    Ref<Building> buildingCenter;
    float buildAroundDistance = 0;
  };

  // --- Designer data ---
  FloatRange placementDelayRange{7, 20};  ///< before the first position check [0, 3600 s]
  float rotationSpeed = 50;   ///< orbit speed [0, 3600 degrees per second]
  float moveTimer = 10;       ///< base interval between outward steps [0, 3600 s]
  float timerInc = 2;         ///< added to the interval after each step [0, 3600 s]
  float moveDistance = 1;     ///< one outward step [0, 100 m]
  /// Refuse a site that would wall a piece of ground off from the rest (buildings flush with
  /// each other and the map's edge closing a corner, with the units trained there inside).
  bool keepWayOut = true;
  static constexpr float kWayOutMargin = 4;  ///< metres past the territory the check looks

  // --- Run-time state ---
  std::vector<PendingBuilding> pendingBuildings;  ///< the first is being placed
  float placementDelay = 0;
  float timer = 0;
  int incVal = 0;
  Ref<ResourceManager> resourceMgr;
  /// The way-out grid kept between checks; it decides as a fresh one would, so it is no state.
  WayOutCheck wayOut;

  void OnBuildingPlacementRequest(const Building& buildingPrefab, GameObject* buildAround,
                                  Building* buildingCenter, float buildAroundDistance);
  /// The same around a point rather than an object: a site chosen towards something outside
  /// the territory (a new centre towards a free deposit).
  void OnBuildingPlacementRequest(const Building& buildingPrefab, const Vec3& buildAroundPos,
                                  Building* buildingCenter, float buildAroundDistance);
  /// Drops every job whose placement copy has left play, giving its cost back.
  void DropJobsWithoutCopy();
  /// Drops every job for buildings of `code`, giving its cost back: that kind was upgraded away,
  /// and a job placed after that would add a building of the old kind no regulator counts.
  void DropJobsOfKind(const std::string& code);
  /// The job's copy is gone or on its way out (an upgrade replaces it after a delay).
  static bool CopyLost(const PendingBuilding& job);
  void StartPlacingNextBuilding();
  /// Whether placing `copy` where it stands leaves every free piece of the territory a way out.
  bool LeavesWayOut(const PendingBuilding& job, const Building& copy, const Building& center,
                    const Border& border);
  void PlaceBuilding();
  void StopPlacingBuilding();
  /// Ends a job taken off the queue without placing it: its copy leaves play, its cost goes
  /// back and the regulators hear that the placement stopped.
  void AbandonJob(const PendingBuilding& job);

  void Start() override;
  void Update() override;
  /// The NPC is gone (defeat, end of scene): every placement copy goes with it.
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
