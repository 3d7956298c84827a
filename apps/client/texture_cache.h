#pragma once
// Images of the content's Texture assets, loaded on first use from the content folder.
#include <filesystem>
#include <map>

#include "client/renderer.h"

namespace rts {
class Texture;
}

namespace rts::client {

class TextureCache {
 public:
  TextureCache(Renderer& renderer, std::filesystem::path contentDir)
      : renderer_(renderer), contentDir_(std::move(contentDir)) {}

  /// The texture's image, or 0 when it names no file or the file cannot be read (said once, with
  /// the asset and the path; the asset's stand-in colour is drawn instead).
  TextureId Get(const Texture* texture);
  /// The image's size in pixels (0, 0 when it has none).
  Vec2 Size(const Texture* texture);

 private:
  struct Loaded {
    TextureId id = 0;
    Vec2 size{0, 0};
  };
  const Loaded& Load(const Texture* texture);

  Renderer& renderer_;
  std::filesystem::path contentDir_;
  std::map<const Texture*, Loaded> loaded_;  ///< assets live as long as the content
};

}  // namespace rts::client
