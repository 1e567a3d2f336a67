#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"

namespace platform {

// Read access is enough for flock, and lets an engineer lock a file that
// another's account created (0666 less the umask, as fopen would).
FileLock::Result FileLock::Take(const std::string& lockPath, bool wait) {
  Unlock();
  error_.clear();
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = LastErrorText();
    return Result::Failed;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    handle_ = fd;
    return Result::Locked;
  }
  const bool busy = errno == EWOULDBLOCK;
  if (!busy) error_ = LastErrorText();
  ::close(fd);
  return busy ? Result::Busy : Result::Failed;
}

void FileLock::Unlock() {
  if (!locked()) return;
  // Closing the only descriptor of this open releases its lock.
  ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
