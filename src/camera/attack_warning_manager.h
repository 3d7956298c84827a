#pragma once
// Attack warnings: a blinking marker on the minimap where one of the player's entities is under
// attack, shown for a few seconds. Markers are pooled objects: the base marker first, then copies
// of it when all are showing. The client draws each shown marker at its world position as the
// minimap camera sees it.
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/statics.h"

namespace rts {

class AttackWarning : public Component {
  RTS_COMPONENT(AttackWarning)

 public:
  static constexpr float kBlinkPeriod = 0.3f;  ///< seconds

  // --- Designer data ---------------------------------------------------------------------------
  Color color{1, 0.1f, 0.1f, 0};  ///< the marker's colour; its alpha blinks

  // --- Run-time state --------------------------------------------------------------------------
  Vec3 Pos{0, 0, 0};  ///< world position of the attack
  float Timer = 0;    ///< seconds of visibility left

  /// Shown markers toggle their alpha between 0 and 0.5.
  void Blink();

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override { v("color", color); }
  void VisitState(FieldVisitor& v) override;

  RTS_INVOKABLES(AttackWarning, RTS_INVOKABLE_ENTRY(AttackWarning, "Blink", &AttackWarning::Blink))
};

class AttackWarningManager : public Component {
  RTS_COMPONENT(AttackWarningManager)

 public:
  static inline SceneSingleton<AttackWarningManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  Ref<AttackWarning> BaseAttackWarning;  ///< the first marker; further ones are its copies
  float WarningDuration = 3;             ///< seconds a marker stays [> 0]
  AssetRef<AudioClip> AttackWarningAudio;
  float MaxDistance = 10;  ///< metres: a shown marker this near suppresses a new one [>= 0]

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<Ref<AttackWarning>> AttackWarnings;  ///< every marker made, shown or not

  /// Shows a warning at the object's position, unless one shows near it already.
  void AddAttackWarning(GameObject& source);
  bool CanAddAttackWarning(Vec3 pos) const;
  /// A hidden marker, or a new copy of the base marker; null without a base marker.
  AttackWarning* GetAttackWarning();
  void SetAttackWarningPos(AttackWarning& warning, Vec3 pos);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

}  // namespace rts
