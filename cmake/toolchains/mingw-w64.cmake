# What both Windows cross-builds share (Debian's mingw-w64, posix threads
# variant, which std::thread and std::mutex need). The including toolchain
# file sets CMAKE_SYSTEM_PROCESSOR and WALL_MINGW_TRIPLE first.
#
# The GCC runtime (libgcc, libstdc++, winpthread) is linked statically into
# every DLL and executable, so that the deliverables need nothing beside them
# but Windows' own DLLs and each other.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${WALL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WALL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WALL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WALL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take the archives of the runtime; the DLLs of the
# project are still linked through their import libraries. No time stamp in
# the PE headers: the same sources give the same DLLs, so that a package's
# contents change only when the code does.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# pkg-config must not hand out the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${WALL_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
