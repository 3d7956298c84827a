// Minimap icons and attack warnings: the pool, colours, a missing template, warning spacing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera/attack_warning_manager.h"
#include "camera/minimap_icon_manager.h"
#include "entities/entity_fixture.h"

namespace rts {
namespace {

// Prepares an icon match in two steps that each test calls itself: AddIconManager first, with or
// without an icon template, then StartMatch for the factions and the worker template. The tests
// then spawn units and follow an icon from its owner to the manager's inactive list and on to the
// next owner.
class MinimapTest : public testing::EntityFixture {
 protected:
  void AddIconManager(bool withTemplate) {
    icon = std::make_unique<GameObject>("Icon");
    icon->AddComponent<MeshRenderer>().materials().push_back(Material{});
    icon->AddComponent<MinimapIcon>();
    // From a template, so the icon template is in place when the manager awakes.
    managerTemplate = std::make_unique<GameObject>("Minimap");
    auto& m = managerTemplate->AddComponent<MinimapIconManager>();
    if (withTemplate) m.IconPrefab = icon.get();
    // The scene holds a copy, so checks go through this pointer; the component on managerTemplate
    // would not show the match's state.
    icons = scene->Instantiate(*managerTemplate).GetComponent<MinimapIconManager>();
  }
  void StartMatch() {
    AddServices();
    AddGround();
    StartMatchWithCapitals({{"Player", true, {-30, 0, -30}}, {"Enemy", false, {30, 0, 30}}});
    // Blue for faction 0 and red for faction 1, set before a test spawns its units, so an icon's
    // colour tells whose it is.
    GameManager::Instance->Factions[0].FactionColor = {0, 0, 1, 1};
    GameManager::Instance->Factions[1].FactionColor = {1, 0, 0, 1};
    worker = &UnitTemplate({.code = "worker"});
  }
  // Null when the unit has no icon. It reads through the unit, so a test that needs the icon after
  // a death must fetch the pointer beforehand.
  GameObject* IconOf(Unit& u) { return u.GetSelection()->minimapIcon.get(); }
  Color ColorOf(GameObject& i) { return i.GetComponent<Renderer>()->material().color; }

  std::unique_ptr<GameObject> icon, managerTemplate;
  MinimapIconManager* icons = nullptr;
  GameObject* worker = nullptr;
};

TEST_F(MinimapTest, WithoutATemplateTheManagerStepsAsideAndEntitiesLiveWithoutIcons) {
  AddIconManager(false);
  StartMatch();
  EXPECT_THAT(log.Errors(), ::testing::Contains(
                                "No minimap icon prefab has been assigned in the Minimap Icon Manager."));
  EXPECT_FALSE(icons->enabled());
  Unit& u = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  EXPECT_EQ(IconOf(u), nullptr);
  icons->AssignIcon(*u.GetSelection());  // a call on the disabled manager makes nothing
  EXPECT_EQ(IconOf(u), nullptr);
  u.HealthComp->AddHealthLocal(-1000, nullptr);  // and a death returns nothing
  Step(40);
  EXPECT_TRUE(icons->InactiveMinimapIcons.empty());
}

TEST_F(MinimapTest, IconsFloatAboveTheirOwnersInTheirColoursAndAreReusedAfterDeath) {
  AddIconManager(true);
  StartMatch();
  Unit& mine = SpawnUnit(*worker, {5, 0, 5}, 0);
  // Faction 0 is passed here too, so the colour check below shows that the free flag outranks the
  // faction's blue.
  Unit& free = SpawnUnit(*worker, {-5, 0, 5}, 0, nullptr, /*free=*/true);
  Step();
  GameObject* first = IconOf(mine);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ColorOf(*first), (Color{0, 0, 1, 1}));
  // Raised when assigned; it rides with its owner as the agent settles on the mesh.
  EXPECT_NEAR(first->transform().position().y, icons->MinimapIconHeight, 0.5f);
  EXPECT_EQ(ColorOf(*IconOf(free)), icons->FreeFactionIconColor);

  mine.HealthComp->AddHealthLocal(-1000, nullptr);
  Step(40);
  // Only one unit has died, so one icon is back; it is switched off rather than destroyed, which
  // is why first can still be read.
  ASSERT_EQ(icons->InactiveMinimapIcons.size(), 1u);
  EXPECT_FALSE(first->activeSelf());
  Unit& next = SpawnUnit(*worker, {0, 0, 10}, 1);
  Step();
  EXPECT_EQ(IconOf(next), first);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(ColorOf(*first), (Color{1, 0, 0, 1}));
  EXPECT_TRUE(icons->InactiveMinimapIcons.empty());
}

// Damages units by hand in a two-faction match and counts the markers this raises. The manager and
// its base marker are in the scene before the match starts.
class AttackWarningTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    GameObject& o = scene->CreateObject("Warnings");
    warnings = &o.AddComponent<AttackWarningManager>();
    GameObject& base = scene->CreateObject("Attack Warning", &o);
    warnings->BaseAttackWarning = &base.AddComponent<AttackWarning>();
    AddServices();
    AddGround();
    StartMatchWithCapitals({{"Player", true, {-30, 0, -30}}, {"Enemy", false, {30, 0, 30}}});
    worker = &UnitTemplate({.code = "worker", .maxHealth = 1000});
  }
  // Counts active markers only. The list also holds hidden ones waiting for reuse, so the tests
  // check its size separately.
  int Shown() const {
    int n = 0;
    for (const Ref<AttackWarning>& w : warnings->AttackWarnings)
      if (w && w->gameObject().activeSelf()) ++n;
    return n;
  }
  AttackWarningManager* warnings = nullptr;
  GameObject* worker = nullptr;
};

TEST_F(AttackWarningTest, NearbyAttacksShareAMarkerAndDistantOnesGetTheirOwn) {
  Unit& a = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& near = SpawnUnit(*worker, {5, 0, 0}, 0);
  Unit& far = SpawnUnit(*worker, {15, 0, 0}, 0);
  Unit& enemy = SpawnUnit(*worker, {20, 0, 20}, 1);
  Step();
  a.HealthComp->AddHealthLocal(-1, nullptr);
  // Measured from a, a hit 5 units away shares the marker and one 15 away does not. No step runs
  // in between: the warning is raised within the damage call.
  near.HealthComp->AddHealthLocal(-1, nullptr);
  EXPECT_EQ(Shown(), 1);
  far.HealthComp->AddHealthLocal(-1, nullptr);
  EXPECT_EQ(Shown(), 2);
  enemy.HealthComp->AddHealthLocal(-1, nullptr);  // the enemy's losses warn nobody
  EXPECT_EQ(Shown(), 2);
  Step(100);  // past the 3 s: both hide
  EXPECT_EQ(Shown(), 0);
  a.HealthComp->AddHealthLocal(-1, nullptr);
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(warnings->AttackWarnings.size(), 2u);  // the hidden marker was reused
}

TEST_F(AttackWarningTest, FourDistantAttacksMakeThreeCopiesOfTheBaseMarker) {
  std::vector<Unit*> units;
  // x runs -20, -5, 10, 25, so neighbours are 15 apart, enough for a marker each.
  for (int i = 0; i < 4; ++i) units.push_back(&SpawnUnit(*worker, {i * 15.f - 20, 0, 0}, 0));
  Step();
  for (Unit* u : units) u->HealthComp->AddHealthLocal(-1, nullptr);
  EXPECT_EQ(warnings->AttackWarnings.size(), 4u);
  EXPECT_EQ(Shown(), 4);
  EXPECT_EQ(warnings->AttackWarnings[0].get(), warnings->BaseAttackWarning.get());
  // Shown markers blink between alpha 0 and 0.5 every 0.3 s.
  const float before = warnings->AttackWarnings[1]->color.a;
  // Nine steps of 1/30 s make one 0.3 s blink, so the alpha has changed whichever phase it started
  // in.
  Step(9);
  EXPECT_NE(warnings->AttackWarnings[1]->color.a, before);
}

}  // namespace
}  // namespace rts
