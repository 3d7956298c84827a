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

}  // namespace rts
