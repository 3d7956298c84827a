// The whole-game check: each rule, broken on purpose in a match on the shipped map, is the one
// reported, with the frame and the entities.
#include "game/match_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "combat/attack_entity.h"
#include "economy/resource.h"
#include "economy/resource_manager.h"
#include "economy/worker_manager.h"
#include "entities/unit.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_manager.h"
#include "npc/npc_unit_creator.h"
#include "npc/npc_unit_regulator.h"
#include "platform/log.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class MatchCheckTest : public testing::ShippedMatchTest {
 protected:
  void SetUp() override {
    ShippedMatchTest::SetUp();
    if (HasFatalFailure()) return;
    scene = runner->scene();
    // The map starts with workers only; the rules about army units need one of the player's
    // (no NPC books to upset) and one on an NPC's army books.
    Spawn("soldier", "Player Soldier", 0, Vec3(24, 0, 27));
    Spawn("soldier", "Verdant Soldier", 2, Vec3(106, 0, 27));
    for (int i = 0; i < 60; ++i) runner->Frame();  // every entity has joined its faction
    gm = scene->FindObjectOfType<GameManager>();
    ASSERT_TRUE(gm);
  }

  void Spawn(const char* code, const char* name, int factionID, Vec3 at) {
    GameObject& copy = scene->Instantiate(*content->FindTemplate(code), at, IdentityQuat());
    copy.SetName(name);
    copy.GetComponent<Unit>()->factionID = factionID;
  }
  /// Null, and the test failed, when the match has no such unit.
  Unit* UnitNamed(const char* name) {
    GameObject* o = scene->Find(name);
    Unit* u = o ? o->GetComponent<Unit>() : nullptr;
    if (!u) ADD_FAILURE() << "no unit named " << name;
    return u;
  }
  /// A unit taken out of play as a death does (off its faction's books), its object destroyed.
  Ref<Unit> DestroyedUnit(const char* name) {
    Unit* u = UnitNamed(name);
    if (!u) return {};
    Ref<Unit> kept(u);
    u->RemoveFromFaction(true);
    scene->DestroyImmediate(u->gameObject());
    return kept;
  }
  FactionManager& Faction(int id) { return *gm->Factions[id].FactionMgr; }

  Scene* scene = nullptr;
  GameManager* gm = nullptr;
};

TEST_F(MatchCheckTest, AMatchAsPlayedHoldsEveryRule) {
  // An empty rule name means that no rule was found broken.
  EXPECT_EQ(CheckMatchRules(*scene).rule, "");
  MatchChecker checker;
  EXPECT_EQ(checker.AfterFrame(*scene, 61), "");
  EXPECT_EQ(checker.AfterFrame(*scene, 62), "");
}

TEST_F(MatchCheckTest, EachBrokenRuleIsNamedWithTheEntities) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    const char* rule;
    const char* details;
  };
  const Case cases[] = {
      {"an enemy in the player's list",
       [&] { Faction(0).Units.push_back(UnitNamed("Crimson Worker 1")); },
       "faction lists", "Player's Units[5] is Crimson Worker 1"},
      {"a destroyed unit in a list",
       [&] { Faction(2).Army.push_back(DestroyedUnit("Verdant Soldier")); },
       "faction lists", "Verdant's Army[0] is a destroyed entity"},
      {"a population slot not paid for", [&] { gm->Factions[1].UpdateCurrentPopulation(1); },
       "population",
       "Crimson has 5 population in use, but its units take 4 and its queues reserve 0"},
      {"a negative stock",
       [&] { gm->ResourceMgr->FactionResourcesInfo[3].ResourcesTypes[2].Amount = -4; },
       "stocks", "Violet has -4 gold"},
      {"a soldier on a worker position",
       [&] {
         WorkerManager& wm = *scene->Find("Resources/Player Tree 1")->GetComponent<WorkerManager>();
         wm.workerPositions[0].CurrUnit = UnitNamed("Player Soldier");
         ++wm.currWorkers;
       },
       "worker positions", "Player Soldier"},
      {"a taken count off by one",
       [&] { ++scene->Find("Resources/Player Tree 2")->GetComponent<WorkerManager>()->currWorkers; },
       "worker positions", "counts 1 workers but 0 positions are held"},
      {"an NPC regulator counting one more than there is",
       [&] {
         auto* npc = gm->Factions[2].GetNPCMgrIns()->GetComponent<NPCManager>();
         NPCUnitRegulator& r = *npc->unitCreator_NPC->activeUnitRegulators.front().instance;
         ++r.amount;
       },
       "npc books", "Verdant: unit regulator"},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh match for each
    c.breakIt();
    const CheckFailure f = CheckMatchRules(*scene);
    EXPECT_EQ(f.rule, c.rule) << c.what << ": " << f.details;
    EXPECT_THAT(f.details, HasSubstr(c.details)) << c.what;
    // Through the checker, as --check runs it: at its once-a-second frame, with the frame.
    MatchChecker checker;
    EXPECT_EQ(checker.AfterFrame(*scene, 60), "") << "not a checking frame";
    EXPECT_THAT(checker.AfterFrame(*scene, 61), StartsWith(std::string(c.rule) + " broken at frame 61: "))
        << c.what;
  }
}

TEST_F(MatchCheckTest, ADestroyedTargetHasOneFrameToBeLetGo) {
  Unit* soldier = UnitNamed("Player Soldier");
  ASSERT_TRUE(soldier);
  AttackEntity* attack = soldier->GetComponent<AttackEntity>();
  ASSERT_TRUE(attack);
  attack->Target = DestroyedUnit("Player Worker 3");  // the player has no NPC books to upset

  // Found at the second's check, still held on the next frame: broken.
  MatchChecker keeps;
  EXPECT_EQ(keeps.AfterFrame(*scene, 91), "");
  EXPECT_THAT(keeps.AfterFrame(*scene, 92),
              StartsWith("held targets broken at frame 92: Player Soldier"));
  // Let go by then: holds.
  MatchChecker letsGo;
  EXPECT_EQ(letsGo.AfterFrame(*scene, 91), "");
  attack->Target = nullptr;
  EXPECT_EQ(letsGo.AfterFrame(*scene, 92), "");
}

TEST_F(MatchCheckTest, RunnerWithCheckStopsAtTheFirstBrokenRule) {
  MatchOptions o;
  o.check = true;
  o.seconds = 30;
  ASSERT_TRUE(runner->Start(o));
  for (int i = 0; i < 40; ++i) runner->Frame();
  // Start has begun a new match, so its manager is looked up again instead of using the fixture's
  // gm.
  GameManager* g = runner->scene()->FindObjectOfType<GameManager>();
  g->ResourceMgr->FactionResourcesInfo[0].ResourcesTypes[1].Amount = -1;
  // Broken after frame 40, the rule is caught at the next check, frame 61, well before the 900
  // frames that 30 s would take.
  runner->RunToEnd();
  EXPECT_EQ(runner->frames(), 61);
  EXPECT_EQ(runner->checkFailure(), "stocks broken at frame 61: Player has -1 stone");
  EXPECT_EQ(runner->Report().checkFailure, runner->checkFailure());
}

}  // namespace
}  // namespace rts
