#include "platform/ConsoleText.h"

namespace platform {

// Terminals here take UTF-8 as it is.
void UseUnicodeConsole() {}

}  // namespace platform
