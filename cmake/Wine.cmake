# Runs the cross-built Windows programs under Wine: writes bin/wine-run, which
# runs a program in a Wine prefix of this build's own (made on first use),
# headless and without Wine's debug output, and makes it the emulator through
# which CTest starts the test programs. A 32-bit build runs in a 32-bit prefix
# (Debian's wine32), so that nothing 64-bit can stand in for its DLLs.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(WALL_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
  set(WALL_WINE_ARCH win32)
else()
  find_program(WALL_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
  set(WALL_WINE_ARCH win64)
endif()
set(WALL_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/bin/wine-run
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/bin/wine-run)
endif()
