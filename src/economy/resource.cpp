// Resource.
//
// Init runs once, from the resource's Awake or from its creator (CreateResourceLocal), whichever
// comes first. Emptying runs once too (`emptied`): ResourceEmpty, the collector that took the
// last unit stopped, a treasure paid (also when the empty resource stays on the map), then the
// object leaves unless destroyOnEmpty is off. Whatever way the object goes, OnDestroy takes it
// off the manager's list and out of the border that claimed it.
#include "economy/resource.h"

#include "camera/minimap_icon_manager.h"
#include "selection/selection_entity.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/selection_flash.h"
#include "economy/resource_collector.h"
#include "economy/resource_manager.h"
#include "economy/treasure.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/unit.h"
#include "match/custom_events.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "common/audio_manager.h"
#include "match/game_manager.h"

namespace rts {
namespace {

constexpr float kPlaneAlpha = 0.5f;
const std::string kNoName;

}  // namespace

const std::string& Resource::GetResourceName() const {
  return resourceType ? resourceType->Name : kNoName;
}

float Resource::GetCollectOneUnitDuration() const {
  return std::max(collectOneUnitDuration + collectDurationBonus, kMinCollectOneUnitDuration);
}

SelectionEntity* Resource::GetSelection() const { return selection.get(); }

void Resource::Awake() {
  TreasureComp = GetComponent<Treasure>();
  WorkerMgr = GetComponent<WorkerManager>();
  if (GameObject* p = plane.get()) PlaneRenderer = p->GetComponent<Renderer>();
  if (!initiated) Init();
}

void Resource::Init() {
  if (initiated) return;
  FactionID = -1;
  initiated = true;
  if (GameObject* p = plane.get()) p->SetActive(false);
  ResourceManager* mgr = ResourceManager::instance.get();
  ID = mgr ? mgr->GetResourceID(GetResourceName()) : -1;
  if (mgr) mgr->RegisterResource(*this);
  if (SelectionEntity* s = selection.get()) {
    s->UpdateMainObject(gameObject());
    if (MinimapIconManager* icons = MinimapIconManager::instance.get()) icons->AssignIcon(*s);
  }
}

void Resource::AddAmountLocal(int value, Unit* source) {
  if (emptied) return;
  if (!infiniteAmount) amount += value;
  ResourceManager* mgr = ResourceManager::instance.get();
  if (mgr && source) {
    if (mgr->AutoCollect)
      mgr->AddGatheredResource(source->FactionID(), GetResourceName(), -value);
    else if (ResourceCollector* collector = source->CollectorComp.get())
      collector->UpdateDropOffResources(ID, -value);
  }
  if (IsEmpty()) DestroyResource(source);
}

void Resource::DestroyResourceLocal(Unit* source) {
  if (emptied) return;
  emptied = true;
  amount = 0;
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnResourceEmpty(this);
  if (source)
    if (ResourceCollector* collector = source->CollectorComp.get()) collector->Stop();
  // A treasure pays before the choice to stay: one that stays on the map empty still paid.
  if (Treasure* treasure = TreasureComp.get())
    treasure->Trigger(source && !source->IsFree() ? source->FactionID() : -1);
  if (!destroyOnEmpty) return;
  if (ResourceManager* mgr = ResourceManager::instance.get()) mgr->UnregisterResource(*this);
  if (SelectionEntity* sel = selection.get()) sel->DisableMinimapIcon();
  if (Scene* s = scene()) s->Destroy(gameObject());
}

void Resource::OnDestroy() {
  if (Scene* s = scene(); s && s->unloading()) return;
  // Its collectors stop now, while it can still be named in their stop events, rather than find
  // it gone on their next frame.
  if (WorkerManager* workers = WorkerMgr.get())
    for (Unit* u : workers->GetAll())
      if (ResourceCollector* c = u->CollectorComp.get(); c && c->GetTarget() == this) c->Stop();
  if (ResourceManager* mgr = ResourceManager::instance.get()) mgr->UnregisterResource(*this);
  if (Border* border = ClaimedBy.get()) border->ReleaseResource(*this);
}

void Resource::EnableSelectionPlane(const AssetRef<Texture>& texture, Color color) {
  GameObject* p = plane.get();
  if (!p) return;
  p->SetActive(true);
  if (Renderer* r = PlaneRenderer.get()) {
    r->material().mainTexture = texture;
    r->material().color = Color{color.r, color.g, color.b, kPlaneAlpha};
  }
}

void Resource::DisableSelectionPlane() {
  if (GameObject* p = plane.get()) p->SetActive(false);
}

void Resource::EnableSelectionFlash(float duration, float repeatTime, Color color) {
  StartSelectionFlash(*this, duration, repeatTime, color);
}

void Resource::DisableSelectionFlash() { StopSelectionFlash(*this); }

void Resource::SelectionFlash() { ToggleSelectionPlane(*this); }

void Resource::Update() { TickSelectionFlash(*this); }

void Resource::CheckContent(std::vector<ContentProblem>& out) const {
  // A name that names no type was reported by the loader already.
  if (!resourceType.IsSet() && resourceType.name().empty())
    out.push_back({"/resourceType", "expected the name of a ResourceTypeInfo asset (required)"});
}

void Resource::VisitFields(FieldVisitor& v) {
  v("resourceType", resourceType);
  v("radius", radius, Above(0).AtMost(1000));
  v("infiniteAmount", infiniteAmount);
  v("amount", amount, Between(0, 1000000));
  v("destroyOnEmpty", destroyOnEmpty);
  v("plane", plane);
  v("selection", selection);
  v("canCollectOutsideBorder", canCollectOutsideBorder);
  v("collectOneUnitDuration", collectOneUnitDuration, Above(0).AtMost(3600));
  v("showCollectors", showCollectors);
  v("showAmount", showAmount);
}

void Resource::VisitState(FieldVisitor& v) {
  v("ID", ID);
  v("FactionID", FactionID);
  v("ClaimedBy", ClaimedBy);
  v("TreasureComp", TreasureComp);
  v("WorkerMgr", WorkerMgr);
  v("PlaneRenderer", PlaneRenderer);
  v("collectDurationBonus", collectDurationBonus);
  v("initiated", initiated);
  v("emptied", emptied);
  v("flashTimer", flashTimer);
  v("isFlashActive", isFlashActive);
}

}  // namespace rts
