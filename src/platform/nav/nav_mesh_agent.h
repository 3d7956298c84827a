#pragma once
// An agent of the scene's crowd, moving its object over the ground or flying mesh.
// See navigation.h for when it moves and nav_world.h for what the path states mean.
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"

namespace rts {

class NavMeshAgent : public Component {
  RTS_COMPONENT(NavMeshAgent)
 public:
  // --- Designer data ---------------------------------------------------------------------------
  NavAgentType agentType = NavAgentType::Ground;  ///< which mesh it walks (or flies) on; a change
                                                  ///< moves it to the other mesh, pathless
  float baseOffset = 0;         ///< metres from the mesh up to the object's origin
  float speed = 3.5f;           ///< metres per second [>= 0]
  float angularSpeed = 120;     ///< degrees per second the object turns towards its velocity
  float acceleration = 8;       ///< metres per second² [>= 0]
  float stoppingDistance = 0;   ///< metres from the destination at which it stops [>= 0]
  bool autoBraking = true;      ///< slow down so as to stop at the stopping distance
  float radius = 0.5f;          ///< metres [> 0]
  float height = 2;             ///< metres [> 0]
  int avoidancePriority = 50;   ///< 0 most important .. 99 least
  /// How carefully it steers round other agents; low by default, for the frame budget of a big
  /// crowd (each step up costs about a quarter more time in a crowd of 1000).
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::LowQualityObstacleAvoidance;
  int areaMask = NavAreas::kAllAreas;  ///< areas it may walk (bit per area)
  bool updatePosition = true;   ///< write the agent's position into the transform
  bool updateRotation = true;   ///< turn the transform towards the velocity

  // --- Run-time state --------------------------------------------------------------------------
  /// Holds the agent where it is, keeping its path; false resumes.
  bool isStopped = false;

  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

  // --- Operations ------------------------------------------------------------------------------
  /// Plans a path now. False when the agent is not on the mesh or no navigable point lies near
  /// the target (then it has no path); true otherwise, with pathStatus telling whether the path
  /// reaches the target (complete) or only its nearest reachable point (partial).
  bool SetDestination(Vec3 target);
  /// The point the agent is heading for (the navigable point chosen for its destination).
  Vec3 destination() const;
  void ResetPath();
  /// Places the agent at the mesh point nearest to `position` at once, dropping its path.
  bool Warp(Vec3 position);
  void Stop() { isStopped = true; }
  void Resume() { isStopped = false; }
  /// A path between the nearest mesh points, without moving the agent.
  bool CalculatePath(Vec3 target, NavMeshPath& path);

  bool hasPath() const;
  bool pathPending() const;
  NavMeshPathStatus pathStatus() const;
  float remainingDistance() const;
  Vec3 velocity() const;
  Vec3 desiredVelocity() const;
  /// The agent's position on the mesh (the transform minus the base offset while it follows).
  Vec3 nextPosition() const;
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  NavAgentConfig Config() const;
  NavWorld* World() const;

  Fresh<NavigationSystem*> system_;
  FreshIndex id_;           ///< agent in the world, -1 before the build
  Fresh<NavAgentType> placedType_;  ///< the world id_ belongs to
  Fresh<bool> registered_;
  Fresh<bool> placeFailed_;
  Fresh<Vec3> written_;     ///< last position written into the transform
  Fresh<Vec3> requested_;   ///< last SetDestination target
};

}  // namespace rts
