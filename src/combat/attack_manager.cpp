/*
 * Resolves range type codes by linear scan; the pointer lookup goes through the index lookup, so
 * both agree on one entry when codes repeat.
 */
#include "combat/attack_manager.h"

#include "platform/scene.h"

namespace rts {

void AttackManager::Awake() {
  if (!instance.Claim(*this)) return;
}

int AttackManager::GetRangeTypeID(const std::string& code) const {
  for (std::size_t i = 0; i < rangeTypes.size(); ++i)
    if (rangeTypes[i].code == code) return static_cast<int>(i);
  return -1;
}

const UnitAttackRange* AttackManager::GetRangeType(const std::string& code) const {
  const int id = GetRangeTypeID(code);
  return id < 0 ? nullptr : &rangeTypes[id];
}

}  // namespace rts
