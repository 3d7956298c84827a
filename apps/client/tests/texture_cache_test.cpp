#include "client/texture_cache.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/render.h"

namespace rts::client {
namespace {

// No GL is touched when a file cannot be read, so this runs anywhere.
TEST(TextureCache, AnUnreadableImageIsSaidOnceAndGivesNoTexture) {
  Renderer renderer;  // not started: nothing may be uploaded
  TextureCache cache(renderer, "/nonexistent/content");
  Texture ring;
  ring.name = "selection_ring";
  ring.file = "textures/ring.png";
  Texture plain;
  plain.name = "plain";
  LogCapture log;
  EXPECT_EQ(cache.Get(&ring), 0u);
  EXPECT_EQ(cache.Get(&ring), 0u);
  EXPECT_EQ(cache.Get(&plain), 0u);  // no file: the colour is the texture, quietly
  EXPECT_EQ(cache.Get(nullptr), 0u);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0],
            "rts play: cannot load the image of texture 'selection_ring' from "
            "/nonexistent/content/textures/ring.png: can't fopen");
}

}  // namespace
}  // namespace rts::client
