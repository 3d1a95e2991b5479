# Every outside library comes from Debian and is found here, once, as an
# imported target named dep::<name>.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 x11)
pkg_check_modules(JAVASCRIPTCORE REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)

foreach(pair sdl2:SDL2 gles2:GLES2 egl:EGL openal:OPENAL sndfile:SNDFILE curl:CURL
             freetype:FREETYPE fontconfig:FONTCONFIG png:PNG jpeg:JPEG tiff:TIFF
             webp:WEBP tinyxml2:TINYXML2 minizip:MINIZIP xxhash:XXHASH webkit:WEBKIT
             javascriptcore:JAVASCRIPTCORE gio:GIO ffmpeg:FFMPEG)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 short)
  list(GET parts 1 prefix)
  add_library(dep::${short} INTERFACE IMPORTED)
  target_link_libraries(dep::${short} INTERFACE PkgConfig::${prefix})
endforeach()

# Header-only libraries: RapidJSON and uthash.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_path(UTHASH_INCLUDE_DIR uthash.h REQUIRED)

# Recast/Detour ships libraries without pkg-config files.
find_path(RECAST_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
find_library(DETOUR_TILE_CACHE_LIBRARY DetourTileCache REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(RECAST_DEBUG_UTILS_LIBRARY DebugUtils REQUIRED)
add_library(dep::recast INTERFACE IMPORTED)
target_include_directories(dep::recast INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(dep::recast INTERFACE ${RECAST_DEBUG_UTILS_LIBRARY} ${DETOUR_CROWD_LIBRARY}
                      ${DETOUR_TILE_CACHE_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})

# What the engine libraries use directly (SDL and the other platform services
# only through kit).
add_library(dep::engine_deps INTERFACE IMPORTED)
target_include_directories(dep::engine_deps INTERFACE ${RAPIDJSON_INCLUDE_DIR} ${UTHASH_INCLUDE_DIR})
target_link_libraries(dep::engine_deps INTERFACE dep::gles2 dep::egl dep::openal ZLIB::ZLIB
                      dep::png dep::jpeg dep::tiff dep::webp dep::freetype dep::tinyxml2
                      dep::minizip dep::xxhash dep::recast ${CMAKE_DL_LIBS})
