// Linux sleep. A sleeping thread wakes after its deadline by its timer slack
// (50 us by default) plus the time the scheduler takes to run it again:
// 60-170 us on a busy machine, 1.2 % and more of the 10 ms pause between
// EEPROM blocks. So for the length of a wait the thread's slack is lowered
// to its minimum, the sleep ends a margin before the deadline on the
// monotonic clock, and the rest is spent reading the clock until the deadline
// has passed: a wait never ends early, and ends within microseconds after its
// deadline whenever the machine runs the thread in time.
#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

#include "platform/Clock.h"

namespace platform {
namespace {

constexpr long long kNanosecondsPerSecond = 1'000'000'000;
constexpr long long kNanosecondsPerMillisecond = 1'000'000;

// Lateness of an absolute 10 ms sleep with 1 ns slack, measured on a 15-core
// machine at a load of 8 to 12: median 65 us, 90 % within 95 us, 99 % within
// 120 us (rarer wake-ups that come milliseconds late are the scheduler's and
// no margin short of them helps). 300 us covers nearly every wake-up, and the
// clock reading after it costs the margin less the lateness: about 2.5 % of a
// core during 10 ms waits, proportionally less during longer ones.
constexpr long long kPollMarginNanoseconds = 300'000;

// The smallest slack the kernel takes; 0 would restore the default instead.
constexpr unsigned long kMinimalTimerSlackNanoseconds = 1;

long long MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

void SleepUntil(long long deadline) {
  const timespec until{static_cast<time_t>(deadline / kNanosecondsPerSecond),
                       static_cast<long>(deadline % kNanosecondsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// The calling thread's timer slack at its minimum while it lives, then back
// to what the thread had: the host's other sleeps keep their own setting.
class MinimalTimerSlack {
 public:
  MinimalTimerSlack() : previous_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    if (lowered()) prctl(PR_SET_TIMERSLACK, kMinimalTimerSlackNanoseconds, 0, 0, 0);
  }
  ~MinimalTimerSlack() {
    if (lowered()) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
  }
  MinimalTimerSlack(const MinimalTimerSlack&) = delete;
  MinimalTimerSlack& operator=(const MinimalTimerSlack&) = delete;

 private:
  // A failed query (-1) leaves the slack alone; so does one already minimal.
  bool lowered() const { return previous_ > static_cast<long>(kMinimalTimerSlackNanoseconds); }
  long previous_;
};

}  // namespace

void SleepPrecisely(int milliseconds) {
  if (milliseconds <= 0) return;
  const long long deadline = MonotonicNow() + milliseconds * kNanosecondsPerMillisecond;
  const MinimalTimerSlack slack;
  const long long wakeUp = deadline - kPollMarginNanoseconds;
  if (MonotonicNow() < wakeUp) SleepUntil(wakeUp);
  // Reading the clock without yielding: a yield hands a waiting thread the
  // rest of the time slice, milliseconds past the deadline on a busy machine.
  while (MonotonicNow() < deadline) {
  }
}

}  // namespace platform
