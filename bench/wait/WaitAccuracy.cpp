// How closely real waits keep their length: 1,000 waits of 10 ms, the pause
// between EEPROM blocks, through platform::Wait, and the elapsed time over the
// time asked for. The target is at most 1.02. On Windows the fallback method
// (Sleep with a 1 ms timer period) is measured as well.
//
// Usage: wait_accuracy [count [milliseconds]]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#if defined(_WIN32)
#  include "platform/win32/WaitMethods.h"
#endif

namespace {

constexpr int kDefaultCount = 1000;
constexpr int kDefaultMilliseconds = 10;
constexpr double kTargetRatio = 1.02;

template <typename WaitOnce>
void Measure(const char* what, int count, int milliseconds, WaitOnce waitOnce) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) waitOnce(milliseconds);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  const double asked = static_cast<double>(count) * milliseconds;
  const double ratio = elapsed.count() / asked;
  std::printf("%-34s %d waits of %d ms: %.1f ms for %.0f ms, ratio %.4f (%s %.2f)\n", what, count, milliseconds,
              elapsed.count(), asked, ratio, ratio <= kTargetRatio ? "within" : "ABOVE", kTargetRatio);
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
