/*
 * Defines the function pointers, null until Load fills them in list order from the caller's
 * lookup.
 */
#include "client/gl.h"

namespace rts::client::gl {

#define RTS_GL_DEFINE(type, name) type name = nullptr;
RTS_GL_FUNCTIONS(RTS_GL_DEFINE)
#undef RTS_GL_DEFINE

bool Load(void* (*getProc)(const char*), std::string& missing) {
// Pointers loaded before a failure stay set; the later ones are left untouched.
#define RTS_GL_LOAD(type, name)                  \
  name = reinterpret_cast<type>(getProc(#name)); \
  if (!name) {                                   \
    missing = #name;                             \
    return false;                                \
  }
  RTS_GL_FUNCTIONS(RTS_GL_LOAD)
#undef RTS_GL_LOAD
  return true;
}

}  // namespace rts::client::gl
