// The shipped unit and building templates, and a content map in which a mixed group is ordered
// to one point.
#include <gtest/gtest.h>

#include <set>

#include "entity_fixture.h"
#include "game/content_check.h"
#include "platform/content/content.h"

namespace rts {
namespace {

class EntityContentTest : public testing::MatchFixture {
 protected:
  void SetUp() override {
    content = LoadGameContent(RTS_SOURCE_DIR "/content");
    ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  }
  void Load(const char* map) {
    ASSERT_TRUE(content->Populate(*scene, map));
    ASSERT_TRUE(testing::BuildNavigation(*scene));
    Step();
  }
  std::unique_ptr<Content> content;
};

TEST_F(EntityContentTest, TheTemplatesCarryTheirDesignerValues) {
  const Unit* worker = content->FindTemplate("worker")->GetComponent<Unit>();
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->GetCode(), "worker");
  EXPECT_EQ(worker->GetCategory(), "worker");
  EXPECT_EQ(worker->GetPopulationSlots(), 1);
  EXPECT_EQ(worker->animator.get(),
            content->FindTemplate("worker")->Find("Model")->GetComponent<Animator>());
  const GameObject* soldier = content->FindTemplate("soldier");
  EXPECT_EQ(soldier->GetComponent<UnitAttack>()->rangeTypeCode, "melee");
  EXPECT_TRUE(soldier->GetComponent<UnitHealth>()->IsDamageAnimationEnabled());
  const Building* capital = content->FindTemplate("capital")->GetComponent<Building>();
  EXPECT_TRUE(capital->PlacedByDefault());
  EXPECT_EQ(capital->addPopulation, 10);
  EXPECT_EQ(content->FindTemplate("capital")->GetComponent<BuildingHealth>()->builtStates.size(),
            2u);
  EXPECT_EQ(content->FindTemplate("house")->GetComponent<Building>()->GetRadius(), 2.5f);
}

TEST_F(EntityContentTest, UnitsPlacedInTheMapTakeTheirPopulationAndGiveItBackOnce) {
  Load("green_valley");
  GameManager& gm = *GameManager::Instance;
  for (const auto& slot : gm.Factions) {
    int slots = 0;
    for (const Ref<Unit>& u : slot.FactionMgr->Units) slots += u->GetPopulationSlots();
    EXPECT_GT(slots, 0) << slot.Name;
    EXPECT_EQ(slot.GetCurrentPopulation(), slots) << slot.Name;
  }
  // Every unit of the player's faction dies: the count comes back to zero, never below it.
  GameManager::FactionInfo& player = gm.Factions[GameManager::PlayerFactionID];
  const std::vector<Ref<Unit>> units = player.FactionMgr->Units;
  for (const Ref<Unit>& u : units) u->HealthComp->AddHealth(-100000, nullptr);
  Step(5);
  EXPECT_EQ(player.GetCurrentPopulation(), 0);
}

TEST_F(EntityContentTest, BadUnitAndBuildingDataIsReportedWithFileFieldAndExpectation) {
  struct Case {
    const char* unit;
    const char* error;
    const char* health = "";
  };
  const Case cases[] = {
      {R"({"type": "Unit", "plane": "Plane", "animator": "Plane", "populationSlots": "two"})",
       "/components/0/populationSlots: expected a whole number, got \"two\""},
      {R"({"type": "Unit", "animator": "Plane"})",
       "/components/0/plane: expected a path to the entity's selection plane object (required)"},
      {R"({"type": "Unit", "plane": "Plane", "animator": "Plane",
           "coloredRenderers": [{"renderer": "Plane", "materialID": 3}]})",
       "/components/0/coloredRenderers/0/materialID: expected a material index from 0 to 0 (the "
       "renderer has 1 materials), got 3"},
      {R"({"type": "Unit", "plane": "Plane", "animator": "Plane"})",
       "/components/1/maxHealth: expected a whole number from 1 to 1000000, got 0", R"(, "maxHealth": 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Content bad;
    const std::string text = std::string(R"({"kind": "template", "components": [)") + c.unit +
                             R"(, {"type": "UnitHealth")" + c.health +
                             R"(}, {"type": "UnitMovement"},
        {"type": "NavMeshAgent"}],
        "children": [{"name": "Plane", "components": [
          {"type": "MeshRenderer", "materials": [{}]}, {"type": "Animator"}]}]})";
    EXPECT_FALSE(bad.LoadTexts({{"content/units/broken.json", text}}, GameTypes()));
    ASSERT_FALSE(bad.errors().empty());
    EXPECT_EQ(bad.errors()[0], std::string("content/units/broken.json: ") + c.error);
  }
}

TEST_F(EntityContentTest, TwentyUnitsOfTwoKindsEndOnRingsAroundThePointFacingIt) {
  Load("proving_ground");
  GameManager& gm = *GameManager::Instance;
  FactionManager& player = *gm.Factions[0].FactionMgr;
  ASSERT_EQ(player.Units.size(), 20u);
  EXPECT_EQ(player.Buildings.size(), 2u);
  EXPECT_EQ(gm.Factions[0].maxPopulation, 25);  // 10 + capital 10 + house 5

  const Vec3 point{0, 0, 10};
  const std::vector<Ref<Unit>> units = player.Units;
  MovementManager::Instance->Move(units, point, 0, nullptr, InputMode::movement);
  std::set<std::pair<int, int>> spots;
  std::vector<Vec3> goals;
  for (const Ref<Unit>& u : units) {
    ASSERT_TRUE(u->MovementComp->IsMoving()) << u->gameObject().name();
    const Vec3 g = u->MovementComp->navAgent->destination();
    goals.push_back(g);
    spots.insert(
        {static_cast<int>(std::lround(g.x * 100)), static_cast<int>(std::lround(g.z * 100))});
  }
  EXPECT_EQ(spots.size(), units.size());  // no two share a spot

  // Every spot lies on a ring around the point: its distance is a whole number of the group's
  // agent radius (0.5 for workers, which go first, then 0.6 for soldiers from radius 2 on).
  for (std::size_t i = 0; i < units.size(); ++i) {
    const float a = units[i]->MovementComp->GetAgentRadius();
    const float r = DistanceXZ(goals[i], point);
    EXPECT_NEAR(r / 0.5f - std::round(r / 0.5f), 0, 1e-3f) << units[i]->gameObject().name();
    EXPECT_GE(r, a - 1e-3f);
  }

  // Rings are one agent radius apart, closer than two agents can stand, so the crowd does not
  // let every unit onto its own spot: the ones held off stop when the stuck check finds them
  // making no headway. All of them end standing in a crowd round the point, facing it.
  Step(60 * 30);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Unit& u = *units[i];
    SCOPED_TRACE(u.gameObject().name());
    EXPECT_FALSE(u.MovementComp->IsMoving());
    EXPECT_EQ(u.animator->currentStateHash(), AnimatorHash("Idle"));
    const Vec3 at = u.transform().position();
    EXPECT_LT(DistanceXZ(at, point), 8.f);
    Vec3 toPoint = point - at;
    toPoint.y = 0;
    if (glm::length(toPoint) > 0.3f) {
      EXPECT_GT(glm::dot(u.transform().forward(), glm::normalize(toPoint)), 0.9f);
    }
  }
}

TEST_F(EntityContentTest, AUnitOrderedOntoABuildingTakesTheNearestFreeSpotAroundIt) {
  Load("proving_ground");
  Step(5);  // the buildings carve the mesh
  Unit& u = *GameManager::Instance->Factions[0].FactionMgr->Units[0];
  const Vec3 house = scene->Find("House")->transform().position();
  MovementManager& mvt = *MovementManager::Instance;
  mvt.Move(u, house, 0, nullptr, InputMode::movement);
  ASSERT_TRUE(u.MovementComp->IsMoving());
  const Vec3 goal = u.MovementComp->navAgent->destination();
  // The first ring with a free spot, searched as the order does, and its spot nearest the unit.
  const float a = u.MovementComp->GetAgentRadius();
  std::vector<Vec3> ring;
  for (float r = 0; ring.empty(); r += a) ring = mvt.CircleFormation(house, r, u);
  const Vec3 expected = ring[MovementManager::GetClosestPosID(ring, u.transform().position())];
  EXPECT_LT(DistanceXZ(goal, expected), 1e-3f);
  EXPECT_GT(DistanceXZ(goal, house), 2.0f);  // outside the house's footprint
}

TEST_F(EntityContentTest, TheSameOrderGivesTheSameMatchState) {
  auto run = [&] {
    NewScene("Run");
    Random::InitState(7);
    Load("proving_ground");
    const std::vector<Ref<Unit>> units = GameManager::Instance->Factions[0].FactionMgr->Units;
    MovementManager::Instance->Move(units, {5, 0, 5}, 0, nullptr, InputMode::movement);
    Step(300);
    return scene->StateHash();
  };
  const std::uint64_t first = run();
  EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace rts
