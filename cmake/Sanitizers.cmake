# Sanitizer builds: one option each; they apply to every target of the build.
if(MOSAIC_ASAN AND MOSAIC_TSAN)
  message(FATAL_ERROR "MOSAIC_ASAN and MOSAIC_TSAN cannot be combined")
endif()
if(MOSAIC_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MOSAIC_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The libFuzzer build (`make fuzz`): every library gets coverage feedback, so
# a fuzz target added for any part of the code needs nothing here.
if(MOSAIC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MOSAIC_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # RapidJSON 1.1 (Debian's) adds to its stack's null pointer before the
  # first allocation, which clang's pointer-overflow check reports on every
  # parse; passed over inside RapidJSON's own headers only.
  if(MOSAIC_ASAN)
    add_compile_options(-fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/ubsan-ignorelist.txt)
  endif()
endif()

# What every program of a sanitizer build links, the test programs and the
# programs they start alike, so that a program behaves the same under the
# sanitizer whoever runs it: AddressSanitizer builds keep loaded modules
# mapped and pass over the start-up allocations of libraries that never free
# them; ThreadSanitizer builds pass over races made wholly inside libraries
# whose synchronisation the sanitizer cannot see. See the two files.
if(MOSAIC_ASAN)
  add_library(mosaic_sanitizer_settings OBJECT ${CMAKE_SOURCE_DIR}/tests/support/KeepModulesLoaded.c)
  # Libraries loaded at run time (Mesa's driver) must find this dlclose.
  set(mosaic_sanitizer_link_options -Wl,--export-dynamic-symbol=dlclose)
elseif(MOSAIC_TSAN)
  add_library(mosaic_sanitizer_settings OBJECT ${CMAKE_SOURCE_DIR}/tests/support/LibraryRaceSuppressions.c)
  # The runtime (a shared library) calls its report hook through its own
  # symbol table, so the program exports the one it defines.
  set(mosaic_sanitizer_link_options -Wl,--export-dynamic-symbol=_ZN6__tsan8OnReportEPKNS_10ReportDescEb)
endif()

# Called once every target is defined: walks all folders of the build and
# gives each program the settings above. A program added anywhere later is
# picked up without naming it here.
function(mosaic_sanitize_programs dir)
  if(NOT TARGET mosaic_sanitizer_settings)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE mosaic_sanitizer_settings)
      target_link_options(${target} PRIVATE ${mosaic_sanitizer_link_options})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    mosaic_sanitize_programs(${sub})
  endforeach()
endfunction()
