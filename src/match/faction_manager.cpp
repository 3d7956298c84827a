#include "match/faction_manager.h"

#include "match/game_manager.h"

namespace rts {

void FactionManager::Awake() { GameMgr = GameManager::Instance; }

bool FactionManager::HasReachedLimit(const std::string& code) const {
  for (const auto& limit : Limits)
    if (limit.Code == code) return limit.CurrentAmount >= limit.MaxAmount;
  return false;
}

void FactionManager::UpdateLimitsList(const std::string& code, bool increment) {
  for (auto& limit : Limits) {
    if (limit.Code == code) {
      limit.CurrentAmount += increment ? 1 : -1;
      return;
    }
  }
}

void FactionManager::CheckFactionDefeat() {
  GameManager* gameMgr = GameMgr.get();
  if (!gameMgr || gameMgr->GetDefeatCondition() != DefeatConditions::eliminateAll) return;
  if (Units.empty() && Buildings.empty()) gameMgr->OnFactionDefeated(FactionID);
}

void FactionManager::VisitState(FieldVisitor& v) {
  v("FactionID", FactionID);
  const std::size_t n = v.BeginArray("Limits", Limits.size());
  Limits.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      v("Code", Limits[i].Code);
      v("MaxAmount", Limits[i].MaxAmount);
      v("CurrentAmount", Limits[i].CurrentAmount);
      v.EndRecord();
    }
  }
  v.EndArray();
  v("currentAttackPower", currentAttackPower);
  v("GameMgr", GameMgr);
}

}  // namespace rts
