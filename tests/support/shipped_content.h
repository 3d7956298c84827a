#pragma once
// A suite that plays the shipped content: loaded once for the whole suite (it takes a while),
// found clean before each test, with the log captured. A fixture that sets up more in its own
// SetUp calls this one's first.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/content_check.h"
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

}  // namespace rts::testing
