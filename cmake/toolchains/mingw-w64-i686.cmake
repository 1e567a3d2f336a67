# Cross-build for 32-bit Windows with Debian's mingw-w64: the same code for
# the .NET Framework hosts that run as 32-bit processes.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(WALL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# The windows-x86 preset adds -msse2 -mfpmath=sse: doubles in SSE2 registers,
# as on x86-64, since the x87 unit's 80-bit intermediates would round the
# colour arithmetic (the simulated wall's light, the gain solver) otherwise
# than the 64-bit builds do. Every CPU that runs a current Windows has SSE2.
