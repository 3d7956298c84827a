// The content checks that need every template loaded: one code per creation task and per NPC
// regulator, reported with the file, the field and what was expected.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/content_check.h"
#include "npc/npc_manager.h"

namespace rts {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

// Tests the game's real content tree as a whole. One test reads its JSON files as pairs of path
// and text, adds two faulty ones in memory, loads them all and runs the check of codes across
// templates; the other loads the tree from disk and looks at the difficulty templates.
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
  // Directory iteration has no fixed order, so sorting gives the same load order on every machine.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(NPCContentTest, ACreationTaskOrRegulatorMixingCodesIsReportedWithItsFileAndField) {
  Files files = ShippedTree();
  // The first template sets the expected code, so the archer at index 1 is the one reported.
  files.emplace_back("buildings/mixed_camp.json", R"({"kind": "template", "name": "Mixed Camp",
    "components": [{"type": "TaskLauncher", "Code": "mixed_camp", "TasksList": [
      {"Code": "train", "TaskType": "CreateUnit",
       "UnitCreationSettings": {"Prefabs": ["soldier", "archer"]}}]}]})");
  files.emplace_back("npc/mixed_regulators.json", R"({"kind": "assets", "items": {
    "mixed_regulator": {"type": "NPCUnitRegulator", "prefabs": ["worker", "house"]}}})");
  Content content;
  // Both faulty files have to load without an error, since their mistakes show up only when
  // templates are compared by CheckEntityCodes.
  ASSERT_TRUE(content.LoadTexts(files, GameTypes())) << ::testing::PrintToString(content.errors());
  CheckEntityCodes(content);
  // The list has to match in full but in any order, so an error in the shipped files would fail
  // this test too.
  EXPECT_THAT(content.errors(),
              ::testing::UnorderedElementsAre(
                  "buildings/mixed_camp.json: /components/0/TasksList/0/UnitCreationSettings/"
                  "Prefabs/1: expected the code 'soldier' of the first template, got 'archer'",
                  "mixed_regulator: /prefabs/1: expected a template with a Unit"));
}

TEST(NPCContentTest, TheShippedNPCTemplatesAreOneBaseWithDifficultyEdits) {
  auto content = LoadGameContent(fs::path(RTS_SOURCE_DIR) / "content");
  ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  for (const char* level : {"npc_easy", "npc_normal", "npc_hard"}) {
    // Asserted before use, as a missing template gives null and the lines below dereference it.
    const GameObject* t = content->FindTemplate(level);
    ASSERT_TRUE(t) << level;
    ASSERT_TRUE(t->GetComponent<NPCManager>()) << level;
    ASSERT_EQ(t->childCount(), 1u) << level;
    EXPECT_EQ(t->GetChild(0)->components().size(), 14u) << level;  // every component kind built
  }
}

}  // namespace
}  // namespace rts
