#pragma once
// CPU time the process has used, in seconds, for measurements of what a
// real wait costs besides its length. std::clock is processor time on Linux
// but wall time in the Windows C runtime, so Windows asks the kernel.

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <ctime>
#endif

namespace benchsupport {

inline double ProcessCpuSeconds() {
#if defined(_WIN32)
  // FILETIME counts in units of 100 ns.
  constexpr double kSecondsPerUnit = 1e-7;
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
  const auto units = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (units(kernel) + units(user)) * kSecondsPerUnit;
#else
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

}  // namespace benchsupport
