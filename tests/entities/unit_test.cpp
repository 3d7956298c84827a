// Units: animator flags, the double tap, conversion, job cancelling, population and defeat
// through the faction's registries.
#include <gtest/gtest.h>

#include "entities/one_shot_state_machine.h"
#include "entity_fixture.h"

namespace rts {
namespace {

// Movement is off, so units stay where they are spawned and need no ground. The tests drive them
// by direct calls and read back their state, the faction's lists and the selection.
class UnitTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    AddServices();
    StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}, {"Enemy", false, {20, 0, 20}}});
    worker = &UnitTemplate({.code = "worker", .movement = false});
    soldier = &UnitTemplate({.code = "soldier", .movement = false, .attack = true});
  }
  // Lists every parameter that is on, not just the expected one, so a flag left over from the
  // previous state fails the comparison.
  static std::vector<std::string> TrueFlags(const Unit& u) {
    std::vector<std::string> out;
    for (const auto& p : u.animator->parameters())
      if (p.value) out.push_back(p.name);
    return out;
  }
  GameObject* worker = nullptr;
  GameObject* soldier = nullptr;
};

TEST_F(UnitTest, EachAnimStateSetsExactlyItsFlag) {
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  EXPECT_EQ(TrueFlags(u), std::vector<std::string>{"IsIdle"});
  // Idle comes last, so setting it is a real change from dead and not a repeat of the starting
  // state.
  const std::pair<UnitAnimState, const char*> cases[] = {
      {UnitAnimState::building, "IsBuilding"}, {UnitAnimState::collecting, "IsCollecting"},
      {UnitAnimState::moving, "IsMoving"},     {UnitAnimState::attacking, "IsAttacking"},
      {UnitAnimState::healing, "IsHealing"},   {UnitAnimState::converting, "IsConverting"},
      {UnitAnimState::dead, "IsDead"},         {UnitAnimState::idle, "IsIdle"}};
  for (auto [state, flag] : cases) {
    u.SetAnimState(state);
    EXPECT_EQ(TrueFlags(u), std::vector<std::string>{flag});
  }
  // The old flag is cleared even though no new one is set. With no flag on, the animator is in
  // Idle after a step.
  u.SetAnimState(UnitAnimState::takingDamage);  // the damage animation is off for this unit
  EXPECT_TRUE(TrueFlags(u).empty());
  Step();
  EXPECT_EQ(u.animator->currentStateHash(), AnimatorHash("Idle"));
}

TEST_F(UnitTest, WhileLockedTheAnimatorIsLeftAlone) {
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Step();
  // The state is set before the lock. A direct change, a cancelled job and damage then follow, and
  // both the recorded state and the animator flag must stay as they were.
  u.SetAnimState(UnitAnimState::moving);
  u.LockAnimState = true;
  u.SetAnimState(UnitAnimState::idle);
  u.CancelJob(Unit::jobType::all);
  u.HealthComp->AddHealth(-1, nullptr);
  EXPECT_EQ(u.GetCurrAnimatorState(), UnitAnimState::moving);
  EXPECT_EQ(TrueFlags(u), std::vector<std::string>{"IsMoving"});
}

TEST_F(UnitTest, ASecondTapInsideTheWindowSelectsNearbyUnitsOfTheSameType) {
  Unit& tapped = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& near = SpawnUnit(*worker, {5, 0, 0}, 0);
  SpawnUnit(*worker, {30, 0, 0}, 0);  // out of reach
  SpawnUnit(*soldier, {2, 0, 0}, 0);  // another type
  SpawnUnit(*worker, {3, 0, 0}, 1);   // another faction
  Step();
  tapped.OnMouseClick();
  EXPECT_EQ(selectionMgr->SelectedUnits, (std::vector<Ref<Unit>>{&tapped}));
  // The window is 0.5 s, or 15 steps at 30 a second, so the second tap falls inside it.
  Step(10);  // 0.33 s
  tapped.OnMouseClick();
  EXPECT_EQ(selectionMgr->SelectedUnits, (std::vector<Ref<Unit>>{&tapped, &near}));
}

TEST_F(UnitTest, ATapAfterTheWindowIsANewFirstTap) {
  Unit& a = SpawnUnit(*worker, {0, 0, 0}, 0);
  SpawnUnit(*worker, {5, 0, 0}, 0);
  Step();
  a.OnMouseClick();
  Step(16);  // just past 0.5 s
  EXPECT_FALSE(a.clickedOnce);
  a.OnMouseClick();
  // The neighbour at distance 5 is within double-tap reach, so a count of 1 shows that this tap
  // was taken as a single one.
  EXPECT_EQ(selectionMgr->SelectedUnits.size(), 1u);
  EXPECT_TRUE(a.clickedOnce);
}

TEST_F(UnitTest, ATapWithTheMultipleSelectionKeyNeverOpensTheWindow) {
  Unit& a = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& b = SpawnUnit(*worker, {5, 0, 0}, 0);
  Step();
  selectionMgr->MultipleSelectionKeyDown = true;
  a.OnMouseClick();
  b.OnMouseClick();
  // An open window would make the later tap on the same unit a double tap, which selects its
  // neighbours. Kept closed, that tap can take the unit out instead.
  EXPECT_FALSE(a.clickedOnce);
  EXPECT_EQ(selectionMgr->SelectedUnits, (std::vector<Ref<Unit>>{&a, &b}));
  a.OnMouseClick();  // a shift-tap on a selected unit takes it out
  EXPECT_EQ(selectionMgr->SelectedUnits, (std::vector<Ref<Unit>>{&b}));
}

TEST_F(UnitTest, AConvertedFreeUnitJoinsTheConvertersFactionWithItsCapitalAsCreator) {
  Unit& converter = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& wanderer = SpawnUnit(*soldier, {5, 0, 0}, 0, nullptr, /*free=*/true);
  Step();
  std::vector<std::string> events;
  // The unary plus below turns the lambda into a plain function pointer, which only a lambda
  // without captures allows. A static pointer needs no capture, so the handler can reach the local
  // list through it.
  static std::vector<std::string>* sink;
  sink = &events;
  CustomEvents::UnitConverted.Subscribe(
      +[](Unit* c, Unit* t) { sink->push_back(c->GetCode() + ">" + t->GetCode()); });
  const int popBefore = GameManager::Instance->Factions[0].currentPopulation;
  wanderer.Convert(converter);
  EXPECT_FALSE(wanderer.IsFree());
  EXPECT_EQ(wanderer.FactionID(), 0);
  EXPECT_EQ(wanderer.Creator.get(),
            GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Building>());
  EXPECT_EQ(Faction(0).EnemyUnits.size(), 0u);
  // Faction 1 already had the converter as an enemy, so the newcomer comes after it in the list.
  EXPECT_EQ(Faction(1).EnemyUnits, (std::vector<Ref<Unit>>{&converter, &wanderer}));
  EXPECT_EQ(Faction(0).Army, (std::vector<Ref<Unit>>{&wanderer}));
  // Charged on joining: its death will release the slot in this faction.
  EXPECT_EQ(GameManager::Instance->Factions[0].currentPopulation,
            popBefore + wanderer.GetPopulationSlots());
  EXPECT_EQ(events, std::vector<std::string>{"worker>soldier"});
  wanderer.Convert(converter);  // already its faction
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(UnitTest, AConvertedSelectedUnitLeavesAMixedSelection) {
  Unit& enemyConverter = SpawnUnit(*worker, {0, 0, 0}, 1);
  Unit& a = SpawnUnit(*soldier, {2, 0, 0}, 0);
  Unit& b = SpawnUnit(*soldier, {4, 0, 0}, 0);
  Step();
  selectionMgr->SelectUnit(a, false);
  // Passing true adds to the selection, so both units are selected when one of them changes sides.
  selectionMgr->SelectUnit(b, true);
  b.Convert(enemyConverter);
  EXPECT_EQ(selectionMgr->SelectedUnits, (std::vector<Ref<Unit>>{&a}));
  a.Convert(enemyConverter);  // the only one selected stays selected alone
  EXPECT_EQ(selectionMgr->SelectedUnits, (std::vector<Ref<Unit>>{&a}));
}

TEST_F(UnitTest, CancellingTheAttackJobDropsTheTargetAndTheUnitIsIdleAgain) {
  Unit& u = SpawnUnit(*soldier, {0, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {5, 0, 0}, 1);
  Step();
  EXPECT_TRUE(u.IsIdle());
  u.AttackComp->SetTargetLocal(enemy);
  EXPECT_FALSE(u.IsIdle());
  // Cancelling a job the unit is not doing leaves the target alone. The list form below drops it
  // because attack is among the jobs.
  u.CancelJob(Unit::jobType::building);
  EXPECT_TRUE(u.AttackComp->Target);
  const Unit::jobType jobs[] = {Unit::jobType::healing, Unit::jobType::attack};
  u.CancelJob(jobs);
  EXPECT_FALSE(u.AttackComp->Target);
  EXPECT_TRUE(u.IsIdle());
}

TEST_F(UnitTest, ArmyPowerComesAndGoesWithItsUnits) {
  // Power the faction already has is kept out of the sums: each soldier adds 10. The loss shows as
  // soon as one dies, with no step between.
  const int before = Faction(0).GetCurrentAttackPower();
  Unit& a = SpawnUnit(*soldier, {0, 0, 0}, 0);
  SpawnUnit(*soldier, {3, 0, 0}, 0);
  Step();
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), before + 20);
  a.HealthComp->AddHealth(-1000, nullptr);
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), before + 10);
}

TEST_F(UnitTest, NoTemplateNoUnit) {
  EXPECT_EQ(unitMgr->CreateUnitLocal(nullptr, {0, 0, 0}, 0, nullptr, false), nullptr);
}

TEST_F(UnitTest, TheOneShotBehaviourClearsTheTriggersOnEntry) {
  GameObject& tmpl = *worker;
  auto& oneShot = tmpl.AddComponent<OneShotStateMachine>();
  oneShot.animator = tmpl.Find("Model")->GetComponent<Animator>();
  oneShot.states = {"TookDamage", "Attacking"};
  // The damage animation is otherwise off for this template, and the hit below would not set
  // TookDamage.
  tmpl.GetComponent<UnitHealth>()->enableDamageAnimation = true;
  Unit& u = SpawnUnit(tmpl, {0, 0, 0}, 0);
  Step();
  // The hit raises the flag at once. It is cleared when the animator enters the state on the next
  // step, and the state itself stays.
  u.HealthComp->AddHealth(-5, nullptr);
  EXPECT_TRUE(u.animator->GetBool("TookDamage"));
  Step();  // the animator enters TookDamage
  EXPECT_EQ(u.animator->currentStateHash(), AnimatorHash("TookDamage"));
  EXPECT_FALSE(u.animator->GetBool("TookDamage"));
}

// Has no SetUp of its own, because its test needs three factions and a different defeat condition
// from the match that UnitTest starts.
class EliminateAllTest : public testing::EntityFixture {};

TEST_F(EliminateAllTest, TheLastUnitsRemovalDefeatsTheFactionFromInsideTheRegistry) {
  AddServices();
  auto& gm = StartMatchWithCapitals({{"Player", true, {-20, 0, -20}},
                                     {"North", false, {20, 0, 20}},
                                     {"South", false, {20, 0, -20}}},
                                    DefeatConditions::eliminateAll);
  GameObject& soldierTmpl = UnitTemplate({.code = "soldier", .movement = false});
  Unit& last = SpawnUnit(soldierTmpl, {20, 0, 25}, 1);
  Step();
  Building& capital = *gm.Factions[1].CapitalBuilding->GetComponent<Building>();
  capital.HealthComp->AddHealth(-10000, nullptr);
  EXPECT_FALSE(gm.Factions[1].Lost);  // one unit left
  // Taking this unit off the faction's list is what brings the defeat, so the faction falls within
  // this call and no step is needed.
  last.HealthComp->AddHealth(-10000, nullptr);
  EXPECT_TRUE(gm.Factions[1].Lost);
  // Three factions less one. The player and South remain, so the match goes on.
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
}

}  // namespace
}  // namespace rts
