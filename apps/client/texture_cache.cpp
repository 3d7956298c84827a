#include "client/texture_cache.h"

#include <stb_image.h>

#include "platform/log.h"
#include "platform/render.h"

namespace rts::client {

TextureId TextureCache::Get(const Texture* texture) {
  if (!texture || texture->file.empty()) return 0;
  if (auto it = loaded_.find(texture); it != loaded_.end()) return it->second;
  const std::filesystem::path path = contentDir_ / texture->file;
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  TextureId id = 0;
  if (!pixels) {
    Log::Errorf("rts play: cannot load the image of texture '{}' from {}: {}", texture->name,
                path.string(), stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
  } else {
    id = renderer_.CreateTexture(pixels, w, h);
    stbi_image_free(pixels);
  }
  loaded_[texture] = id;  // a failure is remembered too: one message, then the stand-in colour
  return id;
}

}  // namespace rts::client
