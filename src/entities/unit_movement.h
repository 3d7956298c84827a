#pragma once
// Drives one unit over the navigation mesh through its agent. Group movement decides where the
// unit goes and calls CheckPathLocal; this component starts the agent, cancels the jobs the new
// order makes obsolete, switches the animator to moving, detects arrival and getting stuck,
// and turns the unit to face what it walked to.
#include <cstdint>

#include "common/input_mode.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics/layers.h"

namespace rts {

class APC;
class Collider;
class Portal;
class NavMeshAgent;
class Unit;

class UnitMovement : public Component {
  RTS_COMPONENT(UnitMovement)

 public:
  /// Seconds between two stuck checks, and the headway a unit must make in one.
  static constexpr float kMvtCheckInterval = 2;
  static constexpr float kStuckDistance = 0.1f;

  // --- Designer data ---------------------------------------------------------------------------
  bool canMove = true;
  bool canFly = false;
  float yOffset = 0;  ///< height of the model above the agent's position (agent base offset)
  float speed = 10;   ///< agent speed [metres per second]
  bool canIdleRotate = true;  ///< a standing unit keeps turning toward its rotation target
  float rotationDamping = 2;  ///< turn rate factor of the idle rotation
  /// A marker kept at the unit's goal, and at its feet while it stands, so that orders see the
  /// spot as taken. Detached from the unit when it is created.
  Ref<Collider> targetPositionCollider;
  AssetRef<AudioClip> mvtOrderAudio;        ///< order acknowledgement, played by the order
  AssetRef<AudioClip> mvtAudio;             ///< looping movement sound
  AssetRef<AudioClip> invalidMvtPathAudio;  ///< played for the player when no path exists

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Unit> unit;
  Ref<NavMeshAgent> navAgent;
  bool isMoving = false;
  InputMode lastMvtTargetMode = InputMode::none;  ///< kept for scripts
  bool pathRequested = false;  ///< the agent accepted the current order's destination
  float mvtCheckTimer = 0;     ///< seconds to the next stuck check
  Vec3 lastPosition{0, 0, 0};  ///< where the unit stood at the last stuck check
  /// Path left to walk at the last stuck check [metres]; infinite while it was not known.
  float lastRemaining = 0;
  /// Within stopping distance of the agent's destination. Kept after Stop, so that work
  /// components see that the unit has arrived.
  bool DestinationReached = false;
  Quat rotationTarget{1, 0, 0, 0};  ///< the facing the unit turns to while standing
  /// The point rotationTarget looks at, and where the unit stood when it was aimed. A standing
  /// unit that other units push aside aims at the point again from where it now stands.
  Vec3 rotationTargetPoint{0, 0, 0};
  Vec3 rotationTargetFrom{0, 0, 0};
  Vec3 lookAtTarget{0, 0, 0};       ///< the point to face once the order is done
  Ref<GameObject> lookAtTransform;  ///< the order's target; while it exists the unit faces it
  Ref<APC> targetAPC;               ///< the transport the unit is walking into
  Ref<Portal> targetPortal;         ///< the portal the unit is walking into

  bool CanMove() const { return canMove; }
  bool CanFly() const { return canFly; }
  bool IsMoving() const { return isMoving; }
  float GetSpeed() const { return speed; }
  /// Only stores the value; the agent keeps the speed it was given at creation.
  void SetSpeed(float value) { speed = value; }
  Collider* GetTargetPositionCollider() const;
  AudioClip* GetMvtOrderAudio() const { return mvtOrderAudio.get(); }
  /// The agent's navigation areas (bit per area); all areas without an agent.
  std::uint32_t GetAgentAreaMask() const;
  /// The agent's radius; 0 without an agent.
  float GetAgentRadius() const;

  /// Starts moving to `targetPosition`. `targetObject` is what the order is for (none for a
  /// plain move), `lookAt` the point to face on arrival.
  void CheckPathLocal(Vec3 targetPosition, GameObject* targetObject, Vec3 lookAt,
                      float stoppingDistance, InputMode targetMode);
  /// The second half of the start: with no valid path the order is dropped and every job
  /// cancelled; otherwise the agent is released and the jobs this order ends are cancelled.
  void OnPathComplete(Vec3 targetPosition, GameObject* targetObject, Vec3 lookAt,
                      float stoppingDistance, InputMode targetMode);
  /// Ends the current movement; ignored when dead or not moving.
  void Stop();
  void UpdateRotationTarget(Vec3 target);
  void ReloadMvtCheck();
  /// The unit's x and z with the ground height there.
  Vec3 GetGroundPosition() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  bool IsDead() const;
  /// Since the last stuck check the unit has moved no more than kStuckDistance, or its path
  /// has not got shorter by more than that.
  bool MadeNoHeadway() const;
  /// The order cannot be carried out: stop, drop every job, and tell the player.
  void DropOrder();
  /// Standing and moved off the spot the rotation target was aimed from (the crowd makes way
  /// for walking units by pushing standing ones): aims it at its point again from here.
  void ReaimIfPushed();
  /// The walk is over: stops, then hands the unit to the transport or portal it walked into.
  /// Stopping first keeps Stop from cancelling the walk out of a portal.
  void Arrive();
  /// Cancels the jobs that moving to `targetObject` does not continue.
  void CancelObsoleteJobs(GameObject* targetObject);
};

}  // namespace rts
