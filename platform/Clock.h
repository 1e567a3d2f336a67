#pragma once
// The one clock through which all hardware pacing goes.
//
// By default a wait sleeps with the operating system for the stated
// milliseconds (not a coarse tick more). A test or host may switch the whole
// process to virtual time: each wait is then recorded and returns at once.
// Observers hear of every wait before it starts, for traces and progress bars.

#include "platform/platform_export.h"

namespace platform {

// Pauses the calling thread for `milliseconds` (nothing for 0 or less).
PLATFORM_EXPORT void Wait(int milliseconds);

// Switches the process between real sleeps (false, the default) and virtual
// time (true). Switching resets the virtual elapsed time to 0.
PLATFORM_EXPORT void SetVirtualTime(bool on);
PLATFORM_EXPORT bool IsVirtualTime();

// Moves virtual time on by a device's own time that is not a wait (the
// simulated bus's transfers); observers do not hear of it. Nothing in real
// time, where the device takes its time itself.
PLATFORM_EXPORT void PassVirtualTime(int milliseconds);

// Virtual time since it was switched on (the waits and the time passed), in ms.
PLATFORM_EXPORT long long VirtualElapsed();

// Monotonic time in ms: virtual elapsed time in virtual mode, otherwise the
// operating system's steady clock.
PLATFORM_EXPORT long long Now();

// Called at the start of every wait with its length. Observers run on the
// waiting thread and must not wait themselves.
using WaitObserver = void (*)(int milliseconds, void* context);

constexpr int kMaxWaitObservers = 8;

// Returns a handle for RemoveWaitObserver, or -1 when all slots are taken.
// Register and remove observers while no wait is in progress.
PLATFORM_EXPORT int AddWaitObserver(WaitObserver observer, void* context);
PLATFORM_EXPORT void RemoveWaitObserver(int handle);

// Sleeps with the operating system, bypassing virtual time and observers.
// Used by the clock itself and by benchmarks of its accuracy.
PLATFORM_EXPORT void SleepPrecisely(int milliseconds);

}  // namespace platform
