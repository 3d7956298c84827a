#pragma once
// The registry of what one faction owns: its units and buildings sorted by role, the enemy units
// its attacks search, its creation limits and its total attack power.
#include <span>
#include <string>
#include <vector>

#include "match/faction_type_info.h"
#include "platform/object.h"

namespace rts {

class GameManager;
class Unit;
class Building;
class Builder;
class ResourceCollector;
class Healer;
class Converter;
class TaskLauncher;
class Resource;

/// Added by the game manager to its own object, one per faction slot. Lives until the match
/// scene ends, also after its faction has lost. Every list keeps insertion order.
class FactionManager : public Component {
  RTS_COMPONENT(FactionManager)

 public:
  enum class Tasks : int { Build = 0, Attack = 1, Collect = 2 };

  // --- Run-time state (nothing here is designer-set) ---
  int FactionID = 0;  ///< slot index, set by the game manager
  std::vector<Ref<Unit>> Units;
  std::vector<Ref<Builder>> Builders;
  std::vector<Ref<ResourceCollector>> Collectors;
  std::vector<Ref<Healer>> Healers;
  std::vector<Ref<Converter>> Converters;
  std::vector<Ref<Unit>> Army;           ///< units with an attack component
  std::vector<Ref<Unit>> NonArmy;        ///< units without one
  std::vector<Ref<Unit>> EnemyUnits;     ///< units of every other faction, and every free unit
  std::vector<Ref<Building>> Buildings;  ///< every placed building of the faction
  std::vector<Ref<Building>> BuildingCenters;  ///< completed buildings that carry a border
  std::vector<Ref<Building>> DropOffBuildings;
  /// Launchers of placed entities, once each; destruction removes them, conversion moves them.
  std::vector<Ref<TaskLauncher>> TaskLaunchers;
  /// This faction's own copies of its type's limits, counted here. First match by code wins.
  std::vector<FactionTypeInfo::FactionLimitsVars> Limits;
  std::vector<Ref<Resource>> ResourcesInRange;  ///< kept for scripts; the game leaves it empty
  int currentAttackPower = 0;                   ///< sum of the army's basic attack powers
  Ref<GameManager> GameMgr;

  int GetCurrentAttackPower() const { return currentAttackPower; }

  /// False when no limit has this code; else whether its count has reached its maximum.
  bool HasReachedLimit(const std::string& code) const;
  /// Counts one more (increment) or one less of `code`; a code without a limit changes nothing.
  /// The count is not clamped: releasing more than was taken goes negative.
  void UpdateLimitsList(const std::string& code, bool increment);

  /// Under eliminateAll, a faction with no units and no buildings is reported defeated.
  void CheckFactionDefeat();

  // Registries. Builder, collector, healer and converter roles join with their components.
  /// Registers a unit of this faction: its lists, the global unit list, the other factions'
  /// enemy lists, the army (with its attack power) or the non-army.
  void AddUnitToLists(Unit& unit);
  /// Undoes AddUnitToLists, releases the unit's limit count, then checks defeat.
  void RemoveUnitFromLists(Unit& unit);
  /// Registers a placed building and counts it against the limits.
  void AddBuildingToList(Building& building);
  /// Unregisters it, releases its limit count, then checks defeat unless `checkDefeat` is off
  /// (an upgrade: its replacement is being created).
  void RemoveBuilding(Building& building, bool checkDefeat = true);
  /// Every active collector re-picks its drop-off building (a new one was completed).
  void CheckCollectorsDropOffBuilding();
  /// Adds (or takes away) the power of the unit's attack.
  void UpdateCurrentAttackPower(Unit& unit, bool add);

  // Building requirements: only completed buildings of the faction count.
  /// Every requirement of `refBuilding` is met by a completed building whose code is one of the
  /// requirement's acceptable templates. A requirement without templates is never met; a
  /// building without requirements passes.
  bool CheckRequiredBuildings(const Building& refBuilding) const;
  /// A completed building with the code of each listed one (a missing entry is never matched).
  /// True for an empty list.
  bool AreBuildingsSpawned(std::span<const Building* const> buildingsList) const;

  void Awake() override;
  void VisitState(FieldVisitor& v) override;

 private:
  /// A completed building of the faction has one of `codes`.
  bool HasBuiltBuilding(std::span<const std::string> codes) const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::FactionManager::Tasks, "Build", "Attack", "Collect");
