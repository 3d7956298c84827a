#pragma once
// Small match scenes built in code: capitals placed in the scene, a game manager made from a
// template (so its designer fields are in place before its Awake runs the set-up).
#include <memory>
#include <string>
#include <vector>

#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "npc/npc_manager.h"
#include "support/scene_fixture.h"

namespace rts::testing {

struct SlotDef {
  std::string name;
  bool player = false;
  Vec3 capitalPos{0, 0, 0};
  const FactionTypeInfo* type = nullptr;
  const GameObject* npcTemplate = nullptr;
  int population = 10;
};

class MatchFixture : public SceneFixture {
 protected:
  /// A bus object in the scene, created before the game manager as in a map scene.
  CustomEvents& AddBus(bool debug = false) {
    GameObject& o = scene->CreateObject("Events");
    auto& bus = o.AddComponent<CustomEvents>();
    bus.DebugEnabled = debug;
    return bus;
  }

  /// The game manager's template with one slot per definition; capitals are created in the scene.
  std::unique_ptr<GameObject> GameManagerTemplate(const std::vector<SlotDef>& slots) {
    auto tmpl = std::make_unique<GameObject>("GameManager");
    auto& gm = tmpl->AddComponent<GameManager>();
    gm.randomPlayerFaction = false;
    for (const SlotDef& s : slots) {
      GameObject& capital = scene->CreateObject(s.name + " Capital");
      capital.transform().SetPosition(s.capitalPos);
      GameManager::FactionInfo slot;
      slot.Name = s.name;
      slot.playerControlled = s.player;
      slot.maxPopulation = s.population;
      slot.CapitalBuilding = &capital;
      slot.TypeInfo = const_cast<FactionTypeInfo*>(s.type);
      slot.npcMgr = const_cast<GameObject*>(s.npcTemplate);
      gm.Factions.push_back(slot);
    }
    return tmpl;
  }

  /// Instantiating the template runs the set-up.
  GameManager& StartMatch(const GameObject& tmpl) {
    return *scene->Instantiate(tmpl).GetComponent<GameManager>();
  }
  GameManager& StartMatch(const std::vector<SlotDef>& slots) {
    auto tmpl = GameManagerTemplate(slots);
    return StartMatch(*tmpl);
  }

  /// A template of a named NPC controller object: a manager without components.
  std::unique_ptr<GameObject> NPCTemplate(const std::string& name) {
    auto t = std::make_unique<GameObject>(name);
    t->AddComponent<NPCManager>().Name = name;
    return t;
  }
};

}  // namespace rts::testing
