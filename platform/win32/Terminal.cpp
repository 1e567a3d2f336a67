/*
 * Asks the C library whether a standard stream's descriptor is a character device, so NUL counts
 * like a console.
 */
#include "platform/Terminal.h"

#include <io.h>
#include <stdio.h>

namespace platform {

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return _isatty(_fileno(stdin)) != 0;
    case StandardStream::Output: return _isatty(_fileno(stdout)) != 0;
    case StandardStream::Error: return _isatty(_fileno(stderr)) != 0;
  }
  return false;
}

}  // namespace platform
