#pragma once
// The shared base of everything a faction owns and that can be selected, ordered and destroyed:
// units and buildings. It sits on the entity's root object and holds identity, ownership, the
// faction colouring of the model, the selection plane and its order flash, and cached references
// to the siblings other subsystems look up often.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"

namespace rts {

class APC;
class AttackEntity;
class FactionEntityHealth;
class FactionManager;
class SelectionEntity;
class TaskLauncher;

enum class FactionEntityTypes : int { unit = 0, building = 1 };

class FactionEntity : public Component {
 public:
  static constexpr const char* kTypeName = "FactionEntity";

  /// One material of the model that takes the faction colour.
  struct ColoredRenderer {
    Ref<Renderer> renderer;
    int materialID = 0;  ///< index into the renderer's own material list

    /// Tints material `materialID` of this instance only. False, with an error logged, when the
    /// renderer is missing or the index is outside its list.
    bool UpdateColor(Color color) const;

    void Fields(FieldVisitor& v) {
      v("renderer", renderer);
      v("materialID", materialID);
    }
  };

  // --- Designer data ---------------------------------------------------------------------------
  std::string _name = "entity_name";  ///< display name (HUD, messages, logs)
  std::string code = "entity_code";   ///< type code: the key of limits and filters
  std::string category = "entity_category";
  std::string description = "entity_description";
  AssetRef<Sprite> icon;
  bool free = false;  ///< owned by no faction
  /// Owning slot for entities placed in a scene; creators set it otherwise. -1 once free.
  int factionID = 0;
  std::vector<ColoredRenderer> coloredRenderers;
  AssetRef<AudioClip> selectionAudio;
  Ref<GameObject> plane;  ///< the selection plane under the entity (required)
  Ref<GameObject> model;  ///< the visual model, hidden while a building is under construction
  /// What the click ray hits (on a child); without one the entity cannot be selected.
  Ref<SelectionEntity> selection;

  // --- Run-time state --------------------------------------------------------------------------
  FactionEntityTypes Type = FactionEntityTypes::unit;  ///< written by the subclass in Awake
  Ref<FactionManager> FactionMgr;                      ///< unset for free entities
  Ref<Renderer> PlaneRenderer;
  Ref<FactionEntityHealth> EntityHealthComp;
  Ref<TaskLauncher> TaskLauncherComp;  ///< absent if the entity launches no tasks
  Ref<APC> APCComp;                    ///< absent unless the entity is a transport
  float flashTimer = 0;  ///< seconds left of the current flash
  bool isFlashActive = false;

  const std::string& GetName() const { return _name; }
  const std::string& GetCode() const { return code; }
  const std::string& GetCategory() const { return category; }
  const std::string& GetDescription() const { return description; }
  const Sprite* GetIcon() const { return icon.get(); }
  bool IsFree() const { return free; }
  void SetFree(bool value) { free = value; }
  AudioClip* GetSelectionAudio() const { return selectionAudio.get(); }
  int FactionID() const { return factionID; }
  SelectionEntity* GetSelection() const;

  /// Stores the active attack, which must be of the subclass's own attack kind.
  virtual void UpdateAttackComp(AttackEntity* attackEntity) = 0;
  /// Binds the entity to faction slot `fID` (a free entity ends with -1 whatever it is given)
  /// and applies the faction colour.
  virtual void Init(int fID);

  void SetFactionColors();
  void ToggleModel(bool show);

  /// Shows the plane with the faction colour (or `freeColor` for a free entity) at alpha 0.5.
  void EnableSelectionPlane(const AssetRef<Texture>& selectionTexture, Color freeColor);
  void DisableSelectionPlane();
  /// Blinks the plane in `color` every `repeatTime` seconds for `duration` seconds. A flash
  /// started while another runs replaces it.
  void EnableSelectionFlash(float duration, float repeatTime, Color color);
  void DisableSelectionFlash();
  /// One blink: toggles the plane.
  void SelectionFlash();

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

  RTS_INVOKABLES(FactionEntity, RTS_INVOKABLE_ENTRY(FactionEntity, "SelectionFlash",
                                                    &FactionEntity::SelectionFlash))

 protected:
  FactionEntity() = default;
  FactionEntity(const FactionEntity&) = default;

  /// The owning slot's colour; white when the slot does not exist.
  Color FactionColor() const;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::FactionEntityTypes, "unit", "building");
