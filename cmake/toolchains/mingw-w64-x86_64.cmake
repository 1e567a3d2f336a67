# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads
# variant, which std::thread and std::mutex need).
#
# The GCC runtime (libgcc, libstdc++, winpthread) is linked statically into
# every DLL and executable, so that the deliverables need nothing beside them
# but Windows' own DLLs and each other.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WALL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WALL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WALL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WALL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WALL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take the archives of the runtime; the DLLs of the
# project are still linked through their import libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config must not hand out the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${WALL_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
