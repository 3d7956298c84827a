/*
 * Loads a texture asset's image on first request and answers from memory afterwards. Get and Size
 * both go through Load, so whichever is called first does the reading and uploading. Results are
 * keyed by the asset's address.
 */
#include "client/texture_cache.h"

#include <stb_image.h>

#include "platform/log.h"
#include "platform/render.h"

namespace rts::client {

TextureId TextureCache::Get(const Texture* texture) { return Load(texture).id; }
Vec2 TextureCache::Size(const Texture* texture) { return Load(texture).size; }

const TextureCache::Loaded& TextureCache::Load(const Texture* texture) {
  static const Loaded kNone;
  if (!texture || texture->file.empty()) return kNone;
  if (auto it = loaded_.find(texture); it != loaded_.end()) return it->second;
  const std::filesystem::path path = contentDir_ / texture->file;
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb_image return four channels per pixel whatever the file holds.
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  Loaded loaded;
  if (!pixels) {
    Log::Errorf("rts play: cannot load the image of texture '{}' from {}: {}", texture->name,
                path.string(), stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
  } else {
    loaded.id = renderer_.CreateTexture(pixels, w, h);
    // The size stays zero when no texture was created.
    if (loaded.id) loaded.size = {static_cast<float>(w), static_cast<float>(h)};
    stbi_image_free(pixels);
  }
  // A failure is remembered too: one message, then the stand-in colour.
  return loaded_[texture] = loaded;
}

}  // namespace rts::client
