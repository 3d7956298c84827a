// The NPC factions' war on the shipped map: choosing a target, launching and calling off attacks,
// defending, training soldiers and researching upgrades. Each test steers one faction (Crimson)
// by its components' fields and the entities placed around it.
#include <gtest/gtest.h>

#include <map>

#include <glm/geometric.hpp>

#include "combat/unit_attack.h"
#include "economy/resource_manager.h"
#include "entities/border.h"
#include "entities/building_health.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "entities/unit_health.h"
#include "entities/unit_movement.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "game/npc_check.h"
#include "match/custom_events.h"
#include "match/faction_manager.h"
#include "match/game_manager.h"
#include "npc/npc_army_creator.h"
#include "npc/npc_building_constructor.h"
#include "npc/npc_building_placer.h"
#include "npc/npc_attack_manager.h"
#include "npc/npc_defense_manager.h"
#include "npc/npc_manager.h"
#include "npc/npc_unit_creator.h"
#include "npc/npc_upgrade_launch.h"
#include "npc/npc_upgrade_manager.h"
#include "orders/movement_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "tasks/task_launcher.h"
#include "tasks/upgrade_manager.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

constexpr int kPlayer = 0, kCrimson = 1, kVerdant = 2, kViolet = 3;

class NPCWarTest : public testing::ShippedMatchTest {
 protected:
  void SetUp() override {
    ShippedMatchTest::SetUp();
    if (HasFatalFailure()) return;
    Run(0.1);
  }

  void Run(double seconds) {
    for (long n = std::max(1L, static_cast<long>(seconds * 30)); n > 0; --n) runner->Frame();
  }
  GameManager& GM() { return *GameManager::Instance.get(); }
  FactionManager& FM(int id) { return *GM().Factions[id].FactionMgr.get(); }
  NPCManager& NPC(int id) { return *GM().Factions[id].GetNPCMgrIns()->GetComponent<NPCManager>(); }
  /// The upgrade behind the manager's first known upgrade task, or null when it knows none.
  static const BuildingUpgrade* FirstUpgrade(const NPCBuildingUpgradeManager& upgrades) {
    if (upgrades.upgradeTasks.empty()) return nullptr;
    const auto& entry = upgrades.upgradeTasks.front();
    const TaskLauncher::TasksVars& task = entry.taskLauncher->TasksList[entry.taskID];
    return task.buildingUpgrade->GetComponent<BuildingUpgrade>();
  }
  NPCAttackManager& Attack() { return *NPC(kCrimson).attackManager_NPC; }
  NPCDefenseManager& Defense() { return *NPC(kCrimson).defenseManager_NPC; }
  Building& Capital(int id) { return *GM().Factions[id].CapitalBuilding->GetComponent<Building>(); }
  Vec3 Home(int id) { return Capital(id).transform().position(); }

  /// A unit of `code` for faction `id`, placed as if it stood in the map from the start.
  Unit& Spawn(const std::string& code, int id, Vec3 at) {
    GameObject& copy = runner->scene()->Instantiate(*content->FindTemplate(code), at, IdentityQuat());
    Unit& u = *copy.GetComponent<Unit>();
    u.factionID = id;
    return u;
  }
  std::vector<Unit*> Soldiers(int id, int n, Vec3 at) {
    std::vector<Unit*> out;
    for (int i = 0; i < n; ++i) out.push_back(&Spawn("soldier", id, at + Vec3(i % 5, 0, i / 5)));
    Run(0.1);
    return out;
  }
  /// Peace over, and every draw of the attack manager's timers and thresholds fixed.
  void War(int launchPower, int surrenderPower) {
    GM().PeaceTime = 0;
    NPCAttackManager& a = Attack();
    a.setTargetFactionDelay = {0, 0};
    a.launchAttackReloadRange = {0, 0};
    a.attackOrderReloadRange = {0, 0};
    a.launchAttackPowerRange = {launchPower, launchPower};
    a.launchAttackPowerPerRival = 0;  // Crimson has three rivals: the threshold is `launchPower`
    a.surrenderAttackPowerRange = {surrenderPower, surrenderPower};
    a.setTargetFactionTimer = a.launchAttackTimer = a.attackOrderTimer = 0;
  }
  void Hit(FactionEntity& target, FactionEntity& by, int amount = 1) {
    target.EntityHealthComp->AddHealth(-amount, &by);
  }
  std::string Books() { return CheckNPCBooks(*runner->scene()); }

};

// Crimson's capital is 100 away from Verdant's and Violet's and 141 from the player's.
TEST_F(NPCWarTest, TheTargetIsTheWeakestStandingEnemyThenTheNearestThenADraw) {
  NPCAttackManager& a = Attack();
  ASSERT_FLOAT_EQ(glm::distance(Home(kCrimson), Home(kVerdant)),
                  glm::distance(Home(kCrimson), Home(kViolet)));
  ASSERT_GT(glm::distance(Home(kCrimson), Home(kPlayer)),
            glm::distance(Home(kCrimson), Home(kViolet)));
  struct Case {
    int player, verdant, violet;
    bool violetLost;
    int expected;
  };
  for (const Case& c : {Case{120, 80, 200, false, kVerdant}, Case{50, 80, 50, false, kViolet},
                        Case{90, 100, 10, true, kPlayer}, Case{80, 90, 90, false, kPlayer}}) {
    FM(kPlayer).currentAttackPower = c.player;
    FM(kVerdant).currentAttackPower = c.verdant;
    FM(kViolet).currentAttackPower = c.violet;
    FM(kCrimson).currentAttackPower = 0;  // its own weakness is no reason to pick itself
    GM().Factions[kViolet].Lost = c.violetLost;
    a.targetFaction = nullptr;
    a.SetTargetFaction();
    EXPECT_EQ(a.targetFaction.get(), &FM(c.expected)) << c.player << " " << c.verdant;
  }
  GM().Factions[kViolet].Lost = false;

  // As weak and as near: the seeded draw picks, so neither the lower slot nor the higher one is
  // everyone's first target; the farther player is never picked.
  for (FactionManager* fm : {&FM(kPlayer), &FM(kVerdant), &FM(kViolet)})
    fm->currentAttackPower = 80;
  std::map<const FactionManager*, int> picked;
  for (int i = 0; i < 40; ++i) {
    a.targetFaction = nullptr;
    a.SetTargetFaction();
    ++picked[a.targetFaction.get()];
  }
  EXPECT_EQ(picked.count(&FM(kPlayer)), 0u);
  EXPECT_GT(picked[&FM(kVerdant)], 0);
  EXPECT_GT(picked[&FM(kViolet)], 0);
}

TEST_F(NPCWarTest, EveryUnitOfALargeAttackOnACapitalTakesItAsItsTarget) {
  FactionManager& fm = FM(kCrimson);
  Soldiers(kCrimson, 24, Home(kVerdant) + Vec3(-30, 0, 12));
  std::vector<Ref<Unit>> sent;
  for (const Ref<Unit>& u : fm.Army)
    if (u && !u->AttackComp->Target) sent.push_back(u);
  ASSERT_GE(sent.size(), 24u);
  GameObject& target = Capital(kVerdant).gameObject();
  MovementManager::Instance->LaunchAttack(sent, target, MovementManager::AttackModes::None);
  for (const Ref<Unit>& u : sent) {
    EXPECT_EQ(u->AttackComp->Target.get(), &Capital(kVerdant));
    EXPECT_TRUE(u->MovementComp->IsMoving());
  }
}

TEST_F(NPCWarTest, NothingAdvancesInPeaceTimeAndNoTargetIsChosen) {
  ASSERT_GT(GM().PeaceTime, 10);
  NPCAttackManager& a = Attack();
  const float target = a.setTargetFactionTimer, launch = a.launchAttackTimer;
  Run(5);
  EXPECT_EQ(a.setTargetFactionTimer, target);
  EXPECT_EQ(a.launchAttackTimer, launch);
  EXPECT_FALSE(a.targetFaction);
}

TEST_F(NPCWarTest, TheLaunchNeedsMorePowerThanTheThresholdAndSendsAllButTheShareKeptHome) {
  FactionManager& fm = FM(kCrimson);
  Soldiers(kCrimson, 10 - static_cast<int>(fm.Army.size()), Home(kCrimson) + Vec3(-8, 0, -8));
  ASSERT_EQ(fm.Army.size(), 10u);
  Defense().defenseRatioRange = {0.15f, 0.15f};
  // Exactly the threshold: no launch.
  War(fm.currentAttackPower, 0);
  Run(0.2);
  ASSERT_TRUE(Attack().targetFaction);
  EXPECT_FALSE(Attack().IsAttacking());
  // One less: launch, with 8 of the 10 (8.5 truncated), the first of the army list.
  Attack().launchAttackPowerRange = {fm.currentAttackPower - 1, fm.currentAttackPower - 1};
  Run(0.1);
  ASSERT_TRUE(Attack().IsAttacking());
  ASSERT_EQ(Attack().currentAttackUnits.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Attack().currentAttackUnits[i].get(), fm.Army[i].get());
  EXPECT_FALSE(Attack().IsUnitDeployed(fm.Army[9].get()));
  // The target is a capital of the target faction; the order puts the units on it.
  ASSERT_TRUE(Attack().currentTargetBuilding);
  EXPECT_EQ(Attack().currentTargetBuilding->GetCode(), "capital");
  Run(0.1);
  const UnitAttack* attack = fm.Army[0]->AttackComp.get();
  ASSERT_TRUE(attack);
  EXPECT_EQ(attack->Target.get(), Attack().currentTargetBuilding.get());
  EXPECT_EQ(Books(), "");
}

// Crimson starts with three rivals in play; each one lost lowers what it waits for, and with a
// single rival left the launch is the plain threshold whatever the addition.
TEST_F(NPCWarTest, EachRivalInPlayBeyondTheFirstRaisesTheLaunchThreshold) {
  FactionManager& fm = FM(kCrimson);
  Soldiers(kCrimson, 12, Home(kCrimson) + Vec3(-8, 0, -8));
  const int power = fm.currentAttackPower;
  ASSERT_GT(power, 100);
  Defense().defenseRatioRange = {0, 0};
  NPCAttackManager& a = Attack();
  struct Case {
    int base, perRival, lose;  ///< `lose`: the slot defeated before the case, or -1
    bool launches;
  };
  for (const Case& c : {Case{power - 100, 60, -1, false},  // 3 rivals: power + 20
                        Case{power - 100, 49, -1, true},   // power - 2
                        Case{power - 100, 60, kViolet, true},  // 2 rivals: power - 40
                        Case{power - 40, 60, -1, false},       // power + 20
                        Case{power - 1, 100000, kVerdant, true}}) {  // 1 rival: power - 1
    if (c.lose >= 0) GM().OnFactionDefeated(c.lose);
    a.CancelAttack();
    War(c.base, -1);
    a.launchAttackPowerPerRival = c.perRival;
    Run(0.3);
    ASSERT_TRUE(a.targetFaction) << c.base << " " << c.perRival;
    EXPECT_EQ(a.IsAttacking(), c.launches) << c.base << " " << c.perRival;
  }
}

TEST_F(NPCWarTest, TheRivalsAdditionIsWaivedOnceTheWaitSinceTheLastLaunchIsOver) {
  FactionManager& fm = FM(kCrimson);
  Soldiers(kCrimson, 4, Home(kCrimson) + Vec3(-8, 0, -8));
  Defense().defenseRatioRange = {0, 0};
  NPCAttackManager& a = Attack();
  War(fm.currentAttackPower - 1, -1);
  a.launchAttackPowerPerRival = 100000;
  a.rivalPowerWaitTime = 3;
  Run(2.5);
  ASSERT_TRUE(a.targetFaction);
  EXPECT_FALSE(a.IsAttacking());
  Run(1);
  ASSERT_TRUE(a.IsAttacking());
  // Called off: the wait starts again from the launch.
  a.CancelAttack();
  Run(2.5);
  EXPECT_FALSE(a.IsAttacking());
  Run(1);
  EXPECT_TRUE(a.IsAttacking());
}

// Preparing can last minutes: the launch goes against the rival that is weakest then, not the one
// that was when preparing began; a random pick is kept.
TEST_F(NPCWarTest, TheWeakestRivalIsPickedAgainAtTheLaunch) {
  Soldiers(kCrimson, 4, Home(kCrimson) + Vec3(-8, 0, -8));
  NPCAttackManager& a = Attack();
  for (const bool weakest : {true, false}) {
    a.CancelAttack();
    a.pickWeakestFaction = weakest;
    War(0, -1);
    a.targetFaction = &FM(kVerdant);
    FM(kVerdant).currentAttackPower = 500;
    FM(kViolet).currentAttackPower = 10;
    FM(kPlayer).currentAttackPower = 500;
    Run(0.1);
    ASSERT_TRUE(a.IsAttacking());
    EXPECT_EQ(a.targetFaction.get(), weakest ? &FM(kViolet) : &FM(kVerdant));
  }
}

TEST_F(NPCWarTest, PowerAtTheSurrenderThresholdCallsTheAttackOffAndSendsTheUnitsHome) {
  std::vector<Unit*> army = Soldiers(kCrimson, 4, Home(kCrimson) + Vec3(-8, 0, -8));
  Defense().defenseRatioRange = {0, 0};
  War(0, -1);
  Run(0.2);
  ASSERT_TRUE(Attack().IsAttacking());
  // At the threshold: the next order tick is the retreat.
  Attack().surrenderAttackPowerRange = {FM(kCrimson).currentAttackPower, FM(kCrimson).currentAttackPower};
  Attack().launchAttackPowerRange = {100000, 100000};  // and no new launch
  Attack().setTargetFactionTimer = 100;
  Run(0.1);
  EXPECT_FALSE(Attack().IsAttacking());
  EXPECT_FALSE(Attack().targetFaction);
  EXPECT_TRUE(Attack().currentAttackUnits.empty());
  // Units made by no building go to the capital.
  Run(0.2);
  for (Unit* u : army) {
    EXPECT_EQ(u->Creator.get(), &Capital(kCrimson));
    EXPECT_EQ(u->MovementComp->lookAtTransform.get(), &Capital(kCrimson).gameObject());
  }
}

TEST_F(NPCWarTest, TheTargetsEliminationEndsTheAttackAndAttackersThatDieLeaveIt) {
  std::vector<Unit*> army = Soldiers(kCrimson, 3, Home(kCrimson) + Vec3(-8, 0, -8));
  Defense().defenseRatioRange = {0, 0};
  War(0, -1);
  Run(0.2);
  ASSERT_TRUE(Attack().IsAttacking());
  const std::size_t sent = Attack().currentAttackUnits.size();
  ASSERT_TRUE(Attack().IsUnitDeployed(army[0]));
  army[0]->HealthComp->AddHealth(-100000, nullptr);
  Run(0.1);
  EXPECT_EQ(Attack().currentAttackUnits.size(), sent - 1);
  const int target = Attack().targetFaction->FactionID;
  ASSERT_NE(target, kCrimson);
  Attack().launchAttackPowerRange = {100000, 100000};
  GM().OnFactionDefeated(target);
  EXPECT_FALSE(Attack().IsAttacking());
  EXPECT_FALSE(Attack().targetFaction);
  EXPECT_TRUE(Attack().currentAttackUnits.empty());
}

// What is still out decides an attack's end, not the army at home: the attack ends once every
// unit sent has fallen, or once a straggler still out is no stronger than the surrender
// threshold, while the army at home is well above it.
TEST_F(NPCWarTest, AnAttackEndsWhenWhatIsLeftOfItIsNoStrongerThanTheSurrenderThreshold) {
  Defense().defenseRatioRange = {0.5f, 0.5f};
  std::vector<Ref<Unit>> sent;
  auto launch = [&] {
    Soldiers(kCrimson, 6, Home(kCrimson) + Vec3(-8, 0, -8));
    War(0, -1);
    Run(0.2);
    ASSERT_TRUE(Attack().IsAttacking());
    Attack().launchAttackPowerRange = {100000, 100000};
    Attack().setTargetFactionTimer = 100;
    sent = Attack().currentAttackUnits;
    ASSERT_GE(sent.size(), 2u);
  };

  launch();
  if (HasFatalFailure()) return;
  for (const Ref<Unit>& u : sent) u->HealthComp->AddHealth(-100000, nullptr);
  Run(0.1);
  ASSERT_GT(FM(kCrimson).currentAttackPower, 0);
  EXPECT_FALSE(Attack().IsAttacking()) << "every unit sent has fallen";
  EXPECT_FALSE(Attack().targetFaction);

  launch();
  if (HasFatalFailure()) return;
  for (std::size_t i = 1; i < sent.size(); ++i) sent[i]->HealthComp->AddHealth(-100000, nullptr);
  Run(0.1);
  const int left = sent.front()->AttackComp->attackPower;
  ASSERT_GT(FM(kCrimson).currentAttackPower, 2 * left) << "the army at home is stronger";
  for (const auto& [threshold, attacking] : {std::pair{left - 1, true}, std::pair{left, false}}) {
    Attack().surrenderAttackPowerRange = {threshold, threshold};
    Attack().attackOrderTimer = 0;
    Run(0.1);
    EXPECT_EQ(Attack().IsAttacking(), attacking) << threshold;
  }
}

TEST_F(NPCWarTest, WithoutItsCapitalTheAttackIsMeasuredFromACentreOrElseFromTheArmy) {
  Soldiers(kCrimson, 2, Home(kCrimson) + Vec3(-8, 0, -8));
  Defense().defenseRatioRange = {0, 0};
  Ref<GameObject> capital = GM().Factions[kCrimson].CapitalBuilding;
  // The capital gone (as under eliminateAll): the first surviving centre stands in.
  GM().Factions[kCrimson].CapitalBuilding = nullptr;
  Building* centre = FM(kCrimson).BuildingCenters.front().get();
  ASSERT_TRUE(centre);
  War(0, -1);
  Run(0.2);
  ASSERT_TRUE(Attack().IsAttacking());
  EXPECT_EQ(Attack().lastAttackPos, centre->transform().position());
  // No centre either: the middle of the units sent.
  Attack().CancelAttack();
  const auto centres = FM(kCrimson).BuildingCenters;
  FM(kCrimson).BuildingCenters.clear();
  Run(0.2);
  ASSERT_TRUE(Attack().IsAttacking());
  Vec3 middle(0, 0, 0);
  for (auto& u : Attack().currentAttackUnits)
    middle += u->transform().position() / static_cast<float>(Attack().currentAttackUnits.size());
  EXPECT_NEAR(glm::distance(Attack().lastAttackPos, middle), 0, 0.5f);
  FM(kCrimson).BuildingCenters = centres;
  GM().Factions[kCrimson].CapitalBuilding = capital;
}

TEST_F(NPCWarTest, SentHomeWithoutCreatorOrCapitalAUnitGoesToTheNearestCentreOrStops) {
  Unit& u = Spawn("soldier", kCrimson, Home(kCrimson) + Vec3(-8, 0, -8));
  Run(0.1);
  GM().Factions[kCrimson].CapitalBuilding = nullptr;
  const auto centres = FM(kCrimson).BuildingCenters;
  Defense().SendBackUnits({&u});
  Run(0.1);
  Building* nearest = nullptr;
  for (auto& c : centres)
    if (!nearest || glm::distance(c->transform().position(), u.transform().position()) <
                        glm::distance(nearest->transform().position(), u.transform().position()))
      nearest = c.get();
  EXPECT_EQ(u.Creator.get(), nearest);
  EXPECT_EQ(u.MovementComp->lookAtTransform.get(), &nearest->gameObject());
  // Nowhere to go: the unit stops, its creator untouched.
  u.Creator = nullptr;
  FM(kCrimson).BuildingCenters.clear();
  Defense().SendBackUnits({&u});
  Run(0.1);
  EXPECT_FALSE(u.Creator);
  EXPECT_FALSE(u.MovementComp->IsMoving());
  FM(kCrimson).BuildingCenters = centres;
}

TEST_F(NPCWarTest, AHitOnADeployedUnitBringsHelpButNoDefenceAHitAtHomeCallsTheAttackOff) {
  std::vector<Unit*> army = Soldiers(kCrimson, 3, Home(kCrimson) + Vec3(-8, 0, -8));
  Unit& enemy = Spawn("soldier", kVerdant, Home(kCrimson) + Vec3(-8, 0, -5));
  Run(0.1);
  Defense().defenseRatioRange = {0, 0};
  Defense().unitSupportRange = {50, 50};
  Defense().cancelAttackOnDefense = true;
  War(0, -1);
  Run(0.2);
  ASSERT_TRUE(Attack().IsAttacking());
  Hit(*army[0], enemy);
  EXPECT_FALSE(Defense().IsDefending());
  for (Unit* u : army) EXPECT_EQ(u->AttackComp->Target.get(), &enemy);
  // A hit on a building: defence, and the attack comes home.
  Hit(Capital(kCrimson), enemy);
  EXPECT_TRUE(Defense().IsDefending());
  EXPECT_FALSE(Attack().IsAttacking());
  EXPECT_TRUE(Attack().currentAttackUnits.empty());
  // No launch while the faction defends.
  Run(0.5);
  EXPECT_FALSE(Attack().IsAttacking());
  // Without cancelAttackOnDefense an attack under way goes on.
  Defense().StopDefense();
  Defense().cancelAttackOnDefense = false;
  Run(0.2);
  ASSERT_TRUE(Attack().IsAttacking());
  Hit(Capital(kCrimson), enemy);
  EXPECT_TRUE(Defense().IsDefending());
  EXPECT_TRUE(Attack().IsAttacking());
}

TEST_F(NPCWarTest, HitsEveryTwoSecondsKeepTheDefenceItEndsWhenTheyStopLongEnough) {
  Unit& enemy = Spawn("soldier", kVerdant, Home(kCrimson) + Vec3(-30, 0, -30));
  Run(0.1);
  Defense().cancelDefenseReloadRange = {3, 7};
  for (int i = 0; i < 6; ++i) {
    Hit(Capital(kCrimson), enemy);
    Run(2);
    ASSERT_TRUE(Defense().IsDefending()) << i;
  }
  Run(5.1);
  EXPECT_FALSE(Defense().IsDefending());
  EXPECT_FALSE(Defense().lastDefenseCenter);
}

TEST_F(NPCWarTest, TheDefendedCentreMovesToTheCapitalStaysThereAndHomeSoldiersSearchAroundIt) {
  // A second centre of Crimson's, far from the capital.
  Run(240);
  FactionManager& fm = FM(kCrimson);
  Building* remote = nullptr;
  for (auto& c : fm.BuildingCenters)
    if (c.get() != &Capital(kCrimson)) remote = c.get();
  ASSERT_TRUE(remote) << "Crimson has built no second centre";
  Unit& enemy = Spawn("soldier", kVerdant, remote->transform().position() + Vec3(30, 0, 0));
  std::vector<Unit*> home = Soldiers(kCrimson, 2, Home(kCrimson) + Vec3(-8, 0, -8));
  Defense().cancelDefenseReloadRange = {100, 100};
  Attack().canAttack = false;
  Hit(*remote, enemy);
  EXPECT_EQ(Defense().lastDefenseCenter.get(), remote);
  for (Unit* u : home) EXPECT_EQ(u->AttackComp->SearchRangeCenter.get(), remote->BorderComp.get());
  Hit(Capital(kCrimson), enemy);
  EXPECT_EQ(Defense().lastDefenseCenter.get(), &Capital(kCrimson));
  Hit(*remote, enemy);
  EXPECT_EQ(Defense().lastDefenseCenter.get(), &Capital(kCrimson));
  // A soldier made during the defence keeps its own search centre until the next hit.
  Unit& late = *Soldiers(kCrimson, 1, Home(kCrimson) + Vec3(-6, 0, -6)).front();
  EXPECT_FALSE(late.AttackComp->SearchRangeCenter);
  Hit(Capital(kCrimson), enemy);
  EXPECT_EQ(late.AttackComp->SearchRangeCenter.get(), Capital(kCrimson).BorderComp.get());
  Defense().StopDefense();
  for (Unit* u : home) EXPECT_FALSE(u->AttackComp->SearchRangeCenter);
}

TEST_F(NPCWarTest, WhenTheDefendedCentresBorderGoesTheNearestOtherCentreIsDefended) {
  Run(240);
  FactionManager& fm = FM(kCrimson);
  Building* remote = nullptr;
  for (auto& c : fm.BuildingCenters)
    if (c.get() != &Capital(kCrimson)) remote = c.get();
  ASSERT_TRUE(remote) << "Crimson has built no second centre";
  Unit& enemy = Spawn("soldier", kVerdant, remote->transform().position() + Vec3(30, 0, 0));
  Unit& soldier = *Soldiers(kCrimson, 1, Home(kCrimson) + Vec3(-8, 0, -8)).front();
  Defense().cancelDefenseReloadRange = {100, 100};
  Hit(*remote, enemy);
  ASSERT_EQ(Defense().lastDefenseCenter.get(), remote);
  remote->HealthComp->AddHealth(-100000, &enemy);
  Run(0.1);
  EXPECT_EQ(Defense().lastDefenseCenter.get(), &Capital(kCrimson));
  EXPECT_EQ(soldier.AttackComp->SearchRangeCenter.get(), Capital(kCrimson).BorderComp.get());
}

TEST_F(NPCWarTest, TheArmyCreatorRaisesEverySoldierKindsMinimumToItsMaximumOneAFrame) {
  NPCArmyCreator& army = *NPC(kCrimson).armyCreator_NPC;
  ASSERT_GE(army.armyUnitRegulatorIns.size(), 2u);
  for (auto& r : army.armyUnitRegulatorIns) {
    r->minAmount = 1;
    r->maxAmount = 12;
  }
  army.isActive = true;
  for (int i = 0; i < 11; ++i) runner->Frame();
  for (auto& r : army.armyUnitRegulatorIns) EXPECT_EQ(r->GetMinAmount(), 12) << r->code;
  runner->Frame();
  EXPECT_FALSE(army.isActive);
  // A soldier upgrade swaps the kind and raises the new kind's minimum too.
  const UnitUpgrade* upgrade = content->FindTemplate("soldier")->GetComponent<UnitUpgrade>();
  ASSERT_TRUE(upgrade);
  LaunchNPCUpgrade(NPC(kCrimson), *upgrade, 0);
  ASSERT_TRUE(army.isActive);
  std::shared_ptr<NPCUnitRegulator> veteran;
  for (auto& r : army.armyUnitRegulatorIns)
    if (r->code == "veteran") veteran = r;
  ASSERT_TRUE(veteran);
  for (auto& r : army.armyUnitRegulatorIns) EXPECT_NE(r->code, "soldier");
  for (int i = 0; i < 20; ++i) runner->Frame();
  EXPECT_EQ(veteran->GetMinAmount(), veteran->GetMaxAmount());
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCWarTest, UpgradeTasksOfLaunchersThatWereThereBeforeTheStartAreKnownOnce) {
  NPCBuildingUpgradeManager& upgrades = *NPC(kCrimson).buildingUpgradeManager_NPC;
  TaskLauncher* capital = Capital(kCrimson).TaskLauncherComp.get();
  ASSERT_TRUE(capital);
  auto known = [&](TaskLauncher* l) {
    int n = 0;
    for (auto& e : upgrades.upgradeTasks) n += e.taskLauncher.get() == l ? 1 : 0;
    return n;
  };
  int expected = 0;
  for (auto& t : capital->TasksList) expected += t.TaskType == TaskTypes::buildingUpgrade ? 1 : 0;
  ASSERT_GE(expected, 1);
  EXPECT_EQ(known(capital), expected);
  CustomEvents::instance->OnTaskLauncherAdded(capital, -1, -1);
  EXPECT_EQ(known(capital), expected);
  // A second pair on the launcher, then the launcher goes: both entries in one walk.
  upgrades.upgradeTasks.push_back(upgrades.upgradeTasks.back());
  upgrades.upgradeTasks.back().taskID = 99;
  upgrades.UpdateUpgradeTasks(capital, false, nullptr);
  EXPECT_EQ(known(capital), 0);
}

TEST_F(NPCWarTest, AnUpgradeOfAKindForgetsEveryTaskThatUpgradesThatKind) {
  NPCBuildingUpgradeManager& upgrades = *NPC(kCrimson).buildingUpgradeManager_NPC;
  const BuildingUpgrade* upgrade = FirstUpgrade(upgrades);
  ASSERT_TRUE(upgrade);
  const std::string kind = upgrade->GetSource()->GetCode();
  // Another kind's upgrade leaves it; its own kind's removes it.
  const BuildingUpgrade* other = content->FindTemplate("house")->GetComponent<BuildingUpgrade>();
  ASSERT_TRUE(other);
  ASSERT_NE(other->GetSource()->GetCode(), kind);
  upgrades.OnUpgradeCompleted(*other);
  EXPECT_FALSE(upgrades.upgradeTasks.empty());
  upgrades.OnUpgradeCompleted(*upgrade);
  for (auto& e : upgrades.upgradeTasks) {
    const auto& t = e.taskLauncher->TasksList[e.taskID];
    EXPECT_NE(t.buildingUpgrade->GetComponent<Building>()->GetCode(), kind);
  }
}

// An upgrade replaces its kind's buildings without a destruction event: a replaced building the
// constructor was repairing leaves its list at once, not when the body is removed.
TEST_F(NPCWarTest, AReplacedBuildingUnderRepairLeavesTheConstructorAtOnce) {
  NPCBuildingUpgradeManager& upgrades = *NPC(kCrimson).buildingUpgradeManager_NPC;
  const BuildingUpgrade* upgrade = FirstUpgrade(upgrades);
  ASSERT_TRUE(upgrade);
  Building* old = nullptr;
  for (const Ref<Building>& b : FM(kCrimson).Buildings)
    if (b && b->IsBuilt && b->GetCode() == upgrade->GetSource()->GetCode()) old = b.get();
  ASSERT_TRUE(old);
  NPCBuildingConstructor& constructor = *NPC(kCrimson).buildingConstructor_NPC;
  old->EntityHealthComp->AddHealth(-200, nullptr);
  Run(0.1);
  ASSERT_TRUE(constructor.IsBuildingUnderConstruction(old));
  UpgradeManager::instance->LaunchUpgrade(upgrade, 0, kCrimson);
  EXPECT_FALSE(constructor.IsBuildingUnderConstruction(old));
  Run(3);  // past the old body's removal
  EXPECT_EQ(Books(), "");
}

// The capital has no regulator (no NPC builds one): its upgrade has nothing to swap and is no
// fault. A house upgrade replaces the placed houses; a house still being placed is no building
// of the faction yet, and its job must not outlive the regulator that counted it.
TEST_F(NPCWarTest, AnUpgradeReplacesPlacedBuildingsAndDropsQueuedPlacementsOfItsKind) {
  const BuildingUpgrade* capital = content->FindTemplate("capital")->GetComponent<BuildingUpgrade>();
  ASSERT_TRUE(capital);
  log.Clear();
  LaunchNPCUpgrade(NPC(kCrimson), *capital, 0);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());

  for (auto& t : ResourceManager::instance->FactionResourcesInfo[kCrimson].ResourcesTypes)
    t.Amount = 100000;
  NPCBuildingPlacer& placer = *NPC(kCrimson).buildingPlacer_NPC;
  const Building& house = *content->FindTemplate("house")->GetComponent<Building>();
  placer.OnBuildingPlacementRequest(house, &Capital(kCrimson).gameObject(), &Capital(kCrimson), 6);
  ASSERT_FALSE(placer.pendingBuildings.empty());
  const Ref<Building> copy = placer.pendingBuildings.back().buildingInstance;
  for (const Ref<Building>& b : FM(kCrimson).Buildings) EXPECT_NE(b.get(), copy.get());
  const BuildingUpgrade* upgrade = house.GetComponent<BuildingUpgrade>();
  ASSERT_TRUE(upgrade);
  UpgradeManager::instance->LaunchUpgrade(upgrade, 0, kCrimson);
  Run(60);
  for (const Ref<Building>& b : FM(kCrimson).Buildings)
    if (b) EXPECT_NE(b->GetCode(), "house") << "a house placed after the upgrade";
  EXPECT_EQ(Books(), "");
}

TEST_F(NPCWarTest, TheTimerLaunchesKnownUpgradesOnlyWithAutoUpgrade) {
  NPCBuildingUpgradeManager& upgrades = *NPC(kCrimson).buildingUpgradeManager_NPC;
  ASSERT_FALSE(upgrades.upgradeTasks.empty());
  TaskLauncher& capital = *Capital(kCrimson).TaskLauncherComp;
  // Plenty of everything, so that only the manager's own rules decide.
  for (auto& t : ResourceManager::instance->FactionResourcesInfo[kCrimson].ResourcesTypes)
    t.Amount = 100000;
  upgrades.acceptanceRange = {1, 1};
  upgrades.timerReloadRange = {1, 1};
  upgrades.autoUpgrade = false;
  upgrades.timer = 0;
  Run(3);
  EXPECT_EQ(capital.GetTaskQueueCount(), 0);
  upgrades.autoUpgrade = true;
  upgrades.isActive = true;
  Run(1.5);
  EXPECT_GE(capital.GetTaskQueueCount(), 1);
  // A request on demand is refused when the faction does not allow it.
  upgrades.upgradeOnDemand = false;
  EXPECT_FALSE(upgrades.OnUpgradeLaunchRequest(capital, upgrades.upgradeTasks.front().taskID, false));
}

}  // namespace
}  // namespace rts
