// Windows sleep. Sleep alone rounds up to the system tick, 15.6 ms unless a
// program has raised the timer rate, so a 10 ms pause between EEPROM blocks
// would take 15.6 ms. Waits therefore run on a high-resolution waitable timer
// where Windows has one, otherwise on Sleep with a 1 ms timer period for the
// length of the wait. Both wake late by a varying fraction of a millisecond,
// so each is aimed a short lead before the deadline on the performance
// counter and the rest is yielded away: a wait is never short and seldom long.
#include <windows.h>
#include <timeapi.h>

#include "platform/Clock.h"
#include "platform/win32/WaitMethods.h"

namespace platform {
namespace win32 {
namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older SDK headers lack.
constexpr DWORD kHighResolutionTimerFlag = 0x00000002;
constexpr UINT kTimerPeriodMs = 1;
// How far before the deadline a coarse wait aims: about the most each method
// wakes late on a busy machine.
constexpr long long kTimerLeadMicroseconds = 1000;
constexpr long long kSleepLeadMicroseconds = 2000;
constexpr long long kMicrosecondsPerSecond = 1'000'000;
constexpr long long kMillisecondsPerSecond = 1'000;
// Waitable timers count in units of 100 ns; a negative due time is relative.
constexpr long long kTimerUnitsPerSecond = 10'000'000;

long long CounterFrequency() {
  static const long long frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
  }();
  return frequency;
}

long long CounterNow() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

// Counter ticks converted to another unit, without overflowing for waits of
// any int length.
long long TicksIn(long long ticks, long long unitsPerSecond) {
  const long long frequency = CounterFrequency();
  return ticks / frequency * unitsPerSecond + ticks % frequency * unitsPerSecond / frequency;
}

long long TicksOf(long long amount, long long unitsPerSecond) {
  const long long frequency = CounterFrequency();
  return amount / unitsPerSecond * frequency + amount % unitsPerSecond * frequency / unitsPerSecond;
}

// Each thread keeps one timer from its first wait until it ends: a timer made
// and closed per wait would put a system call after the deadline. Null where
// Windows has no high-resolution timers.
class ThreadTimer {
 public:
  ThreadTimer()
      : handle_(CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimerFlag, TIMER_ALL_ACCESS)) {}
  ~ThreadTimer() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE HighResolutionTimer() {
  thread_local const ThreadTimer timer;
  return timer.handle();
}

void SleepTicks(long long ticks) { Sleep(static_cast<DWORD>(TicksIn(ticks, kMillisecondsPerSecond))); }

void WaitOnTimer(HANDLE timer, long long ticks) {
  LARGE_INTEGER due;
  due.QuadPart = -TicksIn(ticks, kTimerUnitsPerSecond);
  if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    SleepTicks(ticks);
  }
}

}  // namespace

bool HasHighResolutionTimer() { return HighResolutionTimer() != nullptr; }

void SleepWith(SleepMethod method, int milliseconds) {
  if (milliseconds <= 0) return;
  const long long deadline = CounterNow() + TicksOf(milliseconds, kMillisecondsPerSecond);
  const HANDLE timer = method == SleepMethod::HighResolutionTimer ? HighResolutionTimer() : nullptr;
  if (timer == nullptr) timeBeginPeriod(kTimerPeriodMs);
  const long long lead =
      TicksOf(timer != nullptr ? kTimerLeadMicroseconds : kSleepLeadMicroseconds, kMicrosecondsPerSecond);

  for (long long remaining = deadline - CounterNow(); remaining > 0; remaining = deadline - CounterNow()) {
    if (remaining <= lead) {
      SwitchToThread();
    } else if (timer != nullptr) {
      WaitOnTimer(timer, remaining - lead);
    } else {
      SleepTicks(remaining - lead);
    }
  }

  if (timer == nullptr) timeEndPeriod(kTimerPeriodMs);
}

}  // namespace win32

void SleepPrecisely(int milliseconds) { win32::SleepWith(win32::SleepMethod::HighResolutionTimer, milliseconds); }

}  // namespace platform
