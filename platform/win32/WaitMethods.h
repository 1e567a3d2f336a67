#pragma once
// The two ways Windows waits here, for the clock and for the tests and the
// measurement that exercise each of them.

#include "platform/platform_export.h"

namespace platform::win32 {

enum class SleepMethod {
  // A high-resolution waitable timer (Windows 10 version 1803 and later).
  HighResolutionTimer,
  // Sleep with the system timer period raised to 1 ms for the wait.
  TimerPeriod,
};

// Whether this system has high-resolution waitable timers.
PLATFORM_EXPORT bool HasHighResolutionTimer();

// Sleeps for `milliseconds` with the given method; a high-resolution timer
// that the system lacks falls back to the timer period. SleepPrecisely uses
// HighResolutionTimer.
PLATFORM_EXPORT void SleepWith(SleepMethod method, int milliseconds);

}  // namespace platform::win32
