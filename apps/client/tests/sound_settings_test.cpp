// The player's sound settings in the preferences folder: read back as written, a missing file
// keeps the defaults, a bad one is named and ignored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/match_world.h"
#include "platform/log.h"
#include "ui/ui_manager.h"

namespace rts::client {
namespace {

TEST(SoundSettings, AWrittenFileReadsBackAndABadOneIsNamedAndIgnored) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "rts_sound_settings_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "sound.json";
  LogCapture log;
  auto reset = [] {
    UIManager::SessionVolume = 1;
    UIManager::SessionMuted = false;
  };

  reset();
  LoadSoundSettings(file);  // none yet
  EXPECT_EQ(UIManager::SessionVolume, 1);
  EXPECT_TRUE(log.lines.empty());

  std::ofstream(file) << R"({"volume": 0.3, "muted": true})";
  LoadSoundSettings(file);
  EXPECT_FLOAT_EQ(UIManager::SessionVolume, 0.3f);
  EXPECT_TRUE(UIManager::SessionMuted);

  for (const char* bad : {"not json", R"({"volume": 2, "muted": false})", R"({"volume": 0.5})",
                          R"({"volume": "loud", "muted": false})"}) {
    SCOPED_TRACE(bad);
    reset();
    log.Clear();
    std::ofstream(file) << bad;
    LoadSoundSettings(file);
    EXPECT_EQ(UIManager::SessionVolume, 1);
    EXPECT_FALSE(UIManager::SessionMuted);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors().front().find(file.string()), std::string::npos);
  }
  reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rts::client
