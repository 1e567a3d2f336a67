// How closely real waits keep their length: 1,000 waits of 10 ms, the pause
// between EEPROM blocks, through platform::Wait. Reports the elapsed time over
// the time asked for (target: at most 1.005), the shortest single wait (it
// must never be below the time asked for) and the CPU time used per second of
// waiting. On Windows the fallback method (Sleep with a 1 ms timer period) is
// measured as well.
//
// Usage: wait_accuracy [count [milliseconds]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/support/CpuTime.h"
#include "platform/Clock.h"
#if defined(_WIN32)
#  include "platform/win32/WaitMethods.h"
#endif

namespace {

constexpr int kDefaultCount = 1000;
constexpr int kDefaultMilliseconds = 10;
constexpr double kTargetRatio = 1.005;

using Milliseconds = std::chrono::duration<double, std::milli>;

template <typename WaitOnce>
void Measure(const char* what, int count, int milliseconds, WaitOnce waitOnce) {
  double shortest = 0;
  const double cpuBefore = benchsupport::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const auto before = std::chrono::steady_clock::now();
    waitOnce(milliseconds);
    const double took = Milliseconds(std::chrono::steady_clock::now() - before).count();
    shortest = i == 0 ? took : std::min(shortest, took);
  }
  const double elapsed = Milliseconds(std::chrono::steady_clock::now() - start).count();
  const double cpuPerSecond = (benchsupport::ProcessCpuSeconds() - cpuBefore) * 1000.0 / elapsed;
  const double asked = static_cast<double>(count) * milliseconds;
  const double ratio = elapsed / asked;
  std::printf("%s\n  %d waits of %d ms: %.1f ms for %.0f ms, ratio %.4f (%s %.3f)\n", what, count, milliseconds,
              elapsed, asked, ratio, ratio <= kTargetRatio ? "within" : "ABOVE", kTargetRatio);
  std::printf("  shortest wait %.4f ms (%s); CPU %.1f ms per second of waiting (%.1f %% of a core)\n", shortest,
              shortest >= milliseconds ? "none short" : "SHORT", cpuPerSecond * 1000.0, cpuPerSecond * 100.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultCount;
  const int milliseconds = argc > 2 ? std::atoi(argv[2]) : kDefaultMilliseconds;
  if (count <= 0 || milliseconds <= 0) {
    std::fprintf(stderr, "usage: wait_accuracy [count [milliseconds]], both above 0\n");
    return 2;
  }
  platform::SetVirtualTime(false);
#if defined(_WIN32)
  using platform::win32::SleepMethod;
  const bool highResolution = platform::win32::HasHighResolutionTimer();
  Measure(highResolution ? "platform::Wait (high-res timer):" : "platform::Wait (1 ms period):", count, milliseconds,
          platform::Wait);
  Measure("Sleep with 1 ms timer period:", count, milliseconds,
          [](int ms) { platform::win32::SleepWith(SleepMethod::TimerPeriod, ms); });
#else
  Measure("platform::Wait:", count, milliseconds, platform::Wait);
#endif
  return 0;
}
