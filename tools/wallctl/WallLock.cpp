/*
 * Takes a wall's lock with a try that does not block, then either refuses or announces the wait
 * and blocks until the lock is free.
 */
#include "tools/wallctl/WallLock.h"

#include <iostream>

namespace wallctl {
namespace {

// The reason comes from the lock object, so pass the one whose attempt just failed.
JobError LockFailure(const std::string& path, const platform::FileLock& lock) {
  return Failure("cannot lock the wall through " + path + ": " + lock.error());
}

}  // namespace

platform::FileLock HoldWall(const Options& options) {
  const std::string path = platform::LockPathOf(options.wallFile);
  platform::FileLock lock;
  switch (lock.TryLock(path)) {
    case platform::FileLock::Result::Locked:
      return lock;
    case platform::FileLock::Result::Failed:
      throw LockFailure(path, lock);
    case platform::FileLock::Result::Busy:
      break;
  }
  if (options.noWait) {
    throw JobError(ExitCode::NoConnection, "another wallctl run is using the wall " + options.wallFile +
                                               "; nothing was done (without --no-wait this run waits for it)");
  }
  // Printed and flushed before the blocking call, which may not return until the other run ends.
  std::cerr << "wallctl: another wallctl run is using the wall " << options.wallFile << "; waiting for it to end\n"
            << std::flush;
  if (lock.Lock(path) != platform::FileLock::Result::Locked) throw LockFailure(path, lock);
  return lock;
}

}  // namespace wallctl
