#include "economy/resource_manager.h"

#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace rts {
namespace {

/// God mode makes the player's costs free: always affordable, never taken or refunded.
bool FreeForPlayer(int factionID) {
  return GodMode::Enabled && factionID == GameManager::PlayerFactionID;
}

}  // namespace

void ResourceManager::Awake() {
  if (!instance.Claim(*this)) return;
}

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
      entry.Amount = type.TypeInfo ? type.TypeInfo->StartingAmount : 0;
      entry.ShowUI = true;
      stock.ResourcesTypes.push_back(entry);
    }
    FactionResourcesInfo.push_back(std::move(stock));
  }
}

int ResourceManager::GetResourceID(const std::string& name) const {
  for (std::size_t i = 0; i < ResourcesInfo.size(); ++i)
    if (ResourcesInfo[i].TypeInfo && ResourcesInfo[i].TypeInfo->Name == name)
      return static_cast<int>(i);
  return -1;
}

void ResourceManager::AddResource(int factionID, const std::string& name, int amount) {
  const int id = GetResourceID(name);
  if (id < 0 || factionID < 0 || factionID >= static_cast<int>(FactionResourcesInfo.size())) return;
  auto& types = FactionResourcesInfo[factionID].ResourcesTypes;
  if (id >= static_cast<int>(types.size())) return;
  types[id].Amount += amount;
}

int ResourceManager::GetResourceAmount(int factionID, const std::string& name) const {
  const int id = GetResourceID(name);
  if (id < 0 || factionID < 0 || factionID >= static_cast<int>(FactionResourcesInfo.size()))
    return -1;
  const auto& types = FactionResourcesInfo[factionID].ResourcesTypes;
  if (id >= static_cast<int>(types.size())) return -1;
  return types[id].Amount;
}

bool ResourceManager::CheckResources(const std::vector<Resources>& required, int factionID) const {
  if (FreeForPlayer(factionID)) return true;
  const float ratio = factionID >= 0 && factionID < static_cast<int>(FactionResourcesInfo.size())
                          ? FactionResourcesInfo[factionID].resourceNeedRatio
                          : 1.f;
  for (const Resources& cost : required)
    if (ratio * static_cast<float>(cost.Amount) >
        static_cast<float>(GetResourceAmount(factionID, cost.Name)))
      return false;
  return true;
}

void ResourceManager::TakeResources(const std::vector<Resources>& required, int factionID) {
  if (FreeForPlayer(factionID)) return;
  for (const Resources& cost : required) AddResource(factionID, cost.Name, -cost.Amount);
}

void ResourceManager::GiveBackResources(const std::vector<Resources>& required, int factionID) {
  if (FreeForPlayer(factionID)) return;
  for (const Resources& cost : required) AddResource(factionID, cost.Name, cost.Amount);
}

void ResourceManager::VisitFields(FieldVisitor& v) {
  v("ResourcesInfo", ResourcesInfo);
  v("AutoCollect", AutoCollect);
}

void ResourceManager::VisitState(FieldVisitor& v) {
  const std::size_t n = v.BeginArray("FactionResourcesInfo", FactionResourcesInfo.size());
  FactionResourcesInfo.resize(n);
  for (std::size_t f = 0; f < n; ++f) {
    v.Element(f);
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
      v.EndRecord();
    }
    v.EndArray();
    v.EndRecord();
  }
  v.EndArray();
  v("gameMgr", gameMgr);
}

}  // namespace rts
