# Every third-party library comes from Debian's archive (see ./rts setup), except in the browser
# build.
if(RTS_VENDORED_DEPS)
  include(${CMAKE_CURRENT_LIST_DIR}/Vendored.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# Bullet's CMake config is broken on Debian 12; its pkg-config file is fine.
pkg_check_modules(BULLET REQUIRED bullet)

# Recast/Detour ship neither a CMake config nor a pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(${lib}_LIBRARY ${lib} REQUIRED)
  list(APPEND RECAST_LIBRARIES ${${lib}_LIBRARY})
endforeach()
find_library(LZ4_LIBRARY lz4 REQUIRED)

add_library(rts_deps INTERFACE)
target_include_directories(rts_deps SYSTEM INTERFACE ${RECAST_INCLUDE_DIR} ${BULLET_INCLUDE_DIRS})
target_link_libraries(rts_deps INTERFACE
  fmt::fmt nlohmann_json::nlohmann_json glm::glm CLI11::CLI11
  ${RECAST_LIBRARIES} BulletCollision LinearMath ${LZ4_LIBRARY} Threads::Threads)
target_compile_definitions(rts_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
