#include "orders/input_manager.h"

#include "platform/scene.h"

namespace rts {

void InputManager::VisitFields(FieldVisitor& v) {
  v("snapDistance", snapDistance);
  v("spawnablePrefabs", spawnablePrefabs);
}

void InputManager::VisitState(FieldVisitor& v) { v("spawnedObjects", spawnedObjects); }

void InputManager::Awake() {
  if (instance && instance.get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  spawnablePrefabs.clear();
  spawnedObjects.clear();
}

void InputManager::Start() {
  // Single-player: nothing is ever relayed, so the component leaves play.
  if (instance.get() == this) instance = nullptr;
  Destroy(*this);
}

}  // namespace rts
