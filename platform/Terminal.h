#pragma once
// Whether a standard stream is an interactive terminal: a host asks before it
// draws progress on a screen or waits for an answer from a person.

#include "platform/platform_export.h"

namespace platform {

enum class StandardStream { Input, Output, Error };

PLATFORM_EXPORT bool IsTerminal(StandardStream stream);

}  // namespace platform
