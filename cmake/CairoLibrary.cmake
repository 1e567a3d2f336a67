# cairo for wallctl's pictures as wall_cairo: the machine's own on Linux; for
# a Windows cross build (Debian has no cairo for mingw-w64) static libraries
# built once from Debian's source by scripts/build-windows-cairo.sh and kept
# under WALL_DEPENDENCY_CACHE, linked into the program so that it needs no
# DLL beyond Windows' own.
if(TARGET wall_cairo)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  add_library(wall_cairo INTERFACE)
  target_link_libraries(wall_cairo INTERFACE PkgConfig::CAIRO)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/CrossCache.cmake)
message(STATUS "cairo for ${WALL_MINGW_TRIPLE} in ${WALL_DEPENDENCY_CACHE} (built there on first use)")
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-windows-cairo.sh ${WALL_MINGW_TRIPLE} ${WALL_DEPENDENCY_CACHE}
                RESULT_VARIABLE built OUTPUT_VARIABLE cairo_prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT built EQUAL 0 OR NOT EXISTS ${cairo_prefix}/lib/libcairo.a)
  message(FATAL_ERROR "no cairo for ${WALL_MINGW_TRIPLE}: scripts/build-windows-cairo.sh failed")
endif()
message(STATUS "cairo for ${WALL_MINGW_TRIPLE}: ${cairo_prefix}")

find_library(WALL_MINGW_ZLIB NAMES libz.a REQUIRED)
add_library(wall_cairo INTERFACE)
target_include_directories(wall_cairo SYSTEM INTERFACE ${cairo_prefix}/include/cairo)
# The order the static archives need: each after those that use it. cairo
# builds with _FORTIFY_SOURCE, whose checks are GCC's libssp (taken static by
# -static); its win32 surface and fonts draw through GDI and blend through
# msimg32.
target_link_libraries(wall_cairo INTERFACE
  ${cairo_prefix}/lib/libcairo.a ${cairo_prefix}/lib/libpixman-1.a ${cairo_prefix}/lib/libpng16.a ${WALL_MINGW_ZLIB}
  ssp gdi32 msimg32 user32)
