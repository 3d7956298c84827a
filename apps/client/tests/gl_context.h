#pragma once
// Opening a GL context in the GL tests. Where none can be made the test skips with the reason,
// except under CI (the `CI` environment variable set): there a missing context is a broken
// machine, and a skip would let every GL test pass without running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/client_loop.h"
#include "platform/log.h"

namespace rts::client::testing {

/// Opens `loop` on SDL's offscreen driver; false with the reason (the client's first logged
/// error) when no context could be made.
inline bool OpenGlLoop(ClientLoop& loop, const LoopOptions& options, std::string& reason) {
  bool noDisplay = false;
  LogCapture log;
  if (loop.Open(options, "test", noDisplay)) return true;
  const auto errors = log.Errors();
  reason = errors.empty() ? "no GL context (no error logged)" : errors.front();
  return false;
}

/// A test's window: `width` × `height`, no vsync, the interface at scale 1.
inline LoopOptions TestWindow(int width, int height) {
  LoopOptions options;
  options.window.width = width;
  options.window.height = height;
  options.window.vsync = false;
  options.uiScale = 1;
  return options;
}

/// A file in the temporary folder for this test alone: `stem`, the test's name and the process,
/// so that tests run side by side (ctest -j, or two builds' suites at once) never share one.
inline std::filesystem::path TempPath(const std::string& stem, const std::string& extension = ".png") {
  std::string name = stem;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("_") + info->test_suite_name() + "_" + info->name();
  name += "_" + std::to_string(::getpid()) + extension;
  for (char& c : name)
    if (c == '/') c = '_';
  return std::filesystem::temp_directory_path() / name;
}

/// A world that takes no input and saves every frame it renders to `shot` as a PNG, after
/// `Rendered` has read what it wants of the renderer.
class ShotWorld : public World {
 public:
  std::string shot;
  void Render(Renderer& renderer, Vec2 viewport) override {
    World::Render(renderer, viewport);
    Rendered(renderer);
    std::string error;
    EXPECT_TRUE(SaveScreenshot(shot, static_cast<int>(viewport.x), static_cast<int>(viewport.y),
                               error))
        << error;
  }
  void Frame(const FrameInput&, Vec2) override {}

 protected:
  virtual void Rendered(Renderer&) {}
};

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

}  // namespace rts::client::testing

/// In a test body: opens `loop`, or fails (under CI) or skips (elsewhere) with the reason.
#define RTS_OPEN_GL_OR_SKIP(loop, options)                                                  \
  do {                                                                                       \
    std::string rts_gl_reason_;                                                              \
    if (!::rts::client::testing::OpenGlLoop((loop), (options), rts_gl_reason_)) {           \
      if (::rts::client::testing::InCi())                                                    \
        GTEST_FAIL() << "no GL context although CI is set: " << rts_gl_reason_;              \
      else                                                                                   \
        GTEST_SKIP() << rts_gl_reason_;                                                      \
    }                                                                                        \
  } while (false)
