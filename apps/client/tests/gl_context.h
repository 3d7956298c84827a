#pragma once
// Opening a GL context in the GL tests. Where none can be made the test skips with the reason,
// except under CI (the `CI` environment variable set): there a missing context is a broken
// machine, and a skip would let every GL test pass without running.
#include <gtest/gtest.h>

#include <cstdlib>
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
