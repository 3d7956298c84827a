#pragma once
// The order vocabulary's scene component. Every order is carried out on the spot by the component
// that receives it (the public operation runs its ...Local form at once), so in a match this
// component has nothing to do and removes itself before the first frame. It stays loadable so
// that scenes which carry one keep loading.
#include <vector>

#include "common/input_mode.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class InputManager : public Component {
  RTS_COMPONENT(InputManager)

 public:
  static inline SceneSingleton<InputManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  float snapDistance = 0.5f;                  ///< world units
  std::vector<TemplateRef> spawnablePrefabs;  ///< templates a command may create

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<Ref<GameObject>> spawnedObjects;

  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
};

}  // namespace rts
