#pragma once
// A unit that walks (or flies) on the navigation mesh, moved by the NavWorld's crowd.
#include <cstdint>
#include <limits>

#include "platform/nav/nav_world.h"
#include "platform/object.h"

class dtCrowd;

namespace rts {

/// Where this agent sits on a crowd. Copies start unregistered: a template copy is a new agent.
struct NavAgentSlot {
  int index = -1;
  bool flying = false;
  NavAgentSlot() = default;
  NavAgentSlot(const NavAgentSlot&) {}
  NavAgentSlot& operator=(const NavAgentSlot&) { return *this; }
};

class NavMeshAgent : public Component {
  RTS_COMPONENT(NavMeshAgent)
 public:
  // --- Designer data ----------------------------------------------------------------------
  float speed = 3.5f;            ///< metres per second [>= 0]
  float angularSpeed = 360;      ///< degrees per second the body turns toward its velocity [>= 0]
  float acceleration = 8;        ///< metres per second squared [>= 0]
  float stoppingDistance = 0;    ///< stops this far (metres, along the path) from the destination
  bool autoBraking = true;       ///< slow down before the destination (else arrive at speed)
  float radius = 0.5f;           ///< metres, for avoiding other agents [> 0]
  float height = 2;              ///< metres [> 0]
  float baseOffset = 0;          ///< transform height above the mesh point (flyers: altitude)
  int avoidancePriority = 50;    ///< [0, 99]; lower is more important: others give way to it
  std::uint32_t areaMask = kAllNavAreas;  ///< areas it may walk on, bit per area
  bool flying = false;           ///< uses the flying mesh; read when the agent is enabled

  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

  // --- Orders -----------------------------------------------------------------------------
  /// Asks for a path to the nearest navigable point of `target`. False when the agent is not on
  /// a mesh or no navigable point is near the target.
  bool SetDestination(Vec3 target);
  /// Drops the path; the agent brakes to a halt.
  void ResetPath();
  /// Moves the agent at once to the mesh point nearest `position`. False when none is near.
  bool Warp(Vec3 position);
  /// Stopped agents keep their path but do not move along it.
  bool isStopped() const { return stopped_; }
  void SetStopped(bool stopped);

  // --- State ------------------------------------------------------------------------------
  bool isOnNavMesh() const;
  bool hasPath() const;
  bool pathPending() const;
  NavPathStatus pathStatus() const;
  /// Metres along the path still to go; +inf when not known (no path yet).
  float remainingDistance() const;
  Vec3 velocity() const;
  /// The navigable point it is heading for (its last destination).
  Vec3 destination() const { return destination_; }
  /// Rewrites speed, radius and the rest into the crowd after a change at run time.
  void ApplyParameters();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavWorld;
  NavWorld* World() const;
  /// Asks the crowd for a path to destination_ again.
  bool RequestPath();
  /// `still`: it wants to stand (NavLayer::FindStill); avoidance, sure to answer zero, is left out.
  void BeforeCrowdStep(dtCrowd& crowd, int avoidanceQuality, bool still = false);
  void AfterCrowdStep(dtCrowd& crowd, float dt);
  float CrowdSpeed() const;

  NavAgentSlot slot_;
  Vec3 destination_{0, 0, 0};
  Vec3 velocity_{0, 0, 0};
  bool hasDestination_ = false;   ///< a path was asked for and not reset or finished
  bool stopped_ = false;
  bool arrived_ = false;
  NavPathStatus lastStatus_ = NavPathStatus::PathInvalid;
  float remaining_ = std::numeric_limits<float>::infinity();
  float bestRemaining_ = std::numeric_limits<float>::infinity();
  float stalledFor_ = 0;  ///< seconds without getting closer while within a radius of the end
};

}  // namespace rts
