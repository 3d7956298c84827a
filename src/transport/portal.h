#pragma once
// Links a building to another portal building: units ordered into it walk to its spawn point,
// appear at the linked portal's spawn point and walk out to that portal's goto point. A double
// tap on a portal moves the camera to the linked one.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace rts {

class Building;
class Unit;

class Portal : public Component {
  RTS_COMPONENT(Portal)

 public:
  static constexpr float kDoubleClickWindow = 0.5f;  ///< seconds

  // --- Designer data ---------------------------------------------------------------------------
  Ref<GameObject> spawnPosition;  ///< entry point, and where arriving units appear (required)
  Ref<GameObject> gotoPosition;   ///< where arriving units walk to; they stay put without one
  Ref<Portal> targetPortal;       ///< the linked portal (an object of the map, by path)
  bool allowAllUnits = true;
  /// With allowAllUnits off: true lets only codes in codesList through, false keeps them out.
  bool allowInListOnly = false;
  std::vector<std::string> codesList;
  AssetRef<AudioClip> teleportAudio;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> building;
  float doubleClickTimer = 0;
  bool clickedOnce = false;

  Vec3 GetSpawnPosition() const;
  /// The faction owns the portal building, or the building is free.
  bool CanUsePortal(int factionID) const;
  bool IsUnitAllowed(const Unit& unit) const;
  void Teleport(Unit& unit);
  void OnMouseClick();

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
