#include "game/content_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rts {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The shipped content, named relative to its folder.
Files ShippedTree() {
  const fs::path root = fs::path(RTS_SOURCE_DIR) / "content";
  Files files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".json")
      files.emplace_back(fs::relative(e.path(), root).string(), Read(e.path()));
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Each fixture is one file added to the shipped tree (so templates such as "capital" resolve),
// with the exact errors it must give beside it. Fuzz findings are added the same way.
TEST(ContentFindings, EveryFixtureGivesExactlyItsErrors) {
  const fs::path dir = fs::path(RTS_SOURCE_DIR) / "tests/fixtures/content_findings";
  const Files shipped = ShippedTree();
  int fixtures = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".json") continue;
    ++fixtures;
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const fs::path expected = fs::path(e.path()).replace_extension(".errors");
    ASSERT_TRUE(fs::exists(expected)) << "a fixture needs the errors it must give";
    Files files = shipped;
    files.emplace_back(name, Read(e.path()));
    Content content;
    EXPECT_FALSE(content.LoadTexts(files, GameTypes()));
    EXPECT_EQ(content.errors(), Lines(Read(expected)));
  }
  EXPECT_GT(fixtures, 0) << "no fixtures under " << dir;
}

TEST(ContentFindings, TheShippedTreeIsValid) {
  Content content;
  EXPECT_TRUE(content.LoadTexts(ShippedTree(), GameTypes()))
      << ::testing::PrintToString(content.errors());
}

}  // namespace
}  // namespace rts
