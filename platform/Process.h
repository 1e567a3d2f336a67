#pragma once
// Choosing the bridge library by name, as a host does: what the loaded one
// offers beyond the six functions, and running the program again with another
// bridge library first on the library search path.

#include <string>

#include "platform/platform_export.h"

namespace platform {

// A function the loaded bridge library exports beyond the six; nullptr when
// it has none of that name.
PLATFORM_EXPORT void* FindBridgeFunction(const char* name);

// The running process's id, as the system's process lists show it.
PLATFORM_EXPORT long ProcessId();

PLATFORM_EXPORT void SetVariable(const std::string& name, const std::string& value);
PLATFORM_EXPORT bool HasVariable(const std::string& name);

// Starts the program again in place of this process, with the same
// arguments and `folder` first on the library search path. Returns false
// when the system cannot (Windows takes the bridge from the program's folder).
PLATFORM_EXPORT bool RestartWithLibraryFolder(const std::string& folder, char** argv);

}  // namespace platform
