/*
 * Sends each line to the innermost live LogCapture, or to stderr when there is none. Captures form
 * a stack through one global pointer: construction pushes, destruction puts the previous one back,
 * so they must end in reverse order of creation. The query methods return copies in logging order.
 */
#include "platform/log.h"

#include <cstdio>

namespace rts {
namespace {
LogCapture* g_capture = nullptr;
bool g_verbose = false;

void Write(LogLevel level, std::string_view text) {
  // Tested before the verbosity filter, so a capture receives Info lines even when verbose is off.
  if (g_capture) {
    g_capture->lines.push_back({level, std::string(text)});
    return;
  }
  if (level == LogLevel::Info && !g_verbose) return;
  // The explicit length is needed because a string_view need not end in a null.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::SetVerbose(bool verbose) { g_verbose = verbose; }

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : lines) out.push_back(l.text);
  return out;
}
std::vector<std::string> LogCapture::Errors() const {
  std::vector<std::string> out;
  for (auto& l : lines)
    if (l.level == LogLevel::Error) out.push_back(l.text);
  return out;
}
std::vector<std::string> LogCapture::Infos() const {
  std::vector<std::string> out;
  for (auto& l : lines)
    if (l.level == LogLevel::Info) out.push_back(l.text);
  return out;
}
bool LogCapture::Contains(std::string_view text) const {
  for (auto& l : lines)
    if (l.text == text) return true;
  return false;
}

}  // namespace rts
