#pragma once
// A pooled short-lived object (hit effect, projectile, impact, upgrade or destruction effect):
// its lifetime switches it off, which makes it free for the pool to hand out again.
#include <string>

#include "platform/object.h"

namespace rts {

class EffectObj : public Component {
  RTS_COMPONENT(EffectObj)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  std::string code;             ///< instances are matched to templates by this code
  bool enableLifeTime = true;   ///< the lifetime counts down and ends the effect
  float defaultLifeTime = 3;    ///< seconds, when a spawn asks for the default [>= 0]

  // --- Run-time state --------------------------------------------------------------------------
  float timer = 0;        ///< remaining lifetime
  bool IsActive = false;  ///< in use

  const std::string& GetCode() const { return code; }
  void ReloadTimer(bool enable, bool useDefault, float duration) {
    enableLifeTime = enable;
    timer = useDefault ? defaultLifeTime : duration;
  }
  void Enable();
  /// Hides and detaches it (keeping its world placement): free for reuse.
  void Disable();

  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
