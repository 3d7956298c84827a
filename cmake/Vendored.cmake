# The browser build: every library compiled from the sources under third_party/ (Debian's x86
# libraries cannot be linked into WebAssembly). Header-only libraries still come from Debian's
# /usr/include, searched after the toolchain's own headers so that its C library wins.
set(RTS_THIRD_PARTY ${PROJECT_SOURCE_DIR}/third_party)
set(RTS_SYSTEM_HEADERS /usr/include)
# The game reports content errors by exception (JSON parsing); Emscripten leaves them off.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Third-party code is not ours to warn about.
function(rts_third_party target)
  target_compile_options(${target} PRIVATE -w)
endfunction()

file(GLOB RECAST_SOURCES
  ${RTS_THIRD_PARTY}/recastnavigation/Recast/Source/*.cpp
  ${RTS_THIRD_PARTY}/recastnavigation/Detour/Source/*.cpp
  ${RTS_THIRD_PARTY}/recastnavigation/DetourCrowd/Source/*.cpp
  ${RTS_THIRD_PARTY}/recastnavigation/DetourTileCache/Source/*.cpp)
add_library(rts_recast STATIC ${RECAST_SOURCES})
target_include_directories(rts_recast SYSTEM PUBLIC
  ${RTS_THIRD_PARTY}/recastnavigation/Recast/Include
  ${RTS_THIRD_PARTY}/recastnavigation/Detour/Include
  ${RTS_THIRD_PARTY}/recastnavigation/DetourCrowd/Include
  ${RTS_THIRD_PARTY}/recastnavigation/DetourTileCache/Include)
rts_third_party(rts_recast)

file(GLOB_RECURSE BULLET_SOURCES
  ${RTS_THIRD_PARTY}/bullet3/src/BulletCollision/*.cpp ${RTS_THIRD_PARTY}/bullet3/src/LinearMath/*.cpp)
add_library(rts_bullet STATIC ${BULLET_SOURCES})
target_include_directories(rts_bullet SYSTEM PUBLIC ${RTS_THIRD_PARTY}/bullet3/src)
rts_third_party(rts_bullet)

add_library(rts_lz4 STATIC ${RTS_THIRD_PARTY}/lz4/lib/lz4.c)
target_include_directories(rts_lz4 SYSTEM PUBLIC ${RTS_THIRD_PARTY}/lz4/lib)
rts_third_party(rts_lz4)

add_library(rts_deps INTERFACE)
target_link_libraries(rts_deps INTERFACE rts_recast rts_bullet rts_lz4)
# fmt header-only; the rest are header-only anyway.
target_compile_definitions(rts_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
                                              FMT_HEADER_ONLY)
target_compile_options(rts_deps INTERFACE "SHELL:-idirafter ${RTS_SYSTEM_HEADERS}")

# SDL2, built once from third_party/SDL2 by ./rts web (its configure step is slow) and found here.
set(RTS_WEB_SDL2 "" CACHE PATH "Where the SDL2 built for the browser is installed")
set(RTS_WEB_SDL2_INCLUDE ${RTS_WEB_SDL2}/include/SDL2)
set(RTS_WEB_SDL2_LIBRARY ${RTS_WEB_SDL2}/lib/libSDL2.a)
if(NOT EXISTS ${RTS_WEB_SDL2_INCLUDE}/SDL.h OR NOT EXISTS ${RTS_WEB_SDL2_LIBRARY})
  message(FATAL_ERROR "RTS_WEB_SDL2='${RTS_WEB_SDL2}' holds no SDL2 built for the browser "
                      "(include/SDL2/SDL.h and lib/libSDL2.a); ./rts web builds one")
endif()
add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE ${RTS_WEB_SDL2_INCLUDE})
target_link_libraries(SDL2::SDL2 INTERFACE ${RTS_WEB_SDL2_LIBRARY})

# Dear ImGui with the SDL2 and OpenGL ES 3 (WebGL 2) backends.
add_library(rts_imgui STATIC
  ${RTS_THIRD_PARTY}/imgui/imgui.cpp ${RTS_THIRD_PARTY}/imgui/imgui_draw.cpp
  ${RTS_THIRD_PARTY}/imgui/imgui_tables.cpp ${RTS_THIRD_PARTY}/imgui/imgui_widgets.cpp
  ${RTS_THIRD_PARTY}/imgui/backends/imgui_impl_sdl.cpp
  ${RTS_THIRD_PARTY}/imgui/backends/imgui_impl_opengl3.cpp
  ${PROJECT_SOURCE_DIR}/web/imgui_stdlib.cpp)
target_include_directories(rts_imgui SYSTEM PUBLIC ${RTS_THIRD_PARTY}/imgui
                           ${RTS_THIRD_PARTY}/imgui/backends ${PROJECT_SOURCE_DIR}/web/include)
target_compile_definitions(rts_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(rts_imgui PRIVATE SDL2::SDL2)
rts_third_party(rts_imgui)

# stb's image reader and writer, compiled once.
add_library(rts_stb STATIC ${PROJECT_SOURCE_DIR}/web/stb.c)
target_compile_options(rts_stb PRIVATE "SHELL:-idirafter ${RTS_SYSTEM_HEADERS}")
rts_third_party(rts_stb)

# What apps/client expects of the desktop's packages.
set(IMGUI_INCLUDE_DIRS ${RTS_THIRD_PARTY}/imgui ${PROJECT_SOURCE_DIR}/web/include)
set(IMGUI_BACKENDS_DIR ${RTS_THIRD_PARTY}/imgui/backends)
set(IMGUI_LINK_LIBRARIES rts_imgui)
set(STB_IMAGE_WRITE_INCLUDE_DIR ${RTS_SYSTEM_HEADERS}/stb)
set(STB_LIBRARY rts_stb)
