#pragma once
// One sink for the game's error and information lines. The apps write to stderr; tests install
// a LogCapture and assert exact texts.
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace rts {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);

  template <class... A>
  static void Infof(fmt::format_string<A...> f, A&&... a) {
    Info(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Errorf(fmt::format_string<A...> f, A&&... a) {
    Error(fmt::format(f, std::forward<A>(a)...));
  }

  /// Info lines are dropped unless verbose; errors always go out. Default: errors only.
  static void SetVerbose(bool verbose);
};

/// While alive, every line goes into `lines` instead of stderr. Nests: the innermost wins.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines;

  std::vector<std::string> Texts() const;
  std::vector<std::string> Errors() const;
  std::vector<std::string> Infos() const;
  bool Contains(std::string_view text) const;
  void Clear() { lines.clear(); }

 private:
  LogCapture* previous_;
  friend class Log;
};

}  // namespace rts
