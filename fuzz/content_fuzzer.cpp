// libFuzzer target for the content loader: the shipped content tree with one file replaced by
// (or, past the last index, joined by) the fuzzer's input. The first byte picks the file; the
// rest is its text. A load must end in "valid" or in precise errors, never in a crash, a
// sanitizer report, a hang or an error line without its file and JSON pointer.
//
// With RTS_FUZZ_WRITE_SEEDS=DIR set, the program writes the seed corpus (one input per shipped
// file) and a dictionary of the tree's keys and names (DIR/content.dict) instead, then exits;
// `./rts fuzz` does this before each run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/content_check.h"
#include "platform/log.h"

namespace {

std::vector<std::pair<std::string, std::string>>& Tree() {
  static std::vector<std::pair<std::string, std::string>> files;
  return files;
}

/// "file: /pointer: message" with a file of the tree and a pointer that starts with '/'.
bool WellFormed(const std::string& error,
                const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) {
    if (error.compare(0, name.size(), name) != 0) continue;
    if (error.compare(name.size(), 3, ": /") != 0) continue;
    const auto rest = error.find(": ", name.size() + 2);
    return rest != std::string::npos && rest + 2 < error.size();
  }
  return false;
}

/// Collects every key and string of a document: the words a mutation should try.
void Words(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_string()) out.insert(j.get<std::string>());
  if (j.is_object())
    for (auto& [k, v] : j.items()) {
      out.insert(k);
      Words(v, out);
    }
  if (j.is_array())
    for (auto& v : j) Words(v, out);
}

void WriteSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "seeds");
  std::set<std::string> words = {"1e999", "-1e400", "1e308", "-1", "0", "0.5", "2147483648",
                                 "4294967305", "18446744073709551615", "null", "true", "[]", "{}"};
  for (std::size_t i = 0; i < Tree().size(); ++i) {
    std::ofstream out(dir / "seeds" / ("file" + std::to_string(i)), std::ios::binary);
    out.put(static_cast<char>(i));
    out << Tree()[i].second;
    Words(nlohmann::json::parse(Tree()[i].second, nullptr, false), words);
  }
  std::ofstream dict(dir / "content.dict");  // named after the target, as ./rts expects
  for (const std::string& w : words) {
    if (w.empty() || w.size() > 64 ||
        std::any_of(w.begin(), w.end(), [](char c) { return c < 0x20 || c > 0x7e; }))
      continue;
    dict << '"';
    for (char c : w) {
      if (c == '"' || c == '\\') dict << '\\';
      dict << c;
    }
    dict << "\"\n";
  }
}

rts::LogCapture* capture = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("RTS_FUZZ_CONTENT");
  const std::filesystem::path root = dir ? dir : RTS_SOURCE_DIR "/content";
  std::vector<std::filesystem::path> paths;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".json") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  for (auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Tree().emplace_back(std::filesystem::relative(p, root).string(), text.str());
  }
  if (Tree().empty()) {
    std::fprintf(stderr, "content_fuzzer: no content under %s\n", root.c_str());
    std::abort();
  }
  if (const char* seeds = std::getenv("RTS_FUZZ_WRITE_SEEDS")) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  // Keep the run's output to findings.
  capture = new rts::LogCapture;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;  // not worth keeping in the corpus
  auto files = Tree();
  const std::size_t pick = data[0] % (files.size() + 1);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (pick == files.size())
    files.emplace_back("fuzz/extra.json", std::move(text));
  else
    files[pick].second = std::move(text);
  capture->Clear();
  rts::Content content;
  const bool ok = content.LoadTexts(files, rts::GameTypes());
  if (ok != content.errors().empty()) {
    std::fprintf(stderr, "content_fuzzer: load result disagrees with its errors\n");
    std::abort();
  }
  for (const auto& e : content.errors())
    if (!WellFormed(e, files)) {
      std::fprintf(stderr, "content_fuzzer: error without file and pointer: %s\n", e.c_str());
      std::abort();
    }
  return 0;
}
