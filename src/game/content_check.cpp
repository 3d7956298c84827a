#include "game/content_check.h"

#include "game/game_types.h"

namespace rts {

const TypeRegistry& GameTypes() {
  static const TypeRegistry registry = [] {
    TypeRegistry r;
    RegisterPlatformTypes(r);
    RegisterGameTypes(r);
    return r;
  }();
  return registry;
}

std::unique_ptr<Content> LoadGameContent(const std::filesystem::path& dir) {
  auto content = std::make_unique<Content>();
  content->LoadDirectory(dir, GameTypes());
  return content;
}

std::filesystem::path ContentRoot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path at = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec) return dir;
  fs::path up;
  for (int levels = 0; !at.empty(); ++levels) {
    if (fs::is_directory(at / "maps", ec)) {
      if (levels == 0) return dir;
      fs::path root = (dir / up).lexically_normal();
      return root.has_filename() ? root : root.parent_path();
    }
    if (at == at.parent_path()) break;
    at = at.parent_path();
    up /= "..";
  }
  return dir;
}

}  // namespace rts
