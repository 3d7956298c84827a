#pragma once
// Small fights built in code: two factions on flat ground, melee and ranged unit templates, an
// arrow template for the effect pool, and helpers to count hits.
#include <memory>
#include <string>
#include <vector>

#include "combat/attack_object.h"
#include "combat/building_attack.h"
#include "combat/converter.h"
#include "combat/effect_obj.h"
#include "combat/effect_obj_pool.h"
#include "combat/healer.h"
#include "combat/multiple_attack_manager.h"
#include "entities/entity_fixture.h"

namespace rts::testing {

class CombatFixture : public EntityFixture {
 protected:
  void SetUp() override {
    AddServices();
    GameObject& effects = scene->CreateObject("Effects");
    pool = &effects.AddComponent<EffectObjPool>();
    AddGround(80);
    StartMatchWithCapitals({{"Player", true, {-34, 0, -34}}, {"Enemy", false, {34, 0, 34}}});
    soldier = &UnitTemplate({.code = "soldier", .attack = true, .maxHealth = 100});
    UnitAttack& sword = *soldier->GetComponent<UnitAttack>();
    sword.direct = true;
    sword.reloadDuration = 1;
    sword.damage.unitDamage = 10;
    worker = &UnitTemplate({.code = "worker"});
    arrow = &ArrowTemplate("arrow");
    for (GameObject* t : {soldier, worker}) AddBody(*t);
    archer = &UnitTemplate({.code = "archer", .attack = true, .rangeType = "ranged"});
    UnitAttack& bow = *archer->GetComponent<UnitAttack>();
    bow.reloadDuration = 1;
    bow.searchRange = 14;
    bow.damage.unitDamage = 10;
    bow.lineOfSight.enable = false;
    AttackObjectLauncher::Source source;
    source.attackObject = TemplateRef(arrow);
    bow.attackObjectLauncher.sources = {source};
    AddBody(*archer);
  }

  /// The body collider projectiles touch (the templates of the entity fixture have none).
  static void AddBody(GameObject& tmpl) {
    auto& body = tmpl.AddComponent<CapsuleCollider>();
    body.SetRadius(0.45f);
    body.SetHeight(2);
    body.SetCenter(Vec3(0, 1, 0));
  }

  /// A pooled, straight-flying projectile with a trigger sphere.
  GameObject& ArrowTemplate(const std::string& code) {
    auto root = std::make_unique<GameObject>(code);
    root->AddComponent<EffectObj>().code = code;
    AttackObject& obj = root->AddComponent<AttackObject>();
    obj.speed = 20;
    auto& sphere = root->AddComponent<SphereCollider>();
    sphere.SetRadius(0.3f);
    sphere.SetTrigger(true);
    templates.push_back(std::move(root));
    return *templates.back();
  }

  /// Counts AttackPerformed events raised while it lives.
  struct HitCounter {
    static inline int hits = 0;
    static inline FactionEntity* lastTarget = nullptr;
    HitCounter() {
      hits = 0;
      lastTarget = nullptr;
      CustomEvents::AttackPerformed.Subscribe(+[](AttackEntity*, FactionEntity* t) {
        ++hits;
        lastTarget = t;
      });
    }
  };

  int Health(const Unit& u) const { return u.HealthComp->CurrHealth; }
  int Population(int faction) const {
    return GameManager::Instance->Factions[faction].currentPopulation;
  }

  EffectObjPool* pool = nullptr;
  GameObject* soldier = nullptr;
  GameObject* worker = nullptr;
  GameObject* archer = nullptr;
  GameObject* arrow = nullptr;
};

}  // namespace rts::testing
