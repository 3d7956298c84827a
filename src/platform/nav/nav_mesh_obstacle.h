#pragma once
// A building or other blocker that cuts a hole in the ground mesh while it is enabled.
#include <cstdint>
#include <vector>

#include "platform/nav/nav_world.h"
#include "platform/object.h"

namespace rts {

enum class NavObstacleShape { Box, Cylinder };
}  // namespace rts
RTS_ENUM_NAMES(rts::NavObstacleShape, "Box", "Cylinder");
namespace rts {

/// Tile cache obstacles held for one component. Copies start uncarved.
struct NavObstacleSlot {
  std::vector<std::uint32_t> refs;
  Vec3 carvedPosition{0, 0, 0};
  float carvedYaw = 0;
  /// The transform's world stamp when the pose was last compared with the carved one: while it
  /// holds, the object has not moved and the comparison is skipped.
  std::uint64_t checkedStamp = 0;
  NavObstacleSlot() = default;
  NavObstacleSlot(const NavObstacleSlot&) {}
  NavObstacleSlot& operator=(const NavObstacleSlot&) { return *this; }
};

class NavMeshObstacle : public Component {
  RTS_COMPONENT(NavMeshObstacle)
 public:
  // --- Designer data ----------------------------------------------------------------------
  NavObstacleShape shape = NavObstacleShape::Box;
  Vec3 center{0, 0, 0};     ///< local offset of the shape
  Vec3 size{1, 1, 1};       ///< box: full size in metres; cylinder: diameter in x, height in y
  bool carving = true;      ///< cut the mesh; a non-carving obstacle has no effect on agents yet
  float moveThreshold = 0.1f;  ///< metres (or 0.1 of that in radians) before a moved obstacle re-carves

  void VisitFields(FieldVisitor& v) override;

  bool carved() const { return !slot_.refs.empty(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavWorld;
  NavObstacleSlot slot_;
};

}  // namespace rts
