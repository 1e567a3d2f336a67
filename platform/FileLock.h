#pragma once
// An exclusive lock that one process at a time holds on a lock file, so that
// a run keeps a wall (and the state file it rewrites) to itself for its whole
// job.
//
// The lock is taken on a file of its own beside the guarded one, e.g.
// "simulated-wall.txt.lock" for "simulated-wall.txt" (LockPathOf): the guarded
// file is replaced by a move, so a lock on it would stay with the old file
// while the next run opens the new one. The lock file is created on first use
// and is never removed or replaced, for the same reason. While held it names
// its holder (a line the holder gives), so that a run that finds the wall in
// use can say by whom; the holder empties it when it lets go. The system
// drops the lock when its holder ends, however it ends.
//
// Locks are per open of the file (flock on Linux, LockFileEx on Windows):
// two FileLock objects exclude each other even in one process.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform_export.h"

namespace platform {

// The lock file that guards the file at `path`.
PLATFORM_EXPORT std::string LockPathOf(const std::string& path);

class PLATFORM_EXPORT FileLock {
 public:
  enum class Result {
    Locked,  // this object holds the lock
    Busy,    // another holder has it (TryLock only)
    Failed,  // the lock file cannot be opened or locked; error() says why
  };

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Takes the lock on `lockPath` when it is free, without waiting, and
  // writes `holder` into the lock file. A caller that means to wait tries
  // first and tells its user before it calls Lock.
  Result TryLock(const std::string& lockPath, std::string_view holder = {});
  // Takes the lock on `lockPath`, waiting as long as another holder keeps it.
  Result Lock(const std::string& lockPath, std::string_view holder = {});
  void Unlock();

  // The holder line of the lock file at `lockPath`, as far as it can be read
  // (printable characters only); empty when it names none.
  static std::string Holder(const std::string& lockPath);

  bool locked() const { return handle_ != kNoHandle; }
  const std::string& error() const { return error_; }

 private:
  // Both take the lock and write the holder line; any lock this object held
  // is released first.
  Result Take(const std::string& lockPath, bool wait, std::string_view holder);

  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // the open lock file: a descriptor or a HANDLE
  std::string error_;
};

}  // namespace platform
