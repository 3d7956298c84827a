// Resource manager.
//
// Stocks are plain ints per faction and type: costs, awards and deliveries are whole units, so
// nothing is created or lost by rounding. The need ratio is the one real number, compared as a
// product with the cost.
//
// The resource list: the manager lists the resources under ResourcesParent in its Awake, and each
// resource registers itself from its own Awake (whichever runs first, the list holds each once).
// A resource leaves the list when it is emptied and destroyed or when its object goes by any
// other way (Resource::OnDestroy).
#include "economy/resource_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "economy/resource.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui/graphic.h"

namespace rts {
namespace {

/// God mode makes the player's costs free: always affordable, never taken or refunded.
bool FreeForPlayer(int factionID) {
  // AddResource never asks this, so deliveries and awards still raise the player's stock in god
  // mode; only the check, the taking and the refund of costs do.
  return GodMode::Enabled && factionID == GameManager::PlayerFactionID;
}

}  // namespace

void ResourceManager::Resources::Fields(FieldVisitor& v) {
  // Read as the name of a resource type asset: the loader then refuses names of no type. Code
  // that builds costs by hand keeps its plain name.
  AssetRef<ResourceTypeInfo> type;
  // The null pointer leaves the reference with a name only, which is all a cost needs.
  type.SetRaw(Name, nullptr);
  v("Name", type);
  // The visitor may have put another name into the local reference; without this copy a loaded
  // cost would keep its old one.
  Name = type.name();
  v("Amount", Amount, Between(0, 1000000));
}

// Nothing is touched when the claim fails. The list is emptied before the scan, and
// RegisterResource skips duplicates, so a resource met both here and in its own Awake is held
// once.
void ResourceManager::Awake() {
  if (!instance.Claim(*this)) return;
  AllResources.clear();
  std::vector<Resource*> found;
  if (GameObject* parent = ResourcesParent.get()) {
    found = parent->GetComponentsInChildren<Resource>(true);
  } else {
    found = scene()->FindObjectsOfType<Resource>(true);
  }
  for (Resource* r : found) {
    // -1 means that no border's faction has the resource yet. It is set before registering because
    // RegisterResource can run the border checks.
    r->FactionID = -1;
    r->WorkerMgr = r->GetComponent<WorkerManager>();
    RegisterResource(*r);
  }
}

// This count is what RegisterResource compares the list's size with before it runs the border
// checks.
void ResourceManager::Start() { ResourcesAmount = static_cast<int>(AllResources.size()); }

// Builds one stock per faction slot and one entry per type, both in list order, so a faction ID
// and a GetResourceID result index them directly. Calling it again discards the current stocks.
void ResourceManager::InitFactionResources() {
  GameManager* gm = gameMgr.get();
  if (!gm) {
    Log::Error("[Resource Manager]: The Game Manager hasn't been set.");
    return;
  }
  FactionResourcesInfo.clear();
  for (std::size_t f = 0; f < gm->Factions.size(); ++f) {
    FactionResourcesVars stock;
    for (const ResourcesVars& type : ResourcesInfo) {
      ResourcesVars entry;
      entry.TypeInfo = type.TypeInfo;
      // A type without an asset still gets an entry, with 0 units; skipping it would shift the
      // index of every later type.
      entry.Amount = type.TypeInfo ? type.TypeInfo->StartingAmount : 0;
      entry.ShowUI = true;
      stock.ResourcesTypes.push_back(entry);
    }
    FactionResourcesInfo.push_back(std::move(stock));
  }
  UpdateResourcesUI();
}

// The first match wins, and -1 stands for an unknown name. The index also fits ResourcesTypes,
// which InitFactionResources fills in the same order.
int ResourceManager::GetResourceID(const std::string& name) const {
  for (std::size_t i = 0; i < ResourcesInfo.size(); ++i)
    if (ResourcesInfo[i].TypeInfo && ResourcesInfo[i].TypeInfo->Name == name)
      return static_cast<int>(i);
  return -1;
}

// Gathered only adds up, while Amount also falls with spending: from zero, gathering 7 and paying
// 5 leaves Amount 2 and Gathered 7. Refunds and generator output go through AddResource and so
// don't count as gathered.
void ResourceManager::AddGatheredResource(int factionID, const std::string& name, int amount) {
  AddResource(factionID, name, amount);
  const int id = GetResourceID(name);
  if (id < 0 || factionID < 0 || factionID >= static_cast<int>(FactionResourcesInfo.size())) return;
  auto& types = FactionResourcesInfo[factionID].ResourcesTypes;
  if (id < static_cast<int>(types.size())) types[id].Gathered += amount;
}

// Unknown names and faction IDs out of range, such as -1, are ignored without a message. The
// amount may be negative, which is how costs are taken, and the sum is not clamped.
void ResourceManager::AddResource(int factionID, const std::string& name, int amount) {
  const int id = GetResourceID(name);
  if (id < 0 || factionID < 0 || factionID >= static_cast<int>(FactionResourcesInfo.size())) return;
  auto& types = FactionResourcesInfo[factionID].ResourcesTypes;
  if (id >= static_cast<int>(types.size())) return;
  types[id].Amount += amount;
  if (factionID == GameManager::PlayerFactionID) UpdateResourcesUI();
}

// -1 tells an unknown type or faction from an empty stock, which gives 0.
int ResourceManager::GetResourceAmount(int factionID, const std::string& name) const {
  const int id = GetResourceID(name);
  if (id < 0 || factionID < 0 || factionID >= static_cast<int>(FactionResourcesInfo.size()))
    return -1;
  const auto& types = FactionResourcesInfo[factionID].ResourcesTypes;
  if (id >= static_cast<int>(types.size())) return -1;
  return types[id].Amount;
}

// The ratio raises the stock needed, not the price: at 1.5 a cost of 50 passes with 75 units and
// fails with 74, yet TakeResources takes 50. An unknown type reads as -1, so even a cost of 0
// fails for it. An empty list passes.
bool ResourceManager::CheckResources(const std::vector<Resources>& required, int factionID) const {
  if (FreeForPlayer(factionID)) return true;
  const double ratio = factionID >= 0 && factionID < static_cast<int>(FactionResourcesInfo.size())
                           ? FactionResourcesInfo[factionID].resourceNeedRatio
                           : 1.0;
  // In double: ratio x cost must not round an unaffordable cost into an affordable one.
  for (const Resources& cost : required)
    if (ratio * cost.Amount > static_cast<double>(GetResourceAmount(factionID, cost.Name)))
      return false;
  return true;
}

// Does not test the stock itself; callers ask CheckResources first.
void ResourceManager::TakeResources(const std::vector<Resources>& required, int factionID) {
  if (FreeForPlayer(factionID)) return;
  for (const Resources& cost : required) AddResource(factionID, cost.Name, -cost.Amount);
}

// Mirrors TakeResources with the same plain amounts, so a refund returns exactly what was paid.
void ResourceManager::GiveBackResources(const std::vector<Resources>& required, int factionID) {
  if (FreeForPlayer(factionID)) return;
  for (const Resources& cost : required) AddResource(factionID, cost.Name, cost.Amount);
}

void ResourceManager::UpdateResourcesUI() {
  const int player = GameManager::PlayerFactionID;
  for (std::size_t i = 0; i < ResourcesInfo.size(); ++i) {
    const ResourcesVars& type = ResourcesInfo[i];
    if (!type.ShowUI) continue;
    if (Image* icon = type.UIImage.get())
      if (type.TypeInfo) icon->sprite = type.TypeInfo->Icon;
    Text* text = type.UIText.get();
    // Before the stocks exist the icons are still set, and only the amounts are left out.
    if (!text || player < 0 || player >= static_cast<int>(FactionResourcesInfo.size())) continue;
    const auto& stock = FactionResourcesInfo[player].ResourcesTypes;
    if (i < stock.size()) text->text = std::to_string(stock[i].Amount);
  }
}

// The border pass runs only when the list's size equals ResourcesAmount. With 12 counted at Start,
// one removal and one new resource bring the list from 11 back to 12, and the pass runs again.
void ResourceManager::RegisterResource(Resource& newResource) {
  const bool listed = std::any_of(AllResources.begin(), AllResources.end(),
                                  [&](const Ref<Resource>& r) { return r.get() == &newResource; });
  if (!listed) AllResources.push_back(&newResource);
  GameManager* gm = gameMgr.get();
  if (static_cast<int>(AllResources.size()) != ResourcesAmount || !gm || gm->Factions.empty())
    return;
  // Each list of centres is walked as a copy, so a border check that changes BuildingCenters can't
  // invalidate the loop.
  for (GameManager::FactionInfo& slot : gm->Factions)
    if (FactionManager* fm = slot.FactionMgr.get())
      for (const Ref<Building>& centre : std::vector<Ref<Building>>(fm->BuildingCenters))
        if (Building* b = centre.get())
          if (Border* border = b->BorderComp.get()) border->CheckAllResources();
}

void ResourceManager::UnregisterResource(const Resource& oldResource) {
  std::erase_if(AllResources, [&](const Ref<Resource>& r) { return r.get() == &oldResource; });
}

Resource* ResourceManager::CreateResourceLocal(const Resource* resourceTemplate,
                                               Vec3 spawnPosition) {
  Scene* s = Scene::Active();
  if (!resourceTemplate || !s) return nullptr;
  const GameObject& original = resourceTemplate->gameObject();
  GameObject& copy = s->Instantiate(original, spawnPosition, original.transform().rotation());
  Resource* resource = copy.GetComponent<Resource>();
  if (!resource) return nullptr;
  // Init comes before the border checks, so borders meet a resource that is already set up.
  resource->Init();
  if (GameManager* gm = GameManager::Instance.get())
    for (const Ref<Border>& ref : std::vector<Ref<Border>>(gm->AllBorders)) {
      // The first border to give the resource a faction ends the search; borders later in the list
      // are not asked.
      if (resource->FactionID != -1) break;
      if (Border* border = ref.get()) border->CheckResource(*resource);
    }
  return resource;
}

// Keeps the order of the input and drops references whose resource is gone.
std::vector<Ref<Resource>> ResourceManager::FilterResourceList(
    const std::vector<Ref<Resource>>& list, const std::string& name) {
  std::vector<Ref<Resource>> out;
  for (const Ref<Resource>& r : list)
    if (Resource* res = r.get(); res && res->GetResourceName() == name) out.push_back(r);
  return out;
}

void ResourceManager::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < ResourcesInfo.size(); ++i)
    if (!ResourcesInfo[i].TypeInfo.IsSet())
      out.push_back({fmt::format("/ResourcesInfo/{}/TypeInfo", i),
                     "expected the name of a ResourceTypeInfo asset (required)"});
}

void ResourceManager::VisitFields(FieldVisitor& v) {
  v("ResourcesParent", ResourcesParent);
  v("ResourcesInfo", ResourcesInfo);
  v("AutoCollect", AutoCollect);
  v("ResourceSelectionColor", ResourceSelectionColor);
}

void ResourceManager::VisitState(FieldVisitor& v) {
  const std::size_t n = v.BeginArray("FactionResourcesInfo", FactionResourcesInfo.size());
  // The count returned by BeginArray decides the size, so stocks being read in have room before
  // their elements are visited.
  FactionResourcesInfo.resize(n);
  for (std::size_t f = 0; f < n; ++f) {
    v.Element(f);
    // EndRecord is called only for a record that was begun, hence the skip.
    if (!v.BeginRecord({})) continue;
    auto& stock = FactionResourcesInfo[f];
    v("resourceNeedRatio", stock.resourceNeedRatio);
    const std::size_t m = v.BeginArray("ResourcesTypes", stock.ResourcesTypes.size());
    stock.ResourcesTypes.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
      v.Element(i);
      if (!v.BeginRecord({})) continue;
      v("TypeInfo", stock.ResourcesTypes[i].TypeInfo);
      v("Amount", stock.ResourcesTypes[i].Amount);
      v("Gathered", stock.ResourcesTypes[i].Gathered);
      v.EndRecord();
    }
    v.EndArray();
    v.EndRecord();
  }
  v.EndArray();
  v("AllResources", AllResources);
  // Kept together with the list, since RegisterResource compares the two.
  v("ResourcesAmount", ResourcesAmount);
  v("gameMgr", gameMgr);
}

// Costs carry the asset's name while GetResourceID compares with Name. If the two differed, even
// by case, the lookup would give -1 and the cost could never be met.
void ResourceTypeInfo::CheckContent(std::vector<ContentProblem>& out) const {
  if (Name != name)
    out.push_back({"/Name", fmt::format("expected the asset's own name \"{}\" (costs name types by "
                                        "their asset), got \"{}\"",
                                        name, Name)});
  if (StartingAmount < 0)
    out.push_back({"/StartingAmount",
                   fmt::format("expected an amount of 0 or more, got {}", StartingAmount)});
}

}  // namespace rts
