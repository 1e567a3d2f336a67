// A Windows console. _isatty would also say yes for the NUL device and any
// other character device, from which a question gets no answer; only a
// console has a console mode.
#include <windows.h>

#include "platform/Terminal.h"

namespace platform {
namespace {

DWORD StandardHandleId(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return STD_INPUT_HANDLE;
    case StandardStream::Output: return STD_OUTPUT_HANDLE;
    case StandardStream::Error: return STD_ERROR_HANDLE;
  }
  return STD_INPUT_HANDLE;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  const HANDLE handle = GetStdHandle(StandardHandleId(stream));
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace platform
