// Faction entity base: faction binding, colours, the selection plane and its order flash.
#include <gtest/gtest.h>

#include "entity_fixture.h"

namespace rts {
namespace {

// No ground is added, because the worker template has movement switched off and so needs no
// navigation mesh.
class FactionEntityTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    AddServices();
    StartMatchWithCapitals({{"Player", true, {-20, 0, -20}}, {"Enemy", false, {20, 0, 20}}});
    // Set before a worker is spawned, because a unit takes the colour when it binds in its first
    // frame. The three channels differ, so a mixed-up channel would show.
    GameManager::Instance->Factions[0].FactionColor = {0.2f, 0.4f, 0.6f, 1};
    worker = &UnitTemplate({.code = "worker", .movement = false});
  }
  GameObject* worker = nullptr;
};

// The template lists material 1 of the two on the body, so index 1 must take the faction colour
// and index 0 must keep the default.
TEST_F(FactionEntityTest, InitBindsTheSlotAndTintsOnlyTheNamedMaterial) {
  Unit& unit = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  EXPECT_EQ(unit.FactionID(), 0);
  EXPECT_EQ(unit.FactionMgr.get(), &Faction(0));
  auto& materials = unit.coloredRenderers[0].renderer->materials();
  EXPECT_EQ(materials[1].color, (Color{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(materials[0].color, Color{});
  // The template is never tinted: materials are per instance.
  EXPECT_EQ(worker->Find("Model")->GetComponent<MeshRenderer>()->materials()[1].color, Color{});
}

// The unit is asked for with faction 1, yet the free flag wins and it ends with -1, no manager and
// no tint.
TEST_F(FactionEntityTest, AFreeEntityEndsWithoutFactionWhateverIdItIsGiven) {
  Unit& unit = SpawnUnit(*worker, {0, 0, 0}, 1, nullptr, /*free=*/true);
  Step();
  EXPECT_EQ(unit.FactionID(), -1);
  EXPECT_FALSE(unit.FactionMgr);
  EXPECT_EQ(unit.coloredRenderers[0].renderer->materials()[1].color, Color{});
  // Free units are every faction's enemies and nobody's own.
  EXPECT_EQ(Faction(0).EnemyUnits.size(), 1u);
  EXPECT_EQ(Faction(1).EnemyUnits.size(), 1u);
  EXPECT_TRUE(Faction(0).Units.empty());
}

TEST_F(FactionEntityTest, AMaterialIndexOutsideTheRendererIsReportedAndChangesNothing) {
  Unit& unit = SpawnUnit(*worker, {0, 0, 0}, 0);
  // Changed between spawning and the first Step, since the tint is applied in that frame. The body
  // has two materials, so 0 and 1 are the valid indices.
  unit.coloredRenderers[0].materialID = 5;
  Step();
  EXPECT_TRUE(log.Contains(
      "[Faction Entity]: Material ID 5 is outside the material list of renderer 'Model' (2 "
      "materials)."));
  EXPECT_EQ(unit.coloredRenderers[0].renderer->materials()[1].color, Color{});
}

// An owned unit shows its faction colour and ignores the white passed in, while a free one uses
// the given colour. Alpha becomes 0.5 either way, from 1 as well as from 0.2.
TEST_F(FactionEntityTest, TheSelectionPlaneAlwaysHasHalfAlpha) {
  Unit& owned = SpawnUnit(*worker, {0, 0, 0}, 0);
  Unit& free = SpawnUnit(*worker, {3, 0, 0}, 0, nullptr, true);
  Step();
  owned.EnableSelectionPlane({}, Color{1, 1, 1, 1});
  free.EnableSelectionPlane({}, Color{0.9f, 0.1f, 0.1f, 0.2f});
  EXPECT_TRUE(owned.plane->activeSelf());
  EXPECT_EQ(owned.PlaneRenderer->material().color, (Color{0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_EQ(free.PlaneRenderer->material().color, (Color{0.9f, 0.1f, 0.1f, 0.5f}));
  owned.DisableSelectionPlane();
  EXPECT_FALSE(owned.plane->activeSelf());
}

TEST_F(FactionEntityTest, AFlashBlinksThePlaneUntilItsTimeRunsOut) {
  Unit& unit = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  // The first number is the total time and the second the gap between blinks, both in seconds.
  unit.EnableSelectionFlash(1.0f, 0.2f, Color{1, 0, 0, 1});
  EXPECT_TRUE(unit.plane->activeSelf());  // the first blink is immediate
  EXPECT_TRUE(unit.IsInvoking("SelectionFlash"));
  int toggles = 0;
  bool last = true;
  for (int i = 0; i < 15; ++i) {  // 0.5 s
    Step(1, 0.1f / 3.f);
    if (unit.plane->activeSelf() != last) ++toggles;
    last = unit.plane->activeSelf();
  }
  // With the plane on at 0 s, blinks at 0.2 and 0.4 s fall inside the half second, giving two
  // changes.
  EXPECT_GE(toggles, 2);
  // Another 20 frames at the default 30 per second bring the total to about 1.17 s, past the 1 s
  // limit.
  Step(20);
  EXPECT_FALSE(unit.isFlashActive);
  EXPECT_FALSE(unit.plane->activeSelf());
  EXPECT_FALSE(unit.IsInvoking("SelectionFlash"));
}

TEST_F(FactionEntityTest, ANewFlashReplacesTheRunningOne) {
  Unit& unit = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  unit.EnableSelectionFlash(0.3f, 0.2f, Color{1, 0, 0, 1});
  // Six frames are 0.2 s, so the first flash still has about 0.1 s left when the second call
  // replaces it.
  Step(6);
  unit.EnableSelectionFlash(2.0f, 0.5f, Color{0, 1, 0, 1});
  EXPECT_FLOAT_EQ(unit.flashTimer, 2.0f);
  EXPECT_EQ(unit.PlaneRenderer->material().color, (Color{0, 1, 0, 1}));
  Step(30);  // 1 s: the first flash's time is long gone, the new one still runs
  EXPECT_TRUE(unit.isFlashActive);
  // One blink every 0.5 s: two in that second, not the old 0.2 s rhythm as well.
  EXPECT_TRUE(unit.IsInvoking("SelectionFlash"));
  // Brings the second flash to about 2.33 s, beyond its 2 s.
  Step(40);
  EXPECT_FALSE(unit.isFlashActive);
}

TEST_F(FactionEntityTest, AnEntityWithoutAPlaneIsReportedAndStillJoinsItsFaction) {
  // Cleared on the template before spawning, so the unit is without a plane from the start. SetUp
  // builds a new template for each test, so the change does not spread.
  worker->GetComponent<Unit>()->plane = nullptr;
  Unit& unit = SpawnUnit(*worker, {0, 0, 0}, 0);
  Step();
  EXPECT_TRUE(log.Contains(
      "[Faction Entity]: You must attach a plane object for the faction entity and assign it to "
      "'Plane' in the inspector."));
  EXPECT_EQ(Faction(0).Units.size(), 1u);
  unit.EnableSelectionFlash(1, 0.2f, Color{});  // nothing to blink, nothing breaks
  // 40 frames are about 1.33 s: the timer has to run out and clear the flag even though there is
  // no plane to switch.
  Step(40);
  EXPECT_FALSE(unit.isFlashActive);
}

}  // namespace
}  // namespace rts
