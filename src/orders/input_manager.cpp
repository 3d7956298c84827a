#include "orders/input_manager.h"

#include "platform/scene.h"

namespace rts {

void InputManager::VisitFields(FieldVisitor& v) {
  v("snapDistance", snapDistance);
  v("spawnablePrefabs", spawnablePrefabs);
}

void InputManager::VisitState(FieldVisitor& v) { v("spawnedObjects", spawnedObjects); }

void InputManager::Awake() {
  if (!instance.Claim(*this)) return;
  spawnablePrefabs.clear();
  spawnedObjects.clear();
}

void InputManager::Start() {
  // Single-player: nothing is ever relayed, so the component leaves play.
  instance.Release(*this);
  Destroy(*this);
}

}  // namespace rts
