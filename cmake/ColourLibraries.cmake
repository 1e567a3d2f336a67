# The colour libraries of the calibration: Eigen (header-only) as wall_eigen
# and LittleCMS as wall_lcms2.
#
# Debian has no LittleCMS for mingw-w64, so a cross build compiles Debian's
# LittleCMS source, fetched once into a cache outside the build tree by
# scripts/fetch-debian-source.sh. Eigen's headers are the build machine's: they
# hold no C library headers that would shadow the target's.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Eigen3 3.3 REQUIRED NO_MODULE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
  add_library(wall_eigen INTERFACE)
  target_link_libraries(wall_eigen INTERFACE Eigen3::Eigen)
  add_library(wall_lcms2 INTERFACE)
  target_link_libraries(wall_lcms2 INTERFACE PkgConfig::LCMS2)
  return()
endif()

find_path(WALL_EIGEN3_INCLUDE_DIR Eigen/Core PATHS /usr/include/eigen3 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT WALL_EIGEN3_INCLUDE_DIR)
  message(FATAL_ERROR "no Eigen headers in /usr/include/eigen3 (Debian package libeigen3-dev)")
endif()
add_library(wall_eigen INTERFACE)
target_include_directories(wall_eigen SYSTEM INTERFACE ${WALL_EIGEN3_INCLUDE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/CrossCache.cmake)
set(WALL_LCMS2_SOURCE_CACHE ${WALL_DEPENDENCY_CACHE} CACHE PATH "Folder holding Debian's LittleCMS source for cross builds")
file(GLOB lcms2_found ${WALL_LCMS2_SOURCE_CACHE}/lcms2-*/src/cmscgats.c)
if(NOT lcms2_found)
  message(STATUS "Fetching Debian's LittleCMS source into ${WALL_LCMS2_SOURCE_CACHE}")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh ${WALL_LCMS2_SOURCE_CACHE} lcms2
                  RESULT_VARIABLE fetched)
  file(GLOB lcms2_found ${WALL_LCMS2_SOURCE_CACHE}/lcms2-*/src/cmscgats.c)
  if(NOT fetched EQUAL 0 OR NOT lcms2_found)
    message(FATAL_ERROR "no LittleCMS source in ${WALL_LCMS2_SOURCE_CACHE}: scripts/fetch-debian-source.sh failed")
  endif()
endif()
list(GET lcms2_found 0 lcms2_file)
get_filename_component(lcms2_src ${lcms2_file} DIRECTORY)
get_filename_component(lcms2_root ${lcms2_src} DIRECTORY)

enable_language(C)
file(GLOB lcms2_sources ${lcms2_src}/*.c)
add_library(wall_lcms2 STATIC ${lcms2_sources})
target_include_directories(wall_lcms2 SYSTEM PUBLIC ${lcms2_root}/include)
# Someone else's code: its warnings are not ours to fix.
target_compile_options(wall_lcms2 PRIVATE -w)
