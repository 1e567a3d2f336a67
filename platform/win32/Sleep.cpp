// Windows sleep. Sleep alone rounds up to the system tick, 15.6 ms unless a
// program has raised the timer rate, so a 10 ms pause between EEPROM blocks
// would take 15.6 ms. Waits therefore run on a high-resolution waitable timer
// where Windows has one, otherwise on Sleep with a 1 ms timer period for the
// length of the wait. Both wake late by a varying fraction of a millisecond,
// so each is aimed a lead before the deadline and the rest is spent reading
// the performance counter: a wait is never short and seldom long.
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
// How far before the deadline the sleep ends, from the measured lateness.
// High-resolution timer under Wine, 10 ms waits on a 15-core machine at a
// load of 7 to 10: it wakes 120 to 360 us after the next whole millisecond
// of the time asked for (Wine's timeouts count whole milliseconds), so a
// lead below 1 ms is lost there; 1 ms leaves about 0.7 ms of each 10 ms wait,
// 8 % of a core, to the counter reading. Sleep with a 1 ms period takes whole
// milliseconds and wakes on a timer tick up to a millisecond late, so the
// sleep ends 1 to 2 ms before the deadline; that method exists only for
// systems without the timer.
constexpr long long kTimerLeadMicroseconds = 1000;
constexpr long long kSleepLeadMicroseconds = 1000;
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
  const long long wakeUp =
      deadline - TicksOf(timer != nullptr ? kTimerLeadMicroseconds : kSleepLeadMicroseconds, kMicrosecondsPerSecond);
  // Sleep(0) would only yield, so Sleep takes whole milliseconds.
  const long long shortestSleep = timer != nullptr ? 1 : TicksOf(1, kMillisecondsPerSecond);

  for (long long ahead = wakeUp - CounterNow(); ahead >= shortestSleep; ahead = wakeUp - CounterNow()) {
    if (timer != nullptr) {
      WaitOnTimer(timer, ahead);
    } else {
      SleepTicks(ahead);
    }
  }
  // Reading the counter without yielding: SwitchToThread hands a waiting
  // thread the rest of the time slice, milliseconds past the deadline on a
  // busy machine.
  while (CounterNow() < deadline) {
  }

  if (timer == nullptr) timeEndPeriod(kTimerPeriodMs);
}

}  // namespace win32

void SleepPrecisely(int milliseconds) { win32::SleepWith(win32::SleepMethod::HighResolutionTimer, milliseconds); }

}  // namespace platform
