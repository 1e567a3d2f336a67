// Linux sleep: an absolute deadline on the monotonic clock, so that signals
// and scheduling do not stretch or shorten the wait.
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

void SleepPrecisely(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000L;
  if (deadline.tv_nsec >= 1'000'000'000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1'000'000'000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace platform
