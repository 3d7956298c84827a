#pragma once
// A suite that plays the shipped content: loaded once for the whole suite (it takes a while),
// found clean before each test, with the log captured. A fixture that sets up more in its own
// SetUp calls this one's first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/content_check.h"
#include "game/match_runner.h"
#include "platform/content/content.h"
#include "platform/log.h"

namespace rts::testing {

class ShippedContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    content = LoadGameContent(std::filesystem::path(RTS_SOURCE_DIR) / "content").release();
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(content->errors().empty()) << ::testing::PrintToString(content->errors());
  }

  static inline Content* content = nullptr;
  LogCapture log;
};

/// A suite that plays a fresh match of the shipped content in each test (green_valley, seed 1),
/// with no time limit a test could reach. A fixture that sets up more calls this SetUp first.
class ShippedMatchTest : public ShippedContentTest {
 protected:
  void SetUp() override {
    ShippedContentTest::SetUp();
    if (HasFatalFailure()) return;
    runner = std::make_unique<MatchRunner>(*content);
    MatchOptions o;
    o.seconds = 100000;
    ASSERT_TRUE(runner->Start(o));
  }
  void TearDown() override { runner.reset(); }

  std::unique_ptr<MatchRunner> runner;
};

}  // namespace rts::testing
