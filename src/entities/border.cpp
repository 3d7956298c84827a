// Border.
//
// Inactive (centre under construction) -> Activate (centre built) -> active -> Deactivate (centre
// destroyed) -> inactive for good. Deactivate runs once: it clears IsActive, so a second call and
// the component's own destruction afterwards change nothing.
//
// Deactivation order matters: the collection bonuses of the territory's buildings are reverted
// while the border still holds its resources (otherwise the bonus would stay on resources that
// are no longer anyone's), then the buildings lose their centre, then the resources are released
// and the other active borders take over those inside them.
#include "entities/border.h"

#include <algorithm>

#include <fmt/format.h>

#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace rts {

// A missing template, or one without a Building, gives an empty code, which then matches no
// building that has a code.
std::string Border::BuildingInBorder::GetPrefabCode() const {
  const GameObject* t = prefab.get();
  const Building* b = t ? t->GetComponent<Building>() : nullptr;
  return b ? b->GetCode() : "";
}

void Border::Activate() {
  if (IsActive) return;
  building = GetComponent<Building>();
  Building* centre = building.get();
  GameManager* gm = GameManager::Instance.get();
  // This needs the centre reference set just above, because the faction whose limits are kept is
  // read from it.
  CheckBuildings();
  if (spawnObj && obj && scene()) {
    const Vec3 at = transform().position();
    // Only x and z follow the centre; height is an absolute world height, so the disc does not
    // follow the ground level.
    GameObject& disc = scene()->Instantiate(*obj, Vec3(at.x, height, at.z), IdentityQuat());
    const Vec3 s = disc.transform().localScale();
    // With size 10 and sizeMultiplier 2 the disc is scaled to 20 in x and z, while y keeps the
    // template's own scale.
    disc.transform().SetLocalScale(Vec3(size * sizeMultiplier, s.y, size * sizeMultiplier));
    disc.SetParent(&gameObject(), true);
    if (Renderer* r = disc.GetComponent<Renderer>()) {
      Color c{1, 1, 1, 1};
      // The disc stays white when the centre's faction ID is outside the faction list, which also
      // guards the index below.
      if (gm && centre && centre->FactionID() >= 0 &&
          centre->FactionID() < static_cast<int>(gm->Factions.size()))
        c = gm->Factions[centre->FactionID()].FactionColor;
      r->material().color = Color{c.r, c.g, c.b, colorTransparency};
      // The counter goes down with each disc: if it stands at 5, this border gets 5 and the next
      // one 4, so an earlier border keeps the higher order.
      if (gm) r->sortingOrder = gm->LastBorderSortingOrder--;
    }
    Obj = &disc;
  }
  // Appending keeps AllBorders in activation order, which decides who is asked first when released
  // resources are offered again in Deactivate.
  if (gm) gm->AllBorders.push_back(this);
  CheckAllResources();
  IsActive = true;
  // The event comes last, so its listeners find the border active, listed and already holding its
  // resources.
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBorderActivated(this);
}

void Border::Deactivate() {
  if (!IsActive) return;
  // Clearing the flag first makes a nested call return at the guard above.
  IsActive = false;

  // The loop walks a copy, so changes to buildingsInRange during the calls cannot upset it.
  // Buildings whose CurrentCenter is another border are left alone.
  for (const Ref<Building>& ref : std::vector<Ref<Building>>(buildingsInRange))
    if (Building* b = ref.get(); b && b->CurrentCenter.get() == this) {
      // The bonus is reverted only for built buildings, and before CurrentCenter is cleared.
      if (b->IsBuilt) b->ToggleResourceBonus(false);
      b->CurrentCenter = nullptr;
    }
  // The centre is handled on its own in case it is not in buildingsInRange. If the loop above
  // already dealt with it, its CurrentCenter is null and the bonus is not reverted twice.
  if (Building* centre = building.get(); centre && centre->CurrentCenter.get() == this) {
    if (centre->IsBuilt) centre->ToggleResourceBonus(false);
    centre->CurrentCenter = nullptr;
  }

  // Both fields must be reset, because CheckResource refuses a resource while either of them still
  // marks an owner.
  for (const Ref<Resource>& ref : resourcesInRange)
    if (Resource* r = ref.get()) {
      r->FactionID = -1;
      r->ClaimedBy = nullptr;
    }
  resourcesInRange.clear();

  if (GameManager* gm = GameManager::Instance.get()) {
    // This border leaves the list before the others rescan. They run in list order, so a resource
    // inside two of them goes to the one activated earlier.
    std::erase_if(gm->AllBorders, [&](const Ref<Border>& b) { return b.get() == this; });
    for (const Ref<Border>& other : std::vector<Ref<Border>>(gm->AllBorders))
      if (Border* b = other.get(); b && b->IsActive) b->CheckAllResources();
  }
  // The faction's list of centres must drop this one too, or it would go on naming a centre that
  // has no territory.
  if (Building* centre = building.get())
    if (FactionManager* fm = centre->FactionMgr.get())
      std::erase_if(fm->BuildingCenters, [&](const Ref<Building>& c) { return c.get() == centre; });
  if (CustomEvents* bus = CustomEvents::instance.get()) bus->OnBorderDeactivated(this);
  // The disc is destroyed after the event, so listeners can still reach it through Obj.
  if (spawnObj)
    if (GameObject* disc = Obj.get())
      if (Scene* s = scene()) s->Destroy(*disc);
}

void Border::OnDestroy() {
  // The scene ending takes everything at once: nothing is left to hand the territory to.
  if (Scene* s = scene(); s && s->unloading()) return;
  Deactivate();
}

void Border::CheckAllResources() {
  ResourceManager* mgr = ResourceManager::instance.get();
  if (!mgr) return;
  // Resources that already have an owner are skipped by CheckResource, so this can be repeated
  // without listing one twice.
  for (const Ref<Resource>& ref : std::vector<Ref<Resource>>(mgr->AllResources))
    if (Resource* r = ref.get()) CheckResource(*r);
}

void Border::CheckResource(Resource& r) {
  if (r.FactionID != -1 || r.ClaimedBy) return;
  const Building* centre = building.get();
  if (!centre || centre->IsFree()) return;
  // The edge is outside: with size 10, a resource at 9.9 is claimed and one at exactly 10 is not.
  // The negated form also refuses a distance that is not a number.
  if (!(Distance(r.transform().position(), transform().position()) < size)) return;
  resourcesInRange.push_back(&r);
  r.FactionID = centre->FactionID();
  r.ClaimedBy = this;
}

// Only this border's list changes; the resource's own FactionID and ClaimedBy stay as they are.
void Border::ReleaseResource(const Resource& r) {
  std::erase_if(resourcesInRange, [&](const Ref<Resource>& x) { return x.get() == &r; });
}

// Duplicates are not filtered: each call adds an entry and raises the count of every rule with
// this code, so it needs one matching removal.
void Border::RegisterBuilding(Building& newBuilding) {
  buildingsInRange.push_back(&newBuilding);
  for (BuildingInBorder& rule : buildingsInBorder)
    if (rule.GetPrefabCode() == newBuilding.GetCode()) rule.UpdateCurrAmount(true);
}

void Border::UnegisterBuilding(const Building& oldBuilding) {
  auto it = std::find_if(buildingsInRange.begin(), buildingsInRange.end(),
                         [&](const Ref<Building>& b) { return b.get() == &oldBuilding; });
  // Leaving here for a building that was not registered keeps currAmount in step with the list.
  // Otherwise a stray call would lower the count and let one building too many in.
  if (it == buildingsInRange.end()) return;
  buildingsInRange.erase(it);
  for (BuildingInBorder& rule : buildingsInBorder)
    if (rule.GetPrefabCode() == oldBuilding.GetCode()) rule.UpdateCurrAmount(false);
}

bool Border::AllowBuildingInBorder(const std::string& code) const {
  // The first rule with this code decides, even if a later one is stricter. With maxAmount 2, a
  // currAmount of 1 allows another building and 2 refuses it; a maxAmount of 0 bars the type. A
  // code without a rule is unlimited.
  for (const BuildingInBorder& rule : buildingsInBorder)
    if (rule.GetPrefabCode() == code) return !rule.IsMaxAmountReached();
  return true;
}

void Border::CheckBuildings() {
  std::string typeCode;
  bool hasType = false;
  if (const Building* centre = building.get())
    if (GameManager* gm = GameManager::Instance.get())
      if (centre->FactionID() >= 0 && centre->FactionID() < static_cast<int>(gm->Factions.size()))
        if (const FactionTypeInfo* type = gm->Factions[centre->FactionID()].TypeInfo.get()) {
          typeCode = type->Code;
          hasType = true;
        }
  // Rules without a faction code stay for everyone. When the centre has no faction type, hasType
  // is false and every rule that names a faction code goes. The erasure is permanent, so indices
  // into buildingsInBorder can shift here.
  std::erase_if(buildingsInBorder, [&](const BuildingInBorder& rule) {
    const std::string code = rule.GetFactionCode();
    return !code.empty() && (!hasType || code != typeCode);
  });
}

int Border::SortingOrder() const {
  if (const GameObject* disc = Obj.get())
    if (const Renderer* r = disc->GetComponent<Renderer>()) return r->sortingOrder;
  // Before activation, or once the disc is gone, the template's order stands in; without a
  // renderer on either, the result is 0.
  if (const GameObject* t = obj.get())
    if (const Renderer* r = t->GetComponent<Renderer>()) return r->sortingOrder;
  return 0;
}

void Border::CheckContent(std::vector<ContentProblem>& out) const {
  // The template is checked only when spawnObj is on, since Activate creates no disc otherwise.
  if (spawnObj) {
    const GameObject* disc = obj.get();
    if (!disc)
      out.push_back({"/obj", "expected the name of the territory disc's template (spawnObj is on)"});
    else if (!disc->GetComponent<MeshRenderer>())
      out.push_back({"/obj", fmt::format("expected a template with a MeshRenderer on its root, got "
                                         "\"{}\" (it has none)",
                                         obj.name())});
  }
  for (std::size_t i = 0; i < buildingsInBorder.size(); ++i) {
    const BuildingInBorder& rule = buildingsInBorder[i];
    const GameObject* t = rule.prefab.get();
    // A prefab without a Building would yield an empty code, so its limit would never apply to the
    // type it was written for.
    if (!t || !t->GetComponent<Building>())
      out.push_back({fmt::format("/buildingsInBorder/{}/prefab", i),
                     "expected the name of a building template"});
  }
}

void Border::VisitFields(FieldVisitor& v) {
  v("spawnObj", spawnObj);
  v("obj", obj);
  v("height", height);
  v("colorTransparency", colorTransparency, Between(0, 1));
  v("size", size, Above(0).AtMost(1000));
  v("sizeMultiplier", sizeMultiplier, Above(0).AtMost(1000));
  v("buildingsInBorder", buildingsInBorder);
}

void Border::VisitState(FieldVisitor& v) {
  v("building", building);
  v("IsActive", IsActive);
  v("Obj", Obj);
  v("buildingsInRange", buildingsInRange);
  v("resourcesInRange", resourcesInRange);
  // Only the counts are visited here, matched to their rules by index; the limits themselves
  // belong to VisitFields.
  const std::size_t n = v.BeginArray("buildingsInBorder", buildingsInBorder.size());
  for (std::size_t i = 0; i < n && i < buildingsInBorder.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      v("currAmount", buildingsInBorder[i].currAmount);
      v.EndRecord();
    }
  }
  v.EndArray();
}

}  // namespace rts
