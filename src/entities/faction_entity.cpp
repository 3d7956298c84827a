// Faction entity base.
//
// Awake caches the siblings and hides the plane; Init (run by the subclass before its first
// frame, or by its creator) binds the faction. A unit may be rebound later by conversion.
// The flash is a small state of its own: EnableSelectionFlash blinks the plane through the
// "SelectionFlash" repeating invocation, the per-frame step counts the flash time down and
// DisableSelectionFlash ends it.
#include "entities/faction_entity.h"

#include <fmt/format.h>

#include "entities/faction_entity_health.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "common/selection_flash.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "selection/selection_entity.h"
#include "tasks/task_launcher.h"
#include "transport/apc.h"

namespace rts {
namespace {

/// Layer 2 is skipped by the click ray: clicks reach the selection object, not the body.
constexpr int kIgnoreRaycastLayer = 2;
// Replaces the alpha of whichever base colour the plane gets, so an opaque free colour is also
// drawn half transparent.
constexpr float kPlaneAlpha = 0.5f;

}  // namespace

// The index is checked against the renderer's current list: with 3 materials, 0 to 2 are accepted
// and 3 is logged and refused. Nothing is changed on failure.
bool FactionEntity::ColoredRenderer::UpdateColor(Color color) const {
  Renderer* r = renderer.get();
  if (!r) {
    Log::Error("[Faction Entity]: A colored renderer entry has no renderer assigned.");
    return false;
  }
  // Must stay a reference, so that the colour is written into the renderer's own list and not into
  // a copy.
  auto& materials = r->materials();
  if (materialID < 0 || materialID >= static_cast<int>(materials.size())) {
    Log::Error(fmt::format(
        "[Faction Entity]: Material ID {} is outside the material list of renderer '{}' "
        "({} materials).",
        materialID, r->gameObject().name(), materials.size()));
    return false;
  }
  materials[materialID].color = color;
  return true;
}

// Has to run before Init, which reaches the task launcher through the reference cached here.
// Siblings that are absent leave their reference empty, and users test for that.
void FactionEntity::Awake() {
  if (GameObject* p = plane.get()) PlaneRenderer = p->GetComponent<Renderer>();
  EntityHealthComp = GetComponent<FactionEntityHealth>();
  TaskLauncherComp = GetComponent<TaskLauncher>();
  APCComp = GetComponent<APC>();

  gameObject().SetLayer(kIgnoreRaycastLayer);
  // Links the clickable object back to this entity, since the click lands there and not on the
  // body.
  if (SelectionEntity* s = selection.get()) {
    s->FactionEntityRef = this;
    s->UpdateMainObject(gameObject());
  }

  if (GameObject* p = plane.get())
    p->SetActive(false);
  else
    Log::Error(
        "[Faction Entity]: You must attach a plane object for the faction entity and assign it "
        "to 'Plane' in the inspector.");
}

SelectionEntity* FactionEntity::GetSelection() const { return selection.get(); }

void FactionEntity::Init(int fID) {
  // A free entity ignores fID and gets no manager and no faction colours, but its tasks are still
  // initialised.
  if (free) {
    factionID = -1;
    FactionMgr = nullptr;
    if (TaskLauncher* tasks = TaskLauncherComp.get()) tasks->OnTasksInit();
    return;
  }
  factionID = fID;
  // Cleared before the slot is checked, so a failed rebinding does not leave the manager of the
  // previous faction behind.
  FactionMgr = nullptr;
  GameManager* gm = GameManager::Instance.get();
  // With 4 factions, 0 to 3 pass. Given 4, the entity keeps factionID 4 but has no manager, its
  // renderers are not recoloured and its tasks are not initialised.
  if (!gm || fID < 0 || fID >= static_cast<int>(gm->Factions.size())) {
    Log::Error(
        fmt::format("[Faction Entity]: '{}' was given faction ID {}, which is not a faction slot.",
                    _name, fID));
    return;
  }
  FactionMgr = gm->Factions[fID].FactionMgr;
  // Reads factionID through FactionColor, so the ID must already be stored. Tasks are initialised
  // last, once manager and colours are in place.
  SetFactionColors();
  if (TaskLauncher* tasks = TaskLauncherComp.get()) tasks->OnTasksInit();
}

Color FactionEntity::FactionColor() const {
  GameManager* gm = GameManager::Instance.get();
  // Tolerates the -1 of a free entity and an ID that Init rejected, so callers need no check of
  // their own.
  if (!gm || factionID < 0 || factionID >= static_cast<int>(gm->Factions.size())) return Color{};
  return gm->Factions[factionID].FactionColor;
}

void FactionEntity::SetFactionColors() {
  if (coloredRenderers.empty()) return;
  const Color color = FactionColor();
  // The result of UpdateColor is ignored on purpose of the loop: a bad entry logs its own error
  // and the remaining ones are still tinted.
  for (const ColoredRenderer& entry : coloredRenderers) entry.UpdateColor(color);
}

void FactionEntity::ToggleModel(bool show) {
  if (GameObject* m = model.get()) m->SetActive(show);
}

void FactionEntity::EnableSelectionPlane(const AssetRef<Texture>& selectionTexture,
                                         Color freeColor) {
  GameObject* p = plane.get();
  if (!p) return;
  // The plane is shown even if it has no renderer; only the texture and colour are then skipped.
  p->SetActive(true);
  if (Renderer* r = PlaneRenderer.get()) {
    Material& m = r->material();
    m.mainTexture = selectionTexture;
    // Looked up on each call, so after a change of faction the next selection shows the new
    // colour.
    const Color base = free ? freeColor : FactionColor();
    m.color = Color{base.r, base.g, base.b, kPlaneAlpha};
  }
}

void FactionEntity::DisableSelectionPlane() {
  if (GameObject* p = plane.get()) p->SetActive(false);
}

void FactionEntity::EnableSelectionFlash(float duration, float repeatTime, Color color) {
  StartSelectionFlash(*this, duration, repeatTime, color);
}

void FactionEntity::DisableSelectionFlash() { StopSelectionFlash(*this); }

// Called by name through the invokable entry in the header, so the string there must keep matching
// the name the repeating invocation uses.
void FactionEntity::SelectionFlash() { ToggleSelectionPlane(*this); }

// A subclass that overrides Update must call this one, or a running flash is never counted down.
void FactionEntity::Update() { TickSelectionFlash(*this); }

// Collects every problem instead of stopping at the first, each with the path of the field, such
// as "/coloredRenderers/1/materialID".
void FactionEntity::CheckContent(std::vector<ContentProblem>& out) const {
  if (!plane.IsSet())
    out.push_back({"/plane", "expected a path to the entity's selection plane object (required)"});
  for (std::size_t i = 0; i < coloredRenderers.size(); ++i) {
    const ColoredRenderer& entry = coloredRenderers[i];
    const std::string at = fmt::format("/coloredRenderers/{}", i);
    const Renderer* r = entry.renderer.get();
    if (!r) {
      out.push_back({at + "/renderer", "expected a path to an object with a renderer"});
      // Without a renderer there is no material list to judge the index against.
      continue;
    }
    const int count = static_cast<int>(r->materials().size());
    if (entry.materialID < 0 || entry.materialID >= count)
      out.push_back({at + "/materialID",
                     fmt::format("expected a material index from 0 to {} (the renderer has {} "
                                 "materials), got {}",
                                 count - 1, count, entry.materialID)});
  }
}

void FactionEntity::VisitFields(FieldVisitor& v) {
  v("_name", _name);
  v("code", code);
  v("category", category);
  v("description", description);
  v("icon", icon);
  v("free", free);
  // The lower limit admits the -1 of free entities. The upper end depends on the match's faction
  // slots and is checked in Init.
  v("factionID", factionID, AtLeast(-1));
  v("coloredRenderers", coloredRenderers);
  v("selectionAudio", selectionAudio);
  v("plane", plane);
  v("model", model);
  v("selection", selection);
}

// Covers what Awake, Init, the subclass and the flash write at run time, apart from the designer
// fields. A new run-time member needs its own entry here to be visited.
void FactionEntity::VisitState(FieldVisitor& v) {
  v("Type", Type);
  v("FactionMgr", FactionMgr);
  v("PlaneRenderer", PlaneRenderer);
  v("EntityHealthComp", EntityHealthComp);
  v("TaskLauncherComp", TaskLauncherComp);
  v("APCComp", APCComp);
  v("flashTimer", flashTimer);
  v("isFlashActive", isFlashActive);
}

}  // namespace rts
