#include "platform/nav/nav_mesh_obstacle.h"

namespace rts {

void NavMeshObstacle::VisitFields(FieldVisitor& v) {
  v("shape", shape);
  v("center", center);
  v("size", size);
  v("radius", radius);
  v("height", height);
  v("carvingMoveThreshold", carvingMoveThreshold);
}

void NavMeshObstacle::OnEnable() {
  if (Scene* s = scene()) NavigationSystem::Of(*s).Register(*this);
}

void NavMeshObstacle::OnDisable() {
  if (system_.value) system_.value->Unregister(*this);
}

}  // namespace rts
