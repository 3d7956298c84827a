#pragma once
// The player's building flow: pick a building (the task panel calls StartPlacingBuilding), move
// the translucent preview with the pointer, confirm with a tap or click (primary button) or
// cancel with the secondary button. Limits, requirements and price are checked before the
// preview appears; the price is taken and the real building created on confirmation. It reads
// the pointer from the input state, so it runs headless from a scripted input stream.
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class Building;

class BuildingPlacement : public Component {
  RTS_COMPONENT(BuildingPlacement)

 public:
  /// How far the pointer ray looks for the ground [metres].
  static constexpr float kMaxPointerDistance = 80;

  static inline SceneSingleton<BuildingPlacement> instance;
  /// A placement is in progress (selection and HUD ignore clicks meanwhile).
  static inline MatchStatic<bool> IsBuilding{false};

  // --- Designer data ---------------------------------------------------------------------------
  std::vector<TemplateRef> AllBuildings;  ///< building templates the player can place, in order
  float BuildingYOffset = 0.01f;          ///< metres above the ground hit point
  bool HoldAndSpawn = false;              ///< keep placing while HoldAndSpawnKey is held
  KeyCode HoldAndSpawnKey = KeyCode::LeftShift;
  Color FreeBuildingSelectionColor{0, 0, 0, 1};
  AssetRef<AudioClip> SendToBuildAudio;
  AssetRef<AudioClip> PlaceBuildingAudio;

  // --- Run-time state --------------------------------------------------------------------------
  Ref<Building> CurrentBuilding;  ///< the preview, or none
  int LastBuildingID = 0;

  /// Starts a preview of AllBuildings[buildingID] (a running one is cancelled first). Refused,
  /// with the player's message, at the limit, without the requirements or without the price.
  void StartPlacingBuilding(int buildingID);
  void CancelBuildingPlacement();
  /// Pays and creates the real building where the preview stands.
  void PlaceBuilding();
  /// The preview follows the ground under the pointer.
  void MoveBuilding();
  bool CheckBuildingResources(const Building& b) const;
  void TakeBuildingResources(const Building& b);

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  const Building* Template(int buildingID) const;
  void ShowPlayerMessage(const std::string& text) const;
  /// The ground point under the pointer, raised by BuildingYOffset.
  bool PointerGround(Vec3& at, float maxDistance) const;
};

}  // namespace rts
