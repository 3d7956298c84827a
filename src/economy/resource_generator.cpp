// Resource generator.
//
// Production belongs to the building: a free building (no faction) produces like any other, and
// a full store it cannot hand to anyone simply waits, production paused, until the building gets
// a faction (by conversion or a script) or a player collects it.
#include "economy/resource_generator.h"

#include <fmt/format.h>

#include "common/audio_manager.h"
#include "economy/resource_manager.h"
#include "entities/building.h"
#include "match/game_manager.h"
#include "platform/time.h"

namespace rts {
namespace {

const std::string kNoName;

}  // namespace

const std::string& ResourceGenerator::Generator::GetResourceName() const {
  return resourceType ? resourceType->Name : kNoName;
}

void ResourceGenerator::Generator::OnProductionUpdate(Building& b) {
  if (!isActive || IsMaxAmountReached()) return;
  if (timer > 0) {
    timer -= Time::deltaTime;
    return;
  }
  const int faction = b.IsFree() ? -1 : b.FactionID();
  if (autoCollect && faction >= 0) {
    if (ResourceManager* mgr = ResourceManager::instance.get())
      mgr->AddResource(faction, GetResourceName(), 1);
  } else {
    // A free building has no stock to credit: it stores what it makes.
    ++currAmount;
    // A store that fills while the player has the building selected is to wait for the collect
    // button; building selection comes with the selection subsystem, so until then every full
    // store of a faction is collected at once.
    if (IsMaxAmountReached() && faction >= 0) OnResourceCollected(faction);
  }
  ReloadTimer();
}

void ResourceGenerator::Generator::OnResourceCollected(int factionID) {
  if (ResourceManager* mgr = ResourceManager::instance.get())
    mgr->AddResource(factionID, GetResourceName(), currAmount);
  currAmount = 0;
}

void ResourceGenerator::Awake() { building = GetComponent<Building>(); }

void ResourceGenerator::Start() {
  for (Generator& g : generators) g.Init();
}

void ResourceGenerator::Update() {
  Building* b = building.get();
  if (!b || !b->IsBuilt) return;
  for (Generator& g : generators) g.OnProductionUpdate(*b);
}

ResourceGenerator::Generator* ResourceGenerator::GetGenerator(int id) {
  if (id < 0 || id >= static_cast<int>(generators.size())) return nullptr;
  return &generators[id];
}

void ResourceGenerator::CollectResources(int generatorID) {
  Generator* g = GetGenerator(generatorID);
  Building* b = building.get();
  if (!g || !b || b->IsFree()) return;
  g->OnResourceCollected(b->FactionID());
  if (b->FactionID() == GameManager::PlayerFactionID)
    if (GameManager* gm = GameManager::Instance.get())
      AudioManager::PlayAudio(gm->GeneralAudioSource.get(), collectionAudio.get(), false);
}

void ResourceGenerator::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < generators.size(); ++i) {
    const Generator& g = generators[i];
    const std::string at = fmt::format("/generators/{}", i);
    if (!g.resourceType.IsSet() && g.resourceType.name().empty())
      out.push_back({at + "/resourceType", "expected the name of a ResourceTypeInfo asset (required)"});
  }
}

void ResourceGenerator::VisitFields(FieldVisitor& v) {
  v("generators", generators);
  v("taskPanelCategory", taskPanelCategory);
  v("collectionAudio", collectionAudio);
}

void ResourceGenerator::VisitState(FieldVisitor& v) {
  v("building", building);
  const std::size_t n = v.BeginArray("generators", generators.size());
  for (std::size_t i = 0; i < n && i < generators.size(); ++i) {
    v.Element(i);
    if (v.BeginRecord({})) {
      v("timer", generators[i].timer);
      v("currAmount", generators[i].currAmount);
      v.EndRecord();
    }
  }
  v.EndArray();
}

}  // namespace rts
