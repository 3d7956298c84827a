// Whole matches on the shipped map, headless.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "game/content_check.h"
#include "game/match_runner.h"
#include "match/game_manager.h"
#include "platform/log.h"
#include "platform/nav/nav_world.h"
#include "platform/terrain.h"
#include "support/shipped_content.h"

namespace rts {
namespace {

class GreenValleyTest : public testing::ShippedContentTest {};

// The state hash of a match played alone in a fresh `rts sim` process.
std::string HashOfAFreshProcess(const MatchOptions& o) {
  const std::string cmd =
      fmt::format("'{}' sim --map {} --seed {} --seconds {} --report json --quiet --content '{}'",
                  RTS_BINARY, o.map, o.seed, o.seconds, RTS_SOURCE_DIR "/content");
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = pclose(pipe);
  if (status != 0) return fmt::format("exit status {}: {}", status, out);
  return nlohmann::json::parse(out)["state_hash"].get<std::string>();
}

TEST_F(GreenValleyTest, MatchesInARowInOneProcessEqualEachMatchPlayedAlone) {
  // Different maps and seeds one after another, so a leftover of an earlier match (a static, a
  // subscription, the clock, a handle) would show in a later one's hash.
  const MatchOptions matches[] = {{"green_valley", 3, 40}, {"proving_ground", 11, 30},
                                  {"green_valley", 8, 40}};
  for (const MatchOptions& o : matches) {
    MatchRunner runner(*content);
    ASSERT_TRUE(runner.Start(o));
    runner.RunToEnd();
    const MatchReport inRow = runner.Report();
    EXPECT_EQ(fmt::format("{:016x}", inRow.stateHash), HashOfAFreshProcess(o))
        << o.map << " seed " << o.seed;
  }
}

TEST_F(GreenValleyTest, SameSeedSameMatchAndTheReportHasEveryKey) {
  auto run = [&](std::uint64_t seed) {
    MatchRunner runner(*content);
    MatchOptions o;
    o.map = "green_valley";
    o.seed = seed;
    o.seconds = 300;
    EXPECT_TRUE(runner.Start(o));
    runner.RunToEnd();
    return runner.Report();
  };
  const MatchReport a = run(5), b = run(5);
  EXPECT_EQ(a.stateHash, b.stateHash);
  EXPECT_GE(a.gameSeconds, 300);
  EXPECT_EQ(a.frames, 9000);
  EXPECT_EQ(a.gameState, "Running");
  ASSERT_EQ(a.factions.size(), 4u);
  EXPECT_EQ(a.factions[0].name, "Player");
  for (const auto& f : a.factions) EXPECT_FALSE(f.lost) << f.name;
  // The player (nobody plays it here) keeps its capital alone; the NPC factions have built.
  EXPECT_EQ(a.factions[0].buildings, 1);
  EXPECT_FALSE(a.factions[0].hasNPC);
  for (std::size_t i = 1; i < a.factions.size(); ++i) {
    EXPECT_TRUE(a.factions[i].hasNPC) << a.factions[i].name;
    EXPECT_GT(a.factions[i].buildings, 1) << a.factions[i].name;
  }
  const auto j = nlohmann::json::parse(a.Json());
  for (const char* key : {"map", "seed", "game_seconds", "wall_seconds", "frames", "game_state",
                          "winner", "factions", "state_hash"})
    EXPECT_TRUE(j.contains(key)) << key;
  for (const char* key : {"name", "lost", "units", "buildings", "population", "max_population",
                          "resources"})
    EXPECT_TRUE(j["factions"][0].contains(key)) << key;
  EXPECT_FALSE(j["factions"][0].contains("npc"));
  for (const char* key : {"level", "units_by_code", "buildings_by_code", "gathered",
                          "territory_ratio"})
    EXPECT_TRUE(j["factions"][1]["npc"].contains(key)) << key;
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(GreenValleyTest, TheRiverIsCrossedOnlyAtItsFords) {
  MatchRunner runner(*content);
  MatchOptions o;
  o.map = "green_valley";
  ASSERT_TRUE(runner.Start(o));
  runner.Frame();
  Scene& s = *runner.scene();
  NavWorld* nav = s.GetSystem<NavWorld>();
  ASSERT_NE(nav, nullptr);
  const Terrain* terrain = s.FindObjectOfType<Terrain>();
  ASSERT_NE(terrain, nullptr);
  // Mid-river, between the fords, is water and not navigable.
  const Vec3 midRiver(67, 0, 62.5f);
  EXPECT_TRUE(terrain->IsWater(midRiver));
  EXPECT_FALSE(nav->SamplePosition(midRiver, 1.0f, kAllNavAreas).has_value());
  // Each ford is dry ground with a mesh on it.
  for (Vec3 ford : {Vec3(63.9f, 0, 30), Vec3(68.6f, 0, 105)}) {
    EXPECT_FALSE(terrain->IsWater(ford)) << ford.x << "," << ford.z;
    EXPECT_TRUE(nav->SamplePosition(ford, 1.5f, kAllNavAreas).has_value()) << ford.x;
  }
  // The player's corner reaches the far bank, by a ford.
  const NavPath path = nav->CalculatePath({25, 0, 25}, {105, 0, 25}, kAllNavAreas, false);
  EXPECT_EQ(path.status, NavPathStatus::PathComplete);
  EXPECT_GT(path.Length(), 80.f);
}

}  // namespace
}  // namespace rts
