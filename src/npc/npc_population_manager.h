#pragma once
// Keeps room for more units: owns the faction's population building regulator and asks the
// building creator for another population building when free slots run low or a unit creation
// was refused for want of population.
#include <memory>

#include "match/game_manager.h"
#include "npc/npc_component.h"

namespace rts {

class NPCBuildingRegulator;

class NPCPopulationManager : public NPCComponent {
  RTS_COMPONENT(NPCPopulationManager)

 public:
  struct PopulationOnDemand {
    bool enabled = true;
    FloatRange acceptanceRange{0.5f, 0.7f};  ///< probability of accepting a request [0, 1]
    void Fields(FieldVisitor& v) {
      v("enabled", enabled);
      VisitRange(v, "acceptanceRange", acceptanceRange, Between(0, 1));
    }
  };

  // --- Designer data ---
  /// Set at match set-up from the faction type's population building.
  AssetRef<NPCBuildingRegulator> populationBuilding;
  FloatRange targetPopulationRange{40, 50};  ///< [0, 10000 units]
  PopulationOnDemand populationOnDemand;
  int minFreePopulationSlots = 3;  ///< at or below this a building is requested [0, 1000]

  // --- Run-time state ---
  int targetPopulation = 0;
  int maxPopulation = 0;
  bool isActive = false;
  bool freeSlotsCheckDue = false;  ///< units took slots; checked on the next frame

  /// Activates the population regulator for every building centre; logs and does nothing when
  /// the faction type names no population building.
  void ActivatePopulationBuilding();
  /// Makes sure some centre still has the population regulator (its centre may have gone).
  void EnsurePopulationBuilding();
  bool OnAddPopulationRequest();
  void CheckFreePopulationSlots(int slotsLeft);

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;

 private:
  void OnMaxPopulationUpdated(GameManager::FactionInfo* slot, int value);
  void OnCurrentPopulationUpdated(GameManager::FactionInfo* slot, int value);
  void RequestPopulationBuilding();
  GameManager::FactionInfo* Slot() const;
};

}  // namespace rts
