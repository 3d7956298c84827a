/*
 * Registers an obstacle with the scene's NavWorld on enable and withdraws it on disable; enabling
 * before the mesh is built does nothing, because Build collects enabled obstacles itself.
 */
#include "platform/nav/nav_mesh_obstacle.h"

#include "platform/scene.h"

namespace rts {

void NavMeshObstacle::VisitFields(FieldVisitor& v) {
  v("shape", shape);
  v("center", center);
  v("size", size);
  v("carving", carving);
  v("moveThreshold", moveThreshold, AtLeast(0));
}

void NavMeshObstacle::OnEnable() {
  if (!scene()) return;
  if (NavWorld* w = scene()->GetSystem<NavWorld>(); w && w->built()) w->AddObstacle(*this);
}

void NavMeshObstacle::OnDisable() {
  if (!scene()) return;
  if (NavWorld* w = scene()->GetSystem<NavWorld>()) w->RemoveObstacle(*this);
}

}  // namespace rts
