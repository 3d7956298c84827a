// Armies of the shipped content fighting on the proving ground: a battle runs until one side is
// gone, the same way every time, archers behind a line of soldiers beat soldiers alone, no kind of
// either faction type beats a mixed army of its type that costs the same, and each kind that
// fights beats the kind it counters.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "entities/entity_fixture.h"
#include "game/content_check.h"
#include "platform/random.h"
#include "tasks/task_launcher.h"
#include "tasks/upgrade.h"

namespace rts {
namespace {

class ProvingGroundBattleTest : public testing::MatchFixture {
 protected:
  void SetUp() override {
    content = LoadGameContent(RTS_SOURCE_DIR "/content");
    ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  }

  struct Outcome {
    int left[2] = {0, 0};  ///< units of each army still standing that can fight
    float seconds = 0;
    std::uint64_t hash = 0;
  };

  /// An army: how many of each kind, front rank first.
  using Army = std::vector<std::pair<std::string, int>>;

  /// What one unit of `kind` costs to train, all resources counted alike: the price of the task
  /// that trains it, or for an upgraded kind the price its upgrade gives that task.
  int Cost(const std::string& kind) const {
    auto sum = [](const std::vector<ResourceManager::Resources>& r) {
      int total = 0;
      for (const auto& e : r) total += e.Amount;
      return total;
    };
    for (const std::string& name : content->TemplateNames()) {
      const GameObject* t = content->FindTemplate(name);
      if (const TaskLauncher* l = t->GetComponent<TaskLauncher>())
        for (const TaskLauncher::TasksVars& task : l->TasksList)
          if (task.TaskType == TaskTypes::CreateUnit &&
              !task.UnitCreationSettings.Prefabs.empty() &&
              task.UnitCreationSettings.Prefabs.front()->GetComponent<Unit>()->GetCode() == kind)
            return sum(task.RequiredResources);
      if (const UnitUpgrade* u = t->GetComponent<UnitUpgrade>())
        for (const TemplateRef& target : u->target)
          if (target && target->GetComponent<Unit>()->GetCode() == kind)
            return sum(u->newTaskInfo.newResources);
    }
    ADD_FAILURE() << "nothing trains " << kind;
    return 1;
  }
  int Cost(const Army& army) const {
    int total = 0;
    for (const auto& [kind, n] : army) total += n * Cost(kind);
    return total;
  }

  /// `a` for faction 0 facing `b` for faction 1 across the middle of the cleared map: each kind
  /// starts a new rank behind the last (ranks of up to ten, 2 m apart, the first 4 m from the
  /// middle), fought until one side has no unit left that can fight (an attack or a converter:
  /// healers alone can neither win nor be caught, they outrun everything but cavalry; a
  /// converted unit fights for its new side) or three minutes are up. Neither side has an NPC
  /// controller, which would lead its army off to the other's capital.
  Outcome Battle(const Army& a, const Army& b, std::uint64_t seed) {
    NewScene("Battle");
    Random::InitState(seed);
    EXPECT_TRUE(content->Populate(*scene, "proving_ground"));
    EXPECT_TRUE(testing::BuildNavigation(*scene));
    GameManager& gm = *GameManager::Instance;
    for (GameManager::FactionInfo& slot : gm.Factions)
      if (GameObject* npc = slot.GetNPCMgrIns()) scene->DestroyImmediate(*npc);
    Step();
    for (int f = 0; f < 2; ++f)
      for (const Ref<Unit>& u : std::vector<Ref<Unit>>(gm.Factions[f].FactionMgr->Units))
        if (u) u->HealthComp->DestroyFactionEntity(false);
    Step();
    // The fight's own draws start here: what the removed controllers drew when they started
    // depends on the NPC templates, which are tuned apart from these fights.
    Random::InitState(seed);
    std::vector<Ref<Unit>> all;
    const Army* armies[2] = {&a, &b};
    for (int side = 0; side < 2; ++side) {
      int rank = 0;
      for (const auto& [kind, n] : *armies[side]) {
        const Unit* tmpl = content->FindTemplate(kind)->GetComponent<Unit>();
        for (int i = 0; i < n; ++i) {
          const float x = -9 + 2.f * (i % 10), z = 4 + 2.f * (rank + i / 10);
          all.push_back(UnitManager::Instance->CreateUnit(tmpl, {x, 0, side == 0 ? -z : z}, side,
                                                          nullptr, false));
        }
        rank += (n + 9) / 10;
      }
    }
    Outcome out;
    auto standing = [&](int side) {
      int n = 0;
      for (const Ref<Unit>& u : all)
        if (u && !u->HealthComp->IsDead() && u->FactionID() == side &&
            (u->AttackComp || u->ConverterComp))
          ++n;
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

// Ten soldiers in front with ten archers behind them, against twenty soldiers.
TEST_F(ProvingGroundBattleTest, TwentyAgainstTwentyFightUntilOneSideIsGoneTheSameWayTwice) {
  const Army mixed = {{"soldier", 10}, {"archer", 10}}, soldiers = {{"soldier", 20}};
  const Outcome a = Battle(mixed, soldiers, 4), b = Battle(mixed, soldiers, 4);
  EXPECT_TRUE(a.left[0] == 0 || a.left[1] == 0) << a.left[0] << " against " << a.left[1];
  EXPECT_GT(a.seconds, 0);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.left[0], b.left[0]);
  EXPECT_EQ(a.seconds, b.seconds);
}

TEST_F(ProvingGroundBattleTest, ArchersBehindSoldiersBeatTheSameNumberOfSoldiersAlone) {
  const Army soldiers = {{"soldier", 20}};
  const Outcome mixed = Battle({{"soldier", 10}, {"archer", 10}}, soldiers, 4);
  EXPECT_GT(mixed.left[0], 0);
  EXPECT_EQ(mixed.left[1], 0);
  // The same twenty as soldiers only: an even fight that the mixed army wins by more.
  const Outcome plain = Battle(soldiers, soldiers, 4);
  EXPECT_GT(mixed.left[0], plain.left[0]);
}

// Each faction type's mixed army is the kinds its NPC fields, in about the shares it fields them,
// melee in front: the same budget spent on any one kind alone (rounded to the nearest whole unit)
// loses to it, from either side of the field. Healers are not in the table: without an attack
// they cannot win a fight whatever they cost.
TEST_F(ProvingGroundBattleTest, NoKindAloneBeatsAMixedArmyOfItsTypeThatCostsTheSame) {
  const Army settlers = {{"soldier", 7}, {"cavalry", 2}, {"archer", 5}};
  const Army highlanders = {{"spearman", 7}, {"cavalry", 2}, {"slinger", 5}};
  struct Case {
    const char* kind;
    const Army* mixed;
  };
  const Case cases[] = {{"soldier", &settlers},    {"veteran", &settlers},
                        {"archer", &settlers},     {"cavalry", &settlers},
                        {"converter", &settlers},  {"spearman", &highlanders},
                        {"slinger", &highlanders}, {"cavalry", &highlanders}};
  for (const Case& c : cases) {
    const int budget = Cost(*c.mixed);
    const int n = static_cast<int>(std::lround(static_cast<double>(budget) / Cost(c.kind)));
    const Army alone = {{c.kind, n}};
    SCOPED_TRACE(::testing::Message()
                 << n << " " << c.kind << " (" << Cost(alone) << ") against "
                 << (c.mixed == &settlers ? "settlers" : "highlanders") << " (" << budget << ")");
    const Outcome mixedFirst = Battle(*c.mixed, alone, 4);
    EXPECT_GT(mixedFirst.left[0], 0);
    EXPECT_EQ(mixedFirst.left[1], 0);
    const Outcome aloneFirst = Battle(alone, *c.mixed, 4);
    EXPECT_EQ(aloneFirst.left[0], 0);
    EXPECT_GT(aloneFirst.left[1], 0);
    // The balance notes' table: `--gtest_output=xml` lists the survivors of each fight.
    RecordProperty(fmt::format("{} {} against {}", n, c.kind,
                               c.mixed == &settlers ? "settlers" : "highlanders"),
                   fmt::format("mixed army keeps {} / {}", mixedFirst.left[0], aloneFirst.left[1]));
  }
}

// Every kind that fights has a kind it beats at the same cost (about 600 of each), from either
// side of the field: none is only ever the losing side.
TEST_F(ProvingGroundBattleTest, EachKindBeatsTheKindItCountersAtTheSameCost) {
  struct Case {
    const char* winner;
    const char* loser;
  };
  const Case cases[] = {{"soldier", "cavalry"}, {"veteran", "soldier"}, {"archer", "veteran"},
                        {"cavalry", "archer"},  {"cavalry", "slinger"}, {"spearman", "cavalry"},
                        {"slinger", "archer"}};
  auto army = [&](const char* kind) {
    return Army{{kind, static_cast<int>(std::lround(600.0 / Cost(kind)))}};
  };
  for (const Case& c : cases) {
    const Army w = army(c.winner), l = army(c.loser);
    SCOPED_TRACE(::testing::Message()
                 << w[0].second << " " << c.winner << " against " << l[0].second << " " << c.loser);
    const Outcome first = Battle(w, l, 4), second = Battle(l, w, 4);
    EXPECT_GT(first.left[0], 0);
    EXPECT_EQ(first.left[1], 0);
    EXPECT_EQ(second.left[0], 0);
    EXPECT_GT(second.left[1], 0);
    RecordProperty(fmt::format("{} {} against {} {}", w[0].second, c.winner, l[0].second, c.loser),
                   fmt::format("winner keeps {} / {}", first.left[0], second.left[1]));
  }
}

}  // namespace
}  // namespace rts
