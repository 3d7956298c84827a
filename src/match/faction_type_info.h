#pragma once
// A faction type: one playable people, its special buildings and its creation limits.
#include <string>
#include <vector>

#include "platform/asset.h"

namespace rts {

/// Shared by every slot that uses it and never changed in play: each faction manager counts on
/// its own copies of `Limits`.
class FactionTypeInfo : public Asset {
  RTS_ASSET(FactionTypeInfo)

 public:
  /// One creation limit: at most `MaxAmount` entities of `Code`.
  struct FactionLimitsVars {
    std::string Code = "unit/building code";  ///< unit or building code, compared exactly
    int MaxAmount = 1;                        ///< largest number the faction may have [not clamped]
    // --- Run-time state (only a faction manager's copy counts) ---
    int CurrentAmount = 0;

    void Fields(FieldVisitor& v) {
      v("Code", Code);
      v("MaxAmount", MaxAmount, AtLeast(0));
    }
    bool operator==(const FactionLimitsVars&) const = default;
  };

  std::string Name = "Faction0";  ///< display name (menus, messages)
  std::string Code = "faction0";  ///< compared by code (HUD picture, borders, faction tasks)
  TemplateRef capitalBuilding;  ///< building template spawned as the capital; none keeps the map's
  TemplateRef centerBuilding;   ///< building an NPC faction of this type extends territory with
  TemplateRef populationBuilding;  ///< building an NPC faction of this type raises population with
  std::vector<TemplateRef> extraBuildings;  ///< buildings only this type may place
  std::vector<FactionLimitsVars> Limits;    ///< creation limits per code; empty: unlimited

  void VisitFields(FieldVisitor& v) override {
    v("Name", Name);
    v("Code", Code);
    v("capitalBuilding", capitalBuilding);
    v("centerBuilding", centerBuilding);
    v("populationBuilding", populationBuilding);
    v("extraBuildings", extraBuildings);
    v("Limits", Limits);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
