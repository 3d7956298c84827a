#pragma once
// Makes a unit or building a transport: friendly units that walk to its interaction point are
// stored inside it (inactive, carried along as its children) and later set down where it
// stands, one by one or all at once.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"

namespace rts {

class FactionEntity;
class Unit;

class APC : public Component {
  RTS_COMPONENT(APC)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  Ref<GameObject> interactionPosition;  ///< where units walk to enter; the transport when unset
  bool acceptAllUnits = true;
  /// With acceptAllUnits off: true refuses the codes in codesList, false accepts only them.
  bool acceptUnitsInList = true;
  std::vector<std::string> codesList;
  int capacity = 4;  ///< [>= 1]
  AssetRef<AudioClip> addUnitAudio;
  bool canEjectSingleUnit = true;
  int ejectSingleUnitTaskCategory = 0;
  bool canEjectAllUnits = true;
  int ejectAllUnitsTaskCategory = 1;
  AssetRef<Sprite> ejectAllUnitsIcon;
  AssetRef<AudioClip> ejectUnitAudio;
  bool ejectOnDestroy = true;  ///< passengers survive the transport's destruction
  bool canCallUnits = true;
  int callUnitsTaskCategory = 0;
  float callUnitsRange = 20;  ///< metres [>= 0]
  AssetRef<Sprite> callUnitsIcon;
  bool callIdleOnly = false;
  bool callAttackUnits = false;
  AssetRef<AudioClip> callUnitsAudio;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<FactionEntity> factionEntity;
  std::vector<Ref<Unit>> storedUnits;  ///< in boarding order

  Vec3 GetInteractionPosition() const;
  int GetCapacity() const { return capacity; }
  int GetCount() const { return static_cast<int>(storedUnits.size()); }
  bool IsEmpty() const { return storedUnits.empty(); }
  bool IsFull() const { return GetCount() >= capacity; }
  Unit* GetStoredUnit(int id) const;
  const Sprite* GetEjectAllUnitsIcon() const { return ejectAllUnitsIcon.get(); }
  bool CanEject(bool allUnits) const { return allUnits ? canEjectAllUnits : canEjectSingleUnit; }
  int GetTaskCategory(bool allUnits) const {
    return allUnits ? ejectAllUnitsTaskCategory : ejectSingleUnitTaskCategory;
  }
  bool CanCallUnits() const { return canCallUnits; }
  int GetCallUnitsTaskCategory() const { return callUnitsTaskCategory; }
  const Sprite* GetCallUnitsIcon() const { return callUnitsIcon.get(); }

  /// Takes `unit` aboard; false (with a message for the player's transport) when full, when the
  /// unit is refused by type, is itself a transport, or when the transport or the unit is dying.
  bool Add(Unit& unit);
  void Eject(Unit& unit, bool destroyed) { EjectLocal(unit, destroyed); }
  void EjectAll(bool destroyed) { EjectAllLocal(destroyed); }
  /// Ignores a unit that is not aboard. `destroyed`: the transport is going; without
  /// ejectOnDestroy the passenger goes with it.
  void EjectLocal(Unit& unit, bool destroyed);
  void EjectAllLocal(bool destroyed);
  /// Orders the faction's units in range to walk in, while there is room.
  void CallUnits();

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  bool IsDying() const;
  bool AcceptsCode(const std::string& code) const;
  void Refuse(const char* text) const;
};

}  // namespace rts
