/*
 * Declares one function pointer per OpenGL call from a single macro list, so the set of calls is
 * written down in one place and cannot drift between uses. The pointers are shared state for the
 * whole program and hold nothing usable until Load has filled them. Load therefore has to run, and
 * return true, after a context has been made current and before the first call through any of
 * them. When it returns false, the name in missing is for the error message, and drawing must not
 * start.
 */
#pragma once
// OpenGL entry points, loaded at run time from the current context. Only the functions the
// renderer uses are listed; all of them exist in both OpenGL 3.3 core and OpenGL ES 3.0, so the
// same code drives either context. The pointers live in a namespace so they never collide with
// libGL's exported symbols. In the browser the context is WebGL 2, which is OpenGL ES 3.0.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

#include <string>

// Each entry pairs a pointer type from the GL header with the exact name of the function, and X is
// whatever macro the user of the list passes in. The entries have no separator between them, so X
// must supply its own semicolon or comma. A new function needs one line here, with a backslash on
// every line but the last; a line comment inside the list would swallow the entries after it. Take
// only calls found in both APIs: glPolygonMode, for instance, is in desktop GL but not in ES 3.0.
#define RTS_GL_FUNCTIONS(X)                                                    \
  X(PFNGLGETSTRINGPROC, glGetString)                                           \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                       \
  X(PFNGLGETERRORPROC, glGetError)                                             \
  X(PFNGLVIEWPORTPROC, glViewport)                                             \
  X(PFNGLCLEARCOLORPROC, glClearColor)                                         \
  X(PFNGLCLEARPROC, glClear)                                                   \
  X(PFNGLENABLEPROC, glEnable)                                                 \
  X(PFNGLDISABLEPROC, glDisable)                                               \
  X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                           \
  X(PFNGLDEPTHMASKPROC, glDepthMask)                                           \
  X(PFNGLBLENDFUNCPROC, glBlendFunc)                                           \
  X(PFNGLCULLFACEPROC, glCullFace)                                             \
  X(PFNGLFRONTFACEPROC, glFrontFace)                                           \
  X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                   \
  X(PFNGLREADBUFFERPROC, glReadBuffer)                                         \
  X(PFNGLREADPIXELSPROC, glReadPixels)                                         \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                       \
  X(PFNGLFINISHPROC, glFinish)                                                 \
  X(PFNGLCREATESHADERPROC, glCreateShader)                                     \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                                     \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                                   \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                       \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                             \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                                     \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                   \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                                     \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                       \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                           \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                   \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                         \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                         \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                                           \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                           \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                                           \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                                           \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                                           \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                             \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                               \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                               \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                         \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                                         \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                                         \
  X(PFNGLBUFFERDATAPROC, glBufferData)                                         \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                   \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                       \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)               \
  X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                     \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                         \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                   \
  X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                       \
  X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                 \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                                       \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                 \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                                       \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                   \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                         \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                   \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                 \
  X(PFNGLSCISSORPROC, glScissor)                                               \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                               \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                         \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                               \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                     \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)               \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                 \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                             \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                       \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                             \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)

namespace rts::client::gl {

// Turns one entry into one declaration: X(PFNGLCLEARPROC, glClear) becomes extern PFNGLCLEARPROC
// glClear; with the semicolon coming from here. The extern matters because a header is compiled
// into every source file that includes it: without it each of them would define its own glClear
// pointer and the link would fail on duplicates. Every pointer thus needs exactly one definition,
// in one source file, inside this same namespace.
#define RTS_GL_DECLARE(type, name) extern type name;
// Expands to all the declarations at once, so a misspelt type in any entry is reported against
// this line as well as the list. The helper macro is dropped right after, while RTS_GL_FUNCTIONS
// stays defined, so a source file can expand it again with another X, for example one that uses
// #name to get the string to look up. Code inside this namespace finds these pointers before any
// global prototype of the same name.
RTS_GL_FUNCTIONS(RTS_GL_DECLARE)
#undef RTS_GL_DECLARE

/// Loads every entry point through `getProc` (SDL_GL_GetProcAddress). On failure `missing`
/// names the first function the driver did not provide.
bool Load(void* (*getProc)(const char*), std::string& missing);

}  // namespace rts::client::gl
