#pragma once
// Ctrl-C as a flag: a host that must not stop between two transfers of a
// long write catches it and stops at a point of its own choosing, saying how
// far the write got. The same for the requests to end that a terminal or the
// system sends: SIGINT, SIGTERM and SIGHUP on Linux; Ctrl-C, Ctrl-Break, the
// console window closed, logoff and shutdown on Windows.

#include "platform/platform_export.h"

namespace platform {

// The signal that asked the process to end, by its POSIX number (the shells
// report a process it ended as 128 + that number).
enum class StopSignal : int { None = 0, Hangup = 1, Interrupt = 2, Terminate = 15 };

// From now on those requests set the flag instead of ending the process.
// On Windows the system still ends the process a few seconds after the
// console is closed or the session ends.
PLATFORM_EXPORT void CatchInterrupt();
// Whether one has come since CatchInterrupt.
PLATFORM_EXPORT bool Interrupted();
// The first that came; None when none has.
PLATFORM_EXPORT StopSignal InterruptSignal();

}  // namespace platform
