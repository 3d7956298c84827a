// Armies of the shipped content fighting on the proving ground: a battle runs until one side is
// gone, the same way every time, and archers behind a line of soldiers beat soldiers alone.
#include <gtest/gtest.h>

#include "entities/entity_fixture.h"
#include "game/content_check.h"
#include "platform/random.h"

namespace rts {
namespace {

class ProvingGroundBattleTest : public testing::MatchFixture {
 protected:
  void SetUp() override {
    content = LoadGameContent(RTS_SOURCE_DIR "/content");
    ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  }

  struct Outcome {
    int left[2] = {0, 0};  ///< units of each army still standing
    float seconds = 0;
    std::uint64_t hash = 0;
  };

  /// The map with its own units cleared, then `mixed` (soldiers in front, archers 4 m behind) for
  /// the player against 20 soldiers, fought until one army is gone.
  Outcome Fight(bool mixed, std::uint64_t seed) {
    NewScene("Battle");
    Random::InitState(seed);
    EXPECT_TRUE(content->Populate(*scene, "proving_ground"));
    EXPECT_TRUE(testing::BuildNavigation(*scene));
    Step();
    GameManager& gm = *GameManager::Instance;
    for (int f = 0; f < 2; ++f)
      for (const Ref<Unit>& u : std::vector<Ref<Unit>>(gm.Factions[f].FactionMgr->Units))
        if (u) u->HealthComp->DestroyFactionEntity(false);
    Step();
    const Unit* soldier = content->FindTemplate("soldier")->GetComponent<Unit>();
    const Unit* archer = content->FindTemplate("archer")->GetComponent<Unit>();
    std::vector<Ref<Unit>> armies[2];
    for (int i = 0; i < 10; ++i) {
      const float x = -9 + 2.f * i;
      armies[0].push_back(UnitManager::Instance->CreateUnit(soldier, {x, 0, -4}, 0, nullptr, false));
      armies[0].push_back(UnitManager::Instance->CreateUnit(mixed ? archer : soldier,
                                                            {x, 0, mixed ? -8.f : -6.f}, 0,
                                                            nullptr, false));
      armies[1].push_back(UnitManager::Instance->CreateUnit(soldier, {x, 0, 4}, 1, nullptr, false));
      armies[1].push_back(UnitManager::Instance->CreateUnit(soldier, {x, 0, 6}, 1, nullptr, false));
    }
    Outcome out;
    auto standing = [&](int side) {
      int n = 0;
      for (const Ref<Unit>& u : armies[side])
        if (u && !u->HealthComp->IsDead()) ++n;
      return n;
    };
    for (int frame = 0; frame < 30 * 180; ++frame) {
      Step();
      out.left[0] = standing(0);
      out.left[1] = standing(1);
      if (out.left[0] == 0 || out.left[1] == 0) {
        out.seconds = static_cast<float>(frame) / 30;
        break;
      }
    }
    out.hash = scene->StateHash();
    return out;
  }

  std::unique_ptr<Content> content;
};

TEST_F(ProvingGroundBattleTest, TwentyAgainstTwentyFightUntilOneSideIsGoneTheSameWayTwice) {
  const Outcome a = Fight(true, 4), b = Fight(true, 4);
  EXPECT_TRUE(a.left[0] == 0 || a.left[1] == 0) << a.left[0] << " against " << a.left[1];
  EXPECT_GT(a.seconds, 0);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.left[0], b.left[0]);
  EXPECT_EQ(a.seconds, b.seconds);
}

TEST_F(ProvingGroundBattleTest, ArchersBehindSoldiersBeatTheSameNumberOfSoldiersAlone) {
  const Outcome mixed = Fight(true, 4);
  EXPECT_GT(mixed.left[0], 0);
  EXPECT_EQ(mixed.left[1], 0);
  // The same twenty as soldiers only: an even fight that the mixed army wins by more.
  const Outcome plain = Fight(false, 4);
  EXPECT_GT(mixed.left[0], plain.left[0]);
}

}  // namespace
}  // namespace rts
