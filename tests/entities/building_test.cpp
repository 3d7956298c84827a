// Buildings: the lifecycle from placement to destruction, construction states, population, the
// building service's lookups and a capital's fall.
#include <gtest/gtest.h>

#include "entity_fixture.h"

namespace rts {
namespace {

// Takes buildings from placement through construction and damage to destruction. The static
// handlers record placed, built and destroyed events as text, so the tests can check their order
// as well as the absence of repeats. Health drives the lifecycle: an unfinished building starts at
// 0, is completed on reaching its maximum and is destroyed by damage that takes it too low. Around
// that, the tests follow population limits, the faction's building list, the objects shown for
// each state, lookups by distance and the defeat that comes with losing a capital.
struct BuildingEvents {
  static inline std::vector<std::string> lines;
  static void Placed(Building* b) { lines.push_back("placed " + b->GetCode()); }
  static void Built(Building* b) { lines.push_back("built " + b->GetCode()); }
  static void Destroyed(Building* b) { lines.push_back("destroyed " + b->GetCode()); }
};

// The house template adds 5 population and has 100 health, the numbers behind the sums in the
// tests. Changes made to it affect only buildings created afterwards.
class BuildingTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    BuildingEvents::lines.clear();
    AddServices();
    CustomEvents::BuildingPlaced.Subscribe(&BuildingEvents::Placed);
    CustomEvents::BuildingBuilt.Subscribe(&BuildingEvents::Built);
    CustomEvents::BuildingDestroyed.Subscribe(&BuildingEvents::Destroyed);
    house = &BuildingTemplate({.code = "house", .addPopulation = 5, .maxHealth = 100});
  }
  GameManager::FactionInfo& Slot(int id) { return GameManager::Instance->Factions[id]; }
  // Goes through the building service, which places the building within the call. With byDefault
  // left false it stands unfinished at health 0.
  Building& Place(Vec3 at, int faction, bool byDefault = false) {
    return *BuildingManager::CreatePlacedInstance(house->GetComponent<Building>(), at, faction,
                                                  byDefault);
  }
  GameObject* house = nullptr;
};

TEST_F(BuildingTest, ACapitalPlacedByDefaultIsPlacedAndBuiltInItsFirstFrame) {
  StartMatchWithCapitals({{"Player", true, {-20, 0, -20}, nullptr, nullptr, 10}});
  Building& capital = *Slot(0).CapitalBuilding->GetComponent<Building>();
  // Starting the match does not place the capital; its first frame does, and the step below runs
  // that frame.
  EXPECT_FALSE(capital.Placed);
  Step();
  EXPECT_TRUE(capital.Placed);
  EXPECT_TRUE(capital.IsBuilt);
  EXPECT_TRUE(capital.FactionCapital);
  EXPECT_TRUE(capital.model->activeSelf());
  EXPECT_EQ(capital.HealthComp->CurrHealth, 500);
  EXPECT_EQ(Slot(0).maxPopulation, 20);  // 10 + the capital's 10
  EXPECT_EQ(BuildingEvents::lines, (std::vector<std::string>{"placed capital", "built capital"}));
  EXPECT_EQ(Faction(0).Buildings.size(), 1u);
}

TEST_F(BuildingTest, APlacedBuildingStandsUnfinishedUntilItsHealthReachesTheMaximum) {
  StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}});
  Step();
  // Drops the capital's own placed and built lines, leaving only the house's events for the exact
  // comparisons below.
  BuildingEvents::lines.clear();
  Building& b = Place({10, 0, 10}, 0);
  EXPECT_TRUE(b.Placed);
  EXPECT_FALSE(b.IsBuilt);
  EXPECT_EQ(b.HealthComp->CurrHealth, 0);
  EXPECT_FALSE(b.model->activeSelf());
  // A building joins its faction's list when it is placed, not when it is completed, so this
  // already counts the capital and the unfinished house.
  EXPECT_EQ(Faction(0).Buildings.size(), 2u);
  Step();
  EXPECT_FALSE(b.IsBuilt);  // its first frame does not place it again
  EXPECT_EQ(BuildingEvents::lines, (std::vector<std::string>{"placed house"}));

  b.HealthComp->AddHealth(60, nullptr);
  EXPECT_FALSE(b.IsBuilt);
  const int before = Slot(0).maxPopulation;
  // 60 + 60 would be 120, but health is capped at 100. Reaching the maximum completes the
  // building, shows its model and adds its 5 population.
  b.HealthComp->AddHealth(60, nullptr);
  EXPECT_TRUE(b.IsBuilt);
  EXPECT_EQ(b.HealthComp->CurrHealth, 100);
  EXPECT_TRUE(b.model->activeSelf());
  EXPECT_EQ(Slot(0).maxPopulation, before + 5);
  // A finished repair does not complete it again.
  b.HealthComp->AddHealth(-10, nullptr);
  b.HealthComp->AddHealth(50, nullptr);
  EXPECT_EQ(Slot(0).maxPopulation, before + 5);
  EXPECT_EQ(BuildingEvents::lines, (std::vector<std::string>{"placed house", "built house"}));
}

TEST_F(BuildingTest, DestroyingAnUnfinishedBuildingLeavesThePopulationAlone) {
  StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}});
  Step();
  Building& unfinished = Place({10, 0, 10}, 0);
  Building& finished = Place({-10, 0, 10}, 0);
  // The full 100 completes this house, so its 5 population is already part of the value read on
  // the next line.
  finished.HealthComp->AddHealth(100, nullptr);
  const int before = Slot(0).maxPopulation;
  // An unfinished building stands at 0 health, so a single point of damage destroys it. It had not
  // added its 5 to the limit, so nothing is taken off.
  unfinished.HealthComp->AddHealth(-1, nullptr);
  EXPECT_EQ(Slot(0).maxPopulation, before);
  finished.HealthComp->AddHealth(-100, nullptr);
  EXPECT_EQ(Slot(0).maxPopulation, before - 5);
  // Both houses have left the list, leaving the capital.
  EXPECT_EQ(Faction(0).Buildings.size(), 1u);
  EXPECT_EQ(BuildingEvents::lines.back(), "destroyed house");
}

TEST_F(BuildingTest, AFreeSceneBuildingNotPlacedByDefaultStandsUnfinished) {
  StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}});
  // Set on the template before the building is created from it. A free building ignores the
  // faction passed in: its ID is -1 and no faction lists it.
  house->GetComponent<Building>()->free = true;
  Building& b = SceneBuilding(*house, {0, 0, 0}, 0);
  Step();
  EXPECT_TRUE(b.Placed);
  EXPECT_FALSE(b.IsBuilt);
  EXPECT_EQ(b.HealthComp->CurrHealth, 0);
  EXPECT_EQ(b.FactionID(), -1);
  EXPECT_EQ(Faction(0).Buildings.size(), 1u);  // the capital only
}

// A state is entered when health falls to its limit or below, and left only when health rises
// above it, so the limit itself belongs to the state. Building the states on the template first
// lets the placed copy start with them.
TEST_F(BuildingTest, ConstructionStatesAdvanceInclusivelyAndRetreatStrictly) {
  // One construction state at 40 and built states at 60 and 30 (smoke, then fire).
  StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}});
  Step();
  BuildingHealth& proto = *house->GetComponent<BuildingHealth>();
  auto child = [&](const char* name) {
    GameObject& o = *new GameObject(name);
    // The house takes ownership of the new object here, while the plain pointer returned stays
    // usable for the state lists as long as the template lives.
    house->AdoptChild(std::unique_ptr<GameObject>(&o));
    o.SetActive(false);
    return &o;
  };
  BuildingHealth::State scaffold;
  scaffold.maxHealth = 40;
  // Without show-and-hide the state uses its single ChildObject instead of the show and hide lists
  // that the built states fill.
  scaffold.showAndHide = false;
  scaffold.ChildObject = child("Scaffold");
  BuildingHealth::State smoke;
  smoke.maxHealth = 60;
  smoke.showChildObjects = {child("Smoke")};
  BuildingHealth::State fire;
  fire.maxHealth = 30;
  fire.showChildObjects = {child("Fire")};
  fire.hideChildObjects = {child("Smoke")};
  proto.constructionStates = {scaffold};
  proto.builtStates = {smoke, fire};

  Building& b = Place({10, 0, 10}, 0);
  // The states were set up with the template's children, so the placed building's own copies are
  // looked up by name.
  GameObject& scaffoldObj = *b.gameObject().Find("Scaffold");
  EXPECT_TRUE(scaffoldObj.activeSelf());  // placing shows the first construction state
  // From 0 to 100 in one step passes the construction limit of 40 and completes the building,
  // after which smoke and fire apply.
  b.HealthComp->AddHealth(100, nullptr);
  EXPECT_FALSE(scaffoldObj.activeSelf());  // completion hides it and loads the built states
  GameObject* smokeObj = b.gameObject().Find("Smoke");
  GameObject* fireObj = b.gameObject().Find("Fire");

  struct Case {
    int change;
    bool smoke, fire;
  };
  // 100 -> 60: reaching 60 exactly shows smoke; 30 exactly shows fire (which hides smoke);
  // repairing to 30 is not above 30 and changes nothing; 31 leaves fire; 60 keeps smoke;
  // 61 leaves it.
  const Case steps[] = {{-39, false, false}, {-1, true, false}, {-30, false, true},
                        {+0, false, true},   {+1, true, false}, {+29, true, false},
                        {+1, false, false}};
  for (const auto& s : steps) {
    if (s.change != 0)
      b.HealthComp->AddHealth(s.change, nullptr);
    else
      b.HealthComp->CheckState(true);
    SCOPED_TRACE(::testing::Message() << "health " << b.HealthComp->CurrHealth);
    EXPECT_EQ(smokeObj->activeSelf(), s.smoke);
    EXPECT_EQ(fireObj->activeSelf(), s.fire);
  }
}

TEST_F(BuildingTest, ACapitalsDestructionDefeatsItsFactionButItsUpgradeDoesNot) {
  auto& gm = StartMatchWithCapitals({{"Player", true, {-20, 0, -20}},
                                     {"North", false, {20, 0, 20}},
                                     {"South", false, {20, 0, -20}}});
  Step();
  Building& north = *Slot(1).CapitalBuilding->GetComponent<Building>();
  Building& south = *Slot(2).CapitalBuilding->GetComponent<Building>();
  // A second building in South shows whether the faction survives the upgrade, since a defeat
  // would not leave its state untouched.
  Building& southHouse = Place({25, 0, -25}, 2);
  south.HealthComp->DestroyFactionEntity(/*upgrade=*/true);
  EXPECT_FALSE(Slot(2).Lost);
  EXPECT_TRUE(Ref<Building>(&southHouse));
  EXPECT_EQ(BuildingEvents::lines.back(), "placed house");  // no BuildingDestroyed for an upgrade

  // More than the capital's 500 health, so it is destroyed as an ordinary loss and North is
  // defeated at once.
  north.HealthComp->AddHealth(-1000, nullptr);
  EXPECT_TRUE(Slot(1).Lost);
  // Three factions minus North leave two. The game keeps running because the player and South are
  // both still in it.
  EXPECT_EQ(gm.activeFactionsAmount, 2);
  EXPECT_EQ(GameManager::GameState, GameStates::Running);
  EXPECT_EQ(uiMgr->PlayerMessage, "North (Faction ID:1) has been defeated.");
}

TEST_F(BuildingTest, LookupsByCodeAndDistanceKeepTheEarliestOnTies) {
  StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}});
  Step();
  Building& a = Place({10, 0, 0}, 0);
  Building& b = Place({-10, 0, 0}, 0);
  Building& c = Place({0, 0, 5}, 0);
  // The list keeps the order of placement, which is what decides ties in the lookups below.
  const std::vector<Ref<Building>> all = Faction(0).Buildings;  // capital, a, b, c
  EXPECT_EQ(BuildingManager::FilterBuildingList(all, "house"),
            (std::vector<Ref<Building>>{&a, &b, &c}));
  // c is 5 m away and a and b are 10 m, so c wins although it was placed last.
  EXPECT_EQ(BuildingManager::GetClosestBuilding({0, 0, 0}, all), &c);
  // Both houses are about 11.2 m from this point. The first one in the list is kept, as a later
  // one must be strictly closer to replace it.
  EXPECT_EQ(BuildingManager::GetClosestBuilding({0, 0, -5}, {"house"}, {&a, &b}), &a);
  // The capital stands on this very spot, but the code filter leaves it out. Of the houses b is
  // nearest at about 22.4 m, against 32.0 for c and 36.1 for a.
  EXPECT_EQ(BuildingManager::GetClosestBuilding({-20, 0, -20}, {"house"}, all), &b);
  EXPECT_EQ(BuildingManager::GetClosestBuilding({0, 0, 0}, {"tower"}, all), nullptr);
}

}  // namespace
}  // namespace rts
