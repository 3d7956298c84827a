#pragma once
// An obstacle that carves the ground mesh while it is enabled on an active object: a building
// placed after the mesh was built blocks paths from the next navigation update on, and its
// removal (disable, deactivate, destroy) opens them again. Flying agents ignore it. The carved
// footprint is the shape widened by the mesh's agent radius; only the turn about y counts.
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"

namespace rts {

enum class NavMeshObstacleShape { Capsule, Box };

}  // namespace rts
RTS_ENUM_NAMES(rts::NavMeshObstacleShape, "Capsule", "Box");
namespace rts {

class NavMeshObstacle : public Component {
  RTS_COMPONENT(NavMeshObstacle)
 public:
  // --- Designer data ---------------------------------------------------------------------------
  NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
  Vec3 center{0, 0, 0};   ///< local offset, scaled by the object
  Vec3 size{1, 1, 1};     ///< metres (box), scaled by the object
  float radius = 0.5f;    ///< metres (capsule: an upright cylinder)
  float height = 2;       ///< metres (capsule)
  /// Metres the object must move (or turn, at the footprint's rim) before the carving follows.
  float carvingMoveThreshold = 0.1f;

  void VisitFields(FieldVisitor& v) override;

  void OnEnable() override;
  void OnDisable() override;

  /// Carved into the mesh now (or waiting for the next update to be).
  bool isCarving() const { return obstacle_.value >= 0; }

 private:
  friend class NavigationSystem;
  Fresh<NavigationSystem*> system_;
  FreshIndex obstacle_;     ///< the world's obstacle, -1 when none
  Fresh<bool> registered_;
  /// What the carving was made from; a change of any part carves again.
  struct Carved {
    NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
    Vec3 center{0, 0, 0}, size{0, 0, 0}, position{0, 0, 0}, scale{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float radius = 0, height = 0;
  };
  Fresh<Carved> carved_;
};

}  // namespace rts
