#pragma once
// Ctrl-C as a flag: a host that must not stop between two transfers of a
// long write catches it and stops at a point of its own choosing, saying how
// far the write got. SIGINT on Linux; Ctrl-C and Ctrl-Break at the console on
// Windows.

#include "platform/platform_export.h"

namespace platform {

// From now on Ctrl-C sets the flag instead of ending the process.
PLATFORM_EXPORT void CatchInterrupt();
// Whether Ctrl-C has been pressed since CatchInterrupt.
PLATFORM_EXPORT bool Interrupted();

}  // namespace platform
