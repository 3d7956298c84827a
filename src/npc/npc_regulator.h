#pragma once
// The NPC's book-keeping for one kind of entity: how many of one code the faction wants (between
// a minimum and a maximum), how many it has and how many are on their way.
//
// Regulators are data assets. The assets are templates shared by every NPC faction and never
// counted; the unit and building creators work on private copies ("instances") that they own.
// Instances do not subscribe to the event bus themselves: their creator listens and hands each
// event to its instances in order, so an instance can never be called once its creator (and
// with it the instance) is gone.
#include <algorithm>
#include <string>
#include <vector>

#include "common/ranges.h"
#include "match/faction_manager.h"
#include "npc/npc_component.h"
#include "platform/asset.h"

namespace rts {

class NPCManager;

template <class T>
class NPCRegulator : public Asset {
 public:
  // --- Designer data ---
  std::vector<TemplateRef> prefabs;     ///< entity templates of one code; the first names it
  IntRange minAmountRange{1, 2};        ///< minAmount is drawn from it [0, 1000]
  IntRange maxAmountRange{10, 15};      ///< maxAmount is drawn from it [0, 1000]
  int maxPendingAmount = 1;             ///< at most this many on their way [>= 0]
  bool createOnDemand = true;           ///< other components may request creation
  FloatRange startCreatingAfter{10, 15};  ///< extra delay before the first attempt [0, 3600 s]
  FloatRange spawnReloadRange{15, 20};    ///< delay between attempts [0, 3600 s]

  // --- Run-time state (instances only) ---
  std::string code;   ///< the first template's code, taken in Init
  int minAmount = 0;
  int maxAmount = 0;
  int pendingAmount = 0;  ///< launched or being placed, not yet in play
  int amount = 0;         ///< in play plus pending
  std::vector<Ref<T>> currentInstances;
  Ref<FactionManager> factionMgr;
  Ref<NPCManager> npcMgr;

  const std::string& GetPrefabsCode() const { return code; }
  int GetMinAmount() const { return minAmount; }
  void IncMinAmount() { ++minAmount; }
  int GetMaxAmount() const { return maxAmount; }
  const std::vector<Ref<T>>& GetCurrentInstances() const { return currentInstances; }

  /// The template whose code names the regulator (the first of `prefabs`), or null.
  const T* FirstPrefab() const {
    if (prefabs.empty() || !prefabs.front()) return nullptr;
    return prefabs.front()->template GetComponent<T>();
  }

  bool HasReachedMaxAmount() const {
    if (amount >= maxAmount) return true;
    if (const FactionManager* fm = factionMgr.get())
      if (fm->HasReachedLimit(code)) return true;
    return pendingAmount >= maxPendingAmount;
  }
  bool HasReachedMinAmount() const { return amount >= minAmount; }
  bool Counts(const T* item) const {
    for (const Ref<T>& r : currentInstances)
      if (r.get() == item) return true;
    return false;
  }

  /// Counts one entity out: one in play when it is listed, else one pending.
  virtual void RemoveItem(T* item) {
    --amount;
    auto it = std::find_if(currentInstances.begin(), currentInstances.end(),
                           [&](const Ref<T>& r) { return item && r.get() == item; });
    if (it != currentInstances.end())
      currentInstances.erase(it);
    else
      --pendingAmount;
  }

  void VisitFields(FieldVisitor& v) override {
    v("prefabs", prefabs, Count(64));
    VisitRange(v, "minAmountRange", minAmountRange, Between(0, 1000));
    VisitRange(v, "maxAmountRange", maxAmountRange, Between(0, 1000));
    v("maxPendingAmount", maxPendingAmount, Between(0, 1000));
    v("createOnDemand", createOnDemand);
    VisitRange(v, "startCreatingAfter", startCreatingAfter, Between(0, 3600));
    VisitRange(v, "spawnReloadRange", spawnReloadRange, Between(0, 3600));
  }

  /// At least one template, each named. Which component the templates carry, and their shared
  /// code, are checked on use and by the content check: the templates may not be loaded yet when
  /// this asset is checked.
  void CheckContent(std::vector<ContentProblem>& out) const override {
    if (prefabs.empty()) out.push_back({"/prefabs", "expected at least one entity template"});
    for (std::size_t i = 0; i < prefabs.size(); ++i)
      if (!prefabs[i])
        out.push_back({"/prefabs/" + std::to_string(i), "expected the name of a template"});
  }

  void VisitState(FieldVisitor& v) {
    v("code", code);
    v("minAmount", minAmount);
    v("maxAmount", maxAmount);
    v("pendingAmount", pendingAmount);
    v("amount", amount);
    v("currentInstances", currentInstances);
  }

 protected:
  /// Common initialisation: manager, faction and the two drawn bounds.
  void InitItem(NPCManager& manager, FactionManager* faction) {
    npcMgr = &manager;
    factionMgr = faction;
    maxAmount = maxAmountRange.getRandomValue();
    minAmount = minAmountRange.getRandomValue();
    amount = 0;
    pendingAmount = 0;
    currentInstances.clear();
    const T* first = FirstPrefab();
    code = first ? first->GetCode() : std::string();
  }
  /// Drops entries whose entity left play without an event reaching us.
  void PruneDead() {
    const auto before = currentInstances.size();
    std::erase_if(currentInstances, [](const Ref<T>& r) { return !r; });
    amount -= static_cast<int>(before - currentInstances.size());
  }
};

}  // namespace rts
