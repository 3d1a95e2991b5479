# mosaic_library(NAME DIR...): one static library from every source file
# directly inside the given folders. Files added later are picked up when
# CMake runs again (CONFIGURE_DEPENDS), so new classes need no CMake edit.
function(mosaic_library name)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
  else()
    # A folder whose classes are not written yet still gives a target, so
    # everything that links it builds.
    file(WRITE ${CMAKE_BINARY_DIR}/empty/${name}.cpp "// no sources yet\n")
    add_library(${name} STATIC ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
  endif()
  # Includes name their folder: "core/Ref.h", "renderer/Texture2D.h",
  # "kit/GLSurface.h", "game/KGame.h".
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
