# GoogleTest for the suite. A native build takes the installed package. A
# cross build compiles the GoogleTest sources that Debian ships for the target
# (nothing is downloaded) and runs the test programs under Wine.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(WALL_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources compiled for cross builds")
if(NOT EXISTS ${WALL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${WALL_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Windows' own threads and locks instead of winpthread's.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
# Gives the targets GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main.
add_subdirectory(${WALL_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
endif()
