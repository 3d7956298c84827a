#pragma once
// Small economy scenes built in code: four resource types, a worker with a collector and a
// builder, resources with worker positions, a capital that is a drop-off building with a border.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "economy/builder.h"
#include "economy/building_drop_off.h"
#include "economy/resource.h"
#include "economy/resource_collector.h"
#include "economy/resource_generator.h"
#include "economy/treasure.h"
#include "economy/worker_manager.h"
#include "entities/border.h"
#include "entities/building_placement.h"
#include "entities/entity_fixture.h"

namespace rts::testing {

class EconomyFixture : public EntityFixture {
 protected:
  /// The services, flat ground of 80 m and the types wood, stone, food after the fixture's gold.
  void AddEconomy(bool autoCollect = false) {
    AddServices();
    AddGround(80);
    resourceMgr->AutoCollect = autoCollect;
    for (const char* name : {"wood", "stone", "food"}) {
      auto t = std::make_unique<ResourceTypeInfo>();
      t->name = t->Name = name;
      t->StartingAmount = 0;
      ResourceManager::ResourcesVars v;
      v.TypeInfo = t.get();
      resourceMgr->ResourcesInfo.push_back(v);
      types.push_back(std::move(t));
    }
    gold->StartingAmount = 0;
    GameObject& placement = scene->CreateObject("Building Placement");
    placementMgr = &placement.AddComponent<BuildingPlacement>();
  }
  ResourceTypeInfo* Type(const std::string& name) {
    if (name == "gold") return gold.get();
    for (auto& t : types)
      if (t->Name == name) return t.get();
    return nullptr;
  }

  /// `n` worker positions on a ring of `r` around the object (none: n positions without one).
  static void AddWorkerPositions(GameObject& root, int n, float r, bool withTransforms = true) {
    WorkerManager& wm = root.AddComponent<WorkerManager>();
    for (int i = 0; i < n; ++i) {
      WorkerManager::WorkerPosition p;
      if (withTransforms) {
        auto spot = std::make_unique<GameObject>("Spot " + std::to_string(i + 1));
        const float a = 6.2831853f * (i + 0.5f) / n;
        spot->transform().SetLocalPosition(Vec3(r * std::sin(a), 0, r * std::cos(a)));
        p.position = spot.get();
        root.AdoptChild(std::move(spot));
      }
      wm.workerPositions.push_back(p);
    }
  }

  GameObject& ResourceTemplate(const std::string& type, int amount, float duration = 1,
                               int positions = 4, bool destroyOnEmpty = true) {
    auto root = std::make_unique<GameObject>(type + " resource");
    auto plane = std::make_unique<GameObject>("Plane");
    plane->AddComponent<MeshRenderer>().materials().push_back(Material{});
    Resource& r = root->AddComponent<Resource>();
    r.resourceType = Type(type);
    r.amount = amount;
    r.collectOneUnitDuration = duration;
    r.destroyOnEmpty = destroyOnEmpty;
    r.radius = 1.5f;
    r.plane = plane.get();
    root->AdoptChild(std::move(plane));
    AddWorkerPositions(*root, positions, 1.5f);
    templates.push_back(std::move(root));
    return *templates.back();
  }

  /// A resource placed in the map before the match starts (so the manager lists it).
  Resource& SceneResource(const GameObject& tmpl, Vec3 at) {
    return *scene->Instantiate(tmpl, at, IdentityQuat()).GetComponent<Resource>();
  }

  GameObject& WorkerTemplate(int capacity = 5) {
    GameObject& w = UnitTemplate({.code = "worker"});
    auto& collector = w.AddComponent<ResourceCollector>();
    collector.maxCapacity = capacity;
    w.AddComponent<Builder>().healthPerSecond = 10;
    return w;
  }

  /// A centre: drop-off for everything, a border of `borderSize`, worker positions.
  GameObject& CentreTemplate(const std::string& code, float borderSize = 20,
                             bool placedByDefault = true, bool dropOff = true) {
    GameObject& c = BuildingTemplate(
        {.code = code, .radius = 3, .addPopulation = 5, .maxHealth = 200,
         .placedByDefault = placedByDefault});
    AddWorkerPositions(c, 4, 4.5f);
    if (dropOff) c.AddComponent<BuildingDropOff>();
    Border& border = c.AddComponent<Border>();
    border.size = borderSize;
    border.spawnObj = false;
    return c;
  }

  /// One player slot (and optionally an NPC slot) whose capital is `capital` at `at`.
  GameManager& StartWith(const GameObject& capital, Vec3 at, bool secondSlot = false) {
    std::vector<SlotDef> slots{{"Player", true, at}};
    if (secondSlot) slots.push_back({"Enemy", false, {30, 0, 30}});
    auto tmpl = GameManagerTemplate(slots);
    GameManager& g = *tmpl->GetComponent<GameManager>();
    g.PeaceTime = 0;
    g.GeneralAudioSource = generalAudio;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      GameObject* bare = g.Factions[i].CapitalBuilding.get();
      Building& b = SceneBuilding(capital, slots[i].capitalPos, static_cast<int>(i));
      g.Factions[i].CapitalBuilding = &b.gameObject();
      if (bare) scene->DestroyImmediate(*bare);
    }
    GameManager& gm = StartMatch(*tmpl);
    Step();  // capitals placed and built, borders active
    return gm;
  }

  int Stock(const std::string& type, int faction = 0) {
    return resourceMgr->GetResourceAmount(faction, type);
  }
  /// Runs until `done` holds or `seconds` of game time have passed; true when it held.
  template <class F>
  bool RunUntil(F done, float seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 30); ++f) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  BuildingPlacement* placementMgr = nullptr;
  std::vector<std::unique_ptr<ResourceTypeInfo>> types;
};

}  // namespace rts::testing
