// The two faction types of the shipped content and the maps they are played on: each type starts
// from its own capital and its NPC builds its own buildings and trains its own kinds (no other
// faction's NPC regulates those), a tournament gives each side its type, and mistakes in faction
// data are refused with the file, the field and what was expected.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "economy/resource.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "game/content_check.h"
#include "game/match_runner.h"
#include "game/tournament.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "npc/npc_army_creator.h"
#include "npc/npc_manager.h"
#include "npc/npc_unit_creator.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/terrain.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Files ShippedTree() {
  const fs::path root = fs::path(RTS_SOURCE_DIR) / "content";
  Files files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".json") {
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      files.emplace_back(fs::relative(e.path(), root).string(), text.str());
    }
  std::sort(files.begin(), files.end());
  return files;
}

// Each case adds one file to the shipped tree, so that the templates it names exist.
TEST(FactionTypesContentTest, MistakesInFactionDataNameTheFileTheFieldAndTheExpectation) {
  struct Case {
    const char* file;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"factions/westmen.json",
       R"({"kind": "asset", "type": "FactionTypeInfo", "Code": "westmen", "centerBuilding": "house"})",
       "factions/westmen.json: /centerBuilding: expected a building with a Border (a centre claims "
       "territory), got 'house'"},
      {"factions/westmen.json",
       R"({"kind": "asset", "type": "FactionTypeInfo", "Code": "westmen",
           "populationBuilding": "barracks"})",
       "factions/westmen.json: /populationBuilding: expected a building that adds population, got "
       "'barracks' (addPopulation 0)"},
      {"factions/westmen.json",
       R"({"kind": "asset", "type": "FactionTypeInfo", "Code": "westmen", "capitalBuilding": "worker"})",
       "factions/westmen.json: /capitalBuilding: expected a building template, got 'worker' (no "
       "Building)"},
      {"factions/westmen.json",
       R"({"kind": "asset", "type": "FactionTypeInfo", "Code": "westmen",
           "extraBuildings": ["farm", "archer"]})",
       "factions/westmen.json: /extraBuildings/1: expected a building template, got 'archer' (no "
       "Building)"},
      {"factions/westmen.json",
       R"({"kind": "asset", "type": "FactionTypeInfo", "Code": "westmen",
           "Limits": [{"Code": "house", "MaxAmount": 2}, {"Code": "hous", "MaxAmount": 0}]})",
       "factions/westmen.json: /Limits/1/Code: expected the code of a unit or building, got 'hous'"},
      {"factions/westmen.json",
       R"({"kind": "asset", "type": "FactionTypeInfo", "Code": "settlers"})",
       "factions/westmen.json: /Code: expected a code no other faction type has, got 'settlers' "
       "(also the code of 'settlers')"},
      {"buildings/shrine.json",
       R"({"kind": "template", "name": "Shrine", "components": [{"type": "TaskLauncher",
           "TasksList": [{"Code": "bless", "TaskType": "CustomTask", "FactionSpecific": true,
                          "FactionCode": "highlander"}]}]})",
       "buildings/shrine.json: /components/0/TasksList/0/FactionCode: expected the code of a "
       "faction type (highlanders, settlers), got 'highlander'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Files files = ShippedTree();
    files.emplace_back(c.file, c.json);
    Content content;
    ASSERT_TRUE(content.LoadTexts(files, GameTypes())) << ::testing::PrintToString(content.errors());
    CheckFactionTypes(content);
    EXPECT_THAT(content.errors(), ElementsAre(c.error));
  }
}

class FactionTypesMatchTest : public testing::ShippedContentTest {
 protected:
  /// The unit regulators an NPC trains from the start and those its army creator grows.
  static std::vector<std::string> Names(const std::vector<AssetRef<NPCUnitRegulator>>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r ? r->name : "?");
    return out;
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

};

// Settlers (the player's slot, on autoplay) against highlanders on the highland pass: each starts
// from its own capital, and after eight minutes (before any tournament game there has ended; at a
// quarter of an hour one side may be gone) each has built and trained what its own type has, and
// nothing only the other type has.
TEST_F(FactionTypesMatchTest, EachTypePlaysFromItsOwnCapitalWithItsOwnBuildingsAndKinds) {
  MatchOptions o;
  o.map = "highland_pass";
  o.autoplay = true;
  o.seconds = 480;
  o.check = true;
  o.setup = {{"West", Color{0, 0, 1, 1}, true, 10, "settlers", ""},
             {"East", Color{1, 0, 0, 1}, false, 10, "highlanders", "npc_normal"}};
  MatchRunner runner(*content);
  ASSERT_TRUE(runner.Start(o));
  GameManager& gm = *GameManager::Instance;
  ASSERT_EQ(gm.Factions.size(), 2u);
  const Building* capitals[2] = {gm.Factions[0].CapitalBuilding->GetComponent<Building>(),
                                 gm.Factions[1].CapitalBuilding->GetComponent<Building>()};
  EXPECT_EQ(capitals[0]->GetCode(), "capital");
  EXPECT_EQ(capitals[1]->GetCode(), "clan_hall");
  EXPECT_TRUE(capitals[1]->FactionCapital);
  EXPECT_EQ(gm.Factions[1].CapitalBuilding->transform().position(), gm.Factions[1].CapitalPos);

  // Only the highlanders' NPC regulates spearmen and slingers: a regulator runs whether or not
  // its faction can train the kind, and would change how every other faction plays.
  for (int k = 0; k < 2; ++k) {
    NPCManager* npc = gm.Factions[k].GetNPCMgrIns()->GetComponent<NPCManager>();
    ASSERT_TRUE(npc);
    const auto trained = Names(npc->unitCreator_NPC->independentUnitRegulators);
    const auto army = Names(npc->armyCreator_NPC->armyUnitRegulators);
    SCOPED_TRACE(k);
    EXPECT_EQ(Has(trained, "spearman_regulator_normal"), k == 1);
    EXPECT_EQ(Has(trained, "slinger_regulator_normal"), k == 1);
    EXPECT_EQ(Has(army, "spearman_regulator_normal"), k == 1);
    EXPECT_EQ(Has(army, "slinger_regulator_normal"), k == 1);
    EXPECT_TRUE(Has(army, "soldier_regulator_normal"));
  }

  runner.RunToEnd();
  const MatchReport r = runner.Report();
  EXPECT_EQ(r.checkFailure, "");
  ASSERT_EQ(r.factions.size(), 2u);
  std::map<std::string, int> built[2], trained[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(r.factions[k].hasNPC) << k;
    for (const auto& [code, n] : r.factions[k].npc.buildingsByCode) built[k][code] = n;
    for (const auto& [code, n] : r.factions[k].npc.unitsByCode) trained[k][code] = n;
  }
  // Settlers: houses and outposts, none of the clans' buildings or kinds.
  EXPECT_GT(built[0]["house"] + built[0]["manor"], 0);
  EXPECT_GT(built[0]["outpost"], 0);
  for (const char* code : {"clan_hall", "longhouse", "cairn", "war_lodge"}) EXPECT_EQ(built[0][code], 0) << code;
  for (const char* code : {"spearman", "slinger"}) EXPECT_EQ(trained[0][code], 0) << code;
  // Highlanders: longhouses and cairns (houses and outposts are not theirs), a war lodge, and
  // its spearmen or slingers.
  EXPECT_GT(built[1]["longhouse"], 0);
  EXPECT_GT(built[1]["cairn"], 0);
  EXPECT_GT(built[1]["war_lodge"], 0);
  EXPECT_EQ(built[1]["house"] + built[1]["outpost"] + built[1]["capital"], 0);
  EXPECT_GT(trained[1]["spearman"] + trained[1]["slinger"], 0);
  // Both grew from their four workers.
  for (int k = 0; k < 2; ++k) EXPECT_GT(r.factions[k].units, 7) << k;
}

// A full match on the highland pass between the two types ends with a winner within the hour.
TEST_F(FactionTypesMatchTest, AMatchOnTheHighlandPassBetweenTheTypesEndsWithAWinner) {
  TournamentOptions t;
  t.map = "highland_pass";
  t.seconds = 3600;
  t.sideA = "hard";
  t.sideB = "easy";
  t.typeA = "highlanders";
  t.typeB = "settlers";
  const TournamentGame g = PlayTournamentGame(*content, t, 0);
  EXPECT_EQ(g.error, "");
  EXPECT_EQ(g.winner, 'a');
  EXPECT_LT(g.gameSeconds, t.seconds);
}

TEST_F(FactionTypesMatchTest, ATournamentGivesEachSidesSlotsItsTypeAndOtherwiseKeepsTheMaps) {
  TournamentOptions t;
  t.map = "green_valley";
  t.sideA = "normal";
  t.sideB = "normal";
  t.typeB = "highlanders";
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    const std::vector<FactionChoice> setup = TournamentSetup(*content, t, index);
    const std::string sides = TournamentSlotSides(static_cast<int>(setup.size()), index);
    ASSERT_EQ(setup.size(), 4u);
    for (std::size_t k = 0; k < setup.size(); ++k)
      EXPECT_EQ(setup[k].type, sides[k] == 'b' ? "highlanders" : "settlers") << k;
    EXPECT_EQ(setup[0].name, "Player");
    EXPECT_TRUE(setup[0].playerControlled);
    EXPECT_EQ(setup[1].population, 10);
  }
  t.map = "no_such_map";
  EXPECT_THAT(TournamentSetup(*content, t, 0), IsEmpty());
}

// Wins by start position: a win goes to the slots its side held in that game, whichever side it
// was; draws and games that could not be played count for neither.
TEST(TournamentReportTest, CountsWinsByTheSlotsTheWinnerHeld) {
  TournamentReport report;
  report.options.map = "highland_pass";
  report.options.sideA = report.options.sideB = "normal";
  auto game = [](char winner, bool sideAFirst, const char* error = "") {
    TournamentGame g;
    g.winner = winner;
    g.sideAFirst = sideAFirst;
    g.gameSeconds = 900;
    g.error = error;
    return g;
  };
  report.games = {game('a', true), game('b', true), game('b', false), game('a', false),
                  game('b', false), game('-', true), game('-', false, "crashed")};
  EXPECT_THAT(report.Text(), ::testing::HasSubstr(
                                 "wins by start: even slots 3 (50 %), odd slots 2 (33 %)\n"));
  const nlohmann::json j = nlohmann::json::parse(report.Json());
  EXPECT_EQ(j["wins_even_slots"], 3);
  EXPECT_EQ(j["wins_odd_slots"], 2);
}

// The two-slot maps are fair by construction: turned half round about the middle of the ground,
// each map is itself, with the two slots swapped. So the ground, every resource (its type and
// amount) and every unit and building of one slot have their twins at the turned point.
TEST_F(FactionTypesMatchTest, TheTwoSlotMapsAreTheSameFromEitherStart) {
  for (const char* map : {"twin_isles", "highland_pass"}) {
    SCOPED_TRACE(map);
    MatchRunner runner(*content);
    MatchOptions o;
    o.map = map;
    ASSERT_TRUE(runner.Start(o));
    Scene& scene = *SceneManager::Current();
    const Terrain* ground = scene.FindObjectOfType<Terrain>();
    ASSERT_TRUE(ground);
    const Vec3 middle = ground->origin() + Vec3(ground->size.x, 0, ground->size.y) / 2.f;
    auto turned = [&](Vec3 p) { return Vec3(2 * middle.x - p.x, p.y, 2 * middle.z - p.z); };
    auto near = [](Vec3 a, Vec3 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.z - b.z) < 0.01f; };

    for (float x = 0; x <= ground->size.x; x += 2.5f)
      for (float z = 0; z <= ground->size.y; z += 2.5f) {
        const Vec3 p = ground->origin() + Vec3(x, 0, z);
        ASSERT_NEAR(ground->SampleHeight(p), ground->SampleHeight(turned(p)), 1e-3f)
            << "ground at " << x << ", " << z;
      }

    const auto resources = scene.FindObjectsOfType<Resource>();
    EXPECT_GT(resources.size(), 20u);
    for (const Resource* r : resources) {
      const Vec3 p = r->transform().position();
      const bool twin = std::any_of(resources.begin(), resources.end(), [&](const Resource* t) {
        return t->resourceType.get() == r->resourceType.get() && t->amount == r->amount &&
               near(t->transform().position(), turned(p));
      });
      EXPECT_TRUE(twin) << r->gameObject().name() << " has no twin";
    }

    const auto entities = scene.FindObjectsOfType<FactionEntity>();
    int slotted = 0;
    for (const FactionEntity* e : entities) {
      if (e->IsFree()) continue;
      ++slotted;
      const Vec3 p = e->transform().position();
      const bool twin = std::any_of(entities.begin(), entities.end(), [&](const FactionEntity* t) {
        return !t->IsFree() && t->FactionID() == 1 - e->FactionID() && t->GetCode() == e->GetCode() &&
               near(t->transform().position(), turned(p));
      });
      EXPECT_TRUE(twin) << e->gameObject().name() << " has no twin";
    }
    EXPECT_GE(slotted, 4);
  }
}

}  // namespace
}  // namespace rts
