// Attack warnings.
//
// A marker is shown by AddAttackWarning and hides itself when its timer runs out; the next
// warning takes the first hidden marker in list order, so markers are never destroyed. The
// blink keeps its 0.3 s rhythm while a marker is hidden and only acts while it shows (the
// scene skips invocations on inactive objects).
#include "camera/attack_warning_manager.h"

#include "common/audio_manager.h"
#include "match/game_manager.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace rts {

void AttackWarning::Start() { InvokeRepeating("Blink", 0, kBlinkPeriod); }

void AttackWarning::Blink() {
  if (!gameObject().activeInHierarchy()) return;
  color.a = color.a == 0 ? 0.5f : 0;
}

void AttackWarning::Update() {
  if (Timer > 0) {
    Timer -= Time::deltaTime;
    return;
  }
  gameObject().SetActive(false);
}

void AttackWarning::VisitState(FieldVisitor& v) {
  v("Pos", Pos);
  v("Timer", Timer);
}

void AttackWarningManager::Awake() {
  if (!instance.Claim(*this)) return;
  AttackWarnings.clear();
}

bool AttackWarningManager::CanAddAttackWarning(Vec3 pos) const {
  for (const Ref<AttackWarning>& ref : AttackWarnings) {
    const AttackWarning* w = ref.get();
    if (w && w->gameObject().activeSelf() && Distance(w->Pos, pos) < MaxDistance) return false;
  }
  return true;
}

AttackWarning* AttackWarningManager::GetAttackWarning() {
  AttackWarning* base = BaseAttackWarning.get();
  if (!base) return nullptr;
  if (AttackWarnings.empty()) {
    AttackWarnings.push_back(base);
    base->gameObject().SetActive(false);
    return base;
  }
  for (const Ref<AttackWarning>& ref : AttackWarnings)
    if (AttackWarning* w = ref.get(); w && !w->gameObject().activeSelf()) return w;
  Scene* s = scene();
  if (!s) return nullptr;
  GameObject& baseObject = base->gameObject();
  GameObject& copy = s->Instantiate(baseObject, baseObject.transform().parent());
  copy.transform().SetLocalRotation(baseObject.transform().localRotation());
  copy.transform().SetLocalPosition(baseObject.transform().localPosition());
  AttackWarning* w = copy.GetComponent<AttackWarning>();
  AttackWarnings.push_back(w);
  return w;
}

void AttackWarningManager::SetAttackWarningPos(AttackWarning& warning, Vec3 pos) {
  // The client places the marker on the minimap from Pos, through the minimap camera.
  warning.Pos = pos;
}

void AttackWarningManager::AddAttackWarning(GameObject& source) {
  const Vec3 pos = source.transform().position();
  if (!CanAddAttackWarning(pos)) return;
  AttackWarning* w = GetAttackWarning();
  if (!w) return;
  w->Pos = pos;
  w->transform().SetLocalScale(Vec3(1, 1, 1));
  w->Timer = WarningDuration;
  if (AttackWarningAudio) {
    const GameManager* gm = GameManager::Instance.get();
    AudioManager::PlayAudio(gm ? gm->GeneralAudioSource.get() : nullptr, AttackWarningAudio.get(),
                            false);
  }
  SetAttackWarningPos(*w, pos);
  w->gameObject().SetActive(true);
}

void AttackWarningManager::VisitFields(FieldVisitor& v) {
  v("BaseAttackWarning", BaseAttackWarning);
  v("WarningDuration", WarningDuration, Above(0));
  v("AttackWarningAudio", AttackWarningAudio);
  v("MaxDistance", MaxDistance, AtLeast(0));
}

void AttackWarningManager::VisitState(FieldVisitor& v) { v("AttackWarnings", AttackWarnings); }

}  // namespace rts
