/*
 * Checks the books one faction keeps in a match: how many units or buildings of a code it may own,
 * which building requirements it meets, and how much attack power its army holds. The first
 * fixture adds a bare component to a scene with no match, so limits can be exercised alone. The
 * second starts a two-faction match, registers building templates under their codes and then
 * places buildings and units, so the faction's lists change through completion, death and
 * conversion. Tests there must fill a building's health before it counts.
 */
#include "match/faction_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "entities/entity_fixture.h"
#include "match_fixture.h"

namespace rts {
namespace {

class FactionManagerTest : public testing::MatchFixture {
 protected:
  // The scene object owns the component, so the reference is good only while that scene lives. No
  // match is started, which leaves GameMgr unset.
  FactionManager& Manager(std::vector<FactionTypeInfo::FactionLimitsVars> limits) {
    auto& fm = scene->CreateObject("Faction").AddComponent<FactionManager>();
    fm.Limits = std::move(limits);
    return fm;
  }
};

TEST_F(FactionManagerTest, WithoutLimitsNothingIsLimited) {
  FactionManager& fm = Manager({});
  EXPECT_FALSE(fm.HasReachedLimit("knight"));
  fm.UpdateLimitsList("knight", true);
  EXPECT_TRUE(fm.Limits.empty());
}

TEST_F(FactionManagerTest, LimitsMatchTheFirstEntryOfTheExactCode) {
  // Each entry reads code, maximum, current count.
  FactionManager& fm = Manager({{"knight", 2, 0}, {"Knight", 0, 0}, {"knight", 0, 0}});
  // The later "knight" entry, already at its maximum, is never consulted.
  EXPECT_FALSE(fm.HasReachedLimit("knight"));
  // Two additions take the first entry from 0 to 2, which equals its maximum.
  fm.UpdateLimitsList("knight", true);
  fm.UpdateLimitsList("knight", true);
  EXPECT_TRUE(fm.HasReachedLimit("knight"));
  EXPECT_EQ(fm.Limits[0].CurrentAmount, 2);
  EXPECT_EQ(fm.Limits[2].CurrentAmount, 0);
  // Codes are case-sensitive, and MaxAmount 0 is reached from the start.
  EXPECT_TRUE(fm.HasReachedLimit("Knight"));
  // A code without an entry is unlimited.
  EXPECT_FALSE(fm.HasReachedLimit("archer"));
}

TEST_F(FactionManagerTest, LimitCountsAreNotClamped) {
  FactionManager& fm = Manager({{"tower", 1, 0}});
  // Passing false subtracts one, so two calls take the count from 0 to -2.
  fm.UpdateLimitsList("tower", false);
  fm.UpdateLimitsList("tower", false);
  EXPECT_EQ(fm.Limits[0].CurrentAmount, -2);
  EXPECT_FALSE(fm.HasReachedLimit("tower"));
  fm.UpdateLimitsList("wall", false);  // no entry: nothing changes
  EXPECT_EQ(fm.Limits[0].CurrentAmount, -2);
  // Four additions bring -2 up to 2, past the maximum of 1. The limit still reads as reached, so
  // the check has to be "at or above", not "equal".
  for (int i = 0; i < 4; ++i) fm.UpdateLimitsList("tower", true);
  EXPECT_EQ(fm.Limits[0].CurrentAmount, 2);
  EXPECT_TRUE(fm.HasReachedLimit("tower"));
}

TEST_F(FactionManagerTest, AFreshLimitRecordLimitsItsPlaceholderCodeToOne) {
  FactionTypeInfo::FactionLimitsVars limit;
  EXPECT_EQ(limit.Code, "unit/building code");
  EXPECT_EQ(limit.MaxAmount, 1);
  EXPECT_EQ(limit.CurrentAmount, 0);
  FactionManager& fm = Manager({limit});
  EXPECT_FALSE(fm.HasReachedLimit("unit/building code"));
  fm.UpdateLimitsList("unit/building code", true);
  EXPECT_TRUE(fm.HasReachedLimit("unit/building code"));
}

TEST_F(FactionManagerTest, WithoutAGameManagerDefeatIsNotChecked) {
  FactionManager& fm = Manager({});
  EXPECT_FALSE(fm.GameMgr);
  fm.CheckFactionDefeat();  // must not reach for a missing game manager
  EXPECT_TRUE(log.lines.empty());
}

// --- With real buildings and units -----------------------------------------------------------

class FactionRegistryTest : public testing::EntityFixture {
 protected:
  // The services go in before the match starts, because the game manager looks them up during
  // set-up. Blue becomes faction 0 and Red faction 1.
  void SetUp() override {
    AddServices();
    StartMatchWithCapitals({{"Blue", true, {-20, 0, -20}}, {"Red", false, {20, 0, 20}}});
    for (const char* code : {"farm", "mill", "house", "barracks"})
      templates_[code] = &BuildingTemplate({.code = code, .maxHealth = 100});
    Step();  // the capitals are placed and built
  }
  GameObject& Template(const std::string& code) { return *templates_.at(code); }
  const Building& Proto(const std::string& code) {
    return *Template(code).GetComponent<Building>();
  }
  // A placed building starts unfinished; adding its full maxHealth is what completes it. With
  // built false the caller gets the construction site and can finish it later.
  Building& Place(const std::string& code, int faction, bool built, Vec3 at = {0, 0, 0}) {
    Building& b = *BuildingManager::CreatePlacedInstance(&Proto(code), at, faction, false);
    if (built) b.HealthComp->AddHealth(b.HealthComp->maxHealth, nullptr);
    return b;
  }
  /// A requirement met by a completed building of any of `codes`.
  Building::RequiredBuilding AnyOf(std::initializer_list<const char*> codes) {
    Building::RequiredBuilding r;
    for (const char* code : codes) r.buildingList.push_back(&Template(code));
    r.name = "requirement";
    return r;
  }
  std::map<std::string, GameObject*> templates_;
};

TEST_F(FactionRegistryTest, RequiredBuildingsAreMetByACompletedBuildingOfAnyAlternative) {
  Building& barracks = *Template("barracks").GetComponent<Building>();
  EXPECT_TRUE(Faction(0).CheckRequiredBuildings(barracks));  // no requirements

  // Entries in the list are joined by "and", the codes inside one entry by "or": this asks for
  // (farm or mill) and house.
  barracks.requiredBuildings = {AnyOf({"farm", "mill"}), AnyOf({"house"})};
  EXPECT_FALSE(Faction(0).CheckRequiredBuildings(barracks));  // the capital counts for nothing

  // The right codes, but one is still under construction and the other is Red's.
  Building& mill = Place("mill", 0, false, {5, 0, 0});
  Place("house", 1, true, {15, 0, 15});
  // Blue's own house meets the second requirement, so from here the unfinished mill alone keeps
  // the answer false.
  Place("house", 0, true, {-5, 0, 0});
  EXPECT_FALSE(Faction(0).CheckRequiredBuildings(barracks));

  mill.HealthComp->AddHealth(100, nullptr);
  EXPECT_TRUE(Faction(0).CheckRequiredBuildings(barracks));

  // The other alternative does as well once the mill is gone.
  mill.HealthComp->AddHealth(-100, nullptr);
  // Health went from 100 back to 0, and the mill stops counting without a frame in between.
  EXPECT_FALSE(Faction(0).CheckRequiredBuildings(barracks));
  Place("farm", 0, true, {0, 0, 5});
  EXPECT_TRUE(Faction(0).CheckRequiredBuildings(barracks));
  // Red owns a house but neither a farm nor a mill.
  EXPECT_FALSE(Faction(1).CheckRequiredBuildings(barracks));

  // A requirement that lists no building can never be met.
  barracks.requiredBuildings.push_back({});
  // The two earlier requirements are still met, so the empty one alone turns the answer.
  EXPECT_FALSE(Faction(0).CheckRequiredBuildings(barracks));
}

TEST_F(FactionRegistryTest, RequirementsCompareCodesNotTemplates) {
  // A second template carrying the code "mill" (a faction's own variant) satisfies a
  // requirement that names the first.
  GameObject& variant = BuildingTemplate({.code = "mill", .maxHealth = 50});
  Building& barracks = *Template("barracks").GetComponent<Building>();
  barracks.requiredBuildings = {AnyOf({"mill"})};
  Building& b =
      *BuildingManager::CreatePlacedInstance(variant.GetComponent<Building>(), {5, 0, 0}, 0, false);
  // The variant's maxHealth is 50, so this amount completes it.
  b.HealthComp->AddHealth(50, nullptr);
  EXPECT_TRUE(Faction(0).CheckRequiredBuildings(barracks));
}

TEST_F(FactionRegistryTest, AreBuildingsSpawnedWantsACompletedBuildingOfEachListedKind) {
  FactionManager& blue = Faction(0);
  // An empty list asks for nothing and is met.
  EXPECT_TRUE(blue.AreBuildingsSpawned({}));
  const std::vector<const Building*> wanted = {&Proto("house"), &Proto("mill")};
  Place("house", 0, true, {-5, 0, 0});
  Building& mill = Place("mill", 0, false, {5, 0, 0});
  EXPECT_FALSE(blue.AreBuildingsSpawned(wanted));
  mill.HealthComp->AddHealth(100, nullptr);
  EXPECT_TRUE(blue.AreBuildingsSpawned(wanted));
  EXPECT_FALSE(Faction(1).AreBuildingsSpawned(wanted));
  // The house is complete, so the null entry alone makes the check fail: a gap counts as not
  // spawned rather than being skipped.
  const std::vector<const Building*> withAGap = {&Proto("house"), nullptr};
  EXPECT_FALSE(blue.AreBuildingsSpawned(withAGap));
}

TEST_F(FactionRegistryTest, AttackPowerFollowsAConvertedSoldierAndIsGivenBackWhenTheArmyFalls) {
  GameObject& soldier = UnitTemplate({.code = "soldier", .movement = false, .attack = true});
  soldier.GetComponent<UnitAttack>()->attackPower = 7;
  GameObject& worker = UnitTemplate({.code = "worker", .movement = false});
  // Powers are compared with these starting values, so whatever the capitals contribute does not
  // matter.
  const int blueBefore = Faction(0).GetCurrentAttackPower();
  const int redBefore = Faction(1).GetCurrentAttackPower();

  Unit& a = SpawnUnit(soldier, {0, 0, 0}, 1);
  Unit& b = SpawnUnit(soldier, {2, 0, 0}, 1);
  Unit& converter = SpawnUnit(worker, {-4, 0, 0}, 0);
  Step();
  // Two soldiers at 7 each add 14.
  EXPECT_EQ(Faction(1).GetCurrentAttackPower(), redBefore + 14);
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), blueBefore);  // a worker adds nothing

  // The unit joins the converter's faction, so 7 of Red's 14 move to Blue at once, without a step.
  a.Convert(converter);
  EXPECT_EQ(Faction(1).GetCurrentAttackPower(), redBefore + 7);
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), blueBefore + 7);
  // Units that can attack are listed in Army and the others in NonArmy, so the converted soldier
  // and the worker end up in different lists.
  EXPECT_EQ(Faction(0).Army, (std::vector<Ref<Unit>>{&a}));
  EXPECT_EQ(Faction(0).NonArmy, (std::vector<Ref<Unit>>{&converter}));

  a.HealthComp->AddHealth(-1000, nullptr);
  b.HealthComp->AddHealth(-1000, nullptr);
  // Blue loses the converted soldier and Red its remaining one, so each side gives back 7 and
  // returns to its starting value.
  EXPECT_EQ(Faction(0).GetCurrentAttackPower(), blueBefore);
  EXPECT_EQ(Faction(1).GetCurrentAttackPower(), redBefore);
  EXPECT_TRUE(Faction(1).Army.empty());
}

}  // namespace
}  // namespace rts
