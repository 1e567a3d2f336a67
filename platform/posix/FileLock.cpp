#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"

namespace platform {
namespace {

// Opens the lock file to write the holder into it; read access is enough for
// flock, and lets an engineer lock a file that another's account created
// (0666 less the umask, as fopen would), without naming the holder.
int OpenLockFile(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
}

// Best effort: a holder that cannot be named still holds the lock.
void WriteHolder(int fd, std::string_view holder) {
  if (::ftruncate(fd, 0) != 0) return;
  if (!holder.empty()) (void)::pwrite(fd, holder.data(), holder.size(), 0);
}

}  // namespace

FileLock::Result FileLock::Take(const std::string& lockPath, bool wait, std::string_view holder) {
  Unlock();
  error_.clear();
  const int fd = OpenLockFile(lockPath);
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
    WriteHolder(fd, holder);
    return Result::Locked;
  }
  const bool busy = errno == EWOULDBLOCK;
  if (!busy) error_ = LastErrorText();
  ::close(fd);
  return busy ? Result::Busy : Result::Failed;
}

void FileLock::Unlock() {
  if (!locked()) return;
  const int fd = static_cast<int>(handle_);
  WriteHolder(fd, {});
  // Closing the only descriptor of this open releases its lock.
  ::close(fd);
  handle_ = kNoHandle;
}

}  // namespace platform
