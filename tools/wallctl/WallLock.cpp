#include "tools/wallctl/WallLock.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <utility>

#include "platform/Files.h"
#include "platform/Process.h"

namespace wallctl {
namespace {

// The reason comes from the lock object, so pass the one whose attempt just failed.
JobError LockFailure(const std::string& path, const platform::FileLock& lock) {
  return Failure("cannot lock the wall through " + path + ": " + lock.error());
}

// "process 4242, job 'backup', since 2027-01-02 12:30:05" (local time).
std::string ThisRun(const std::string& jobName) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char since[32];
  std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  return "process " + std::to_string(platform::ProcessId()) + ", job '" + jobName + "', since " + since;
}

// "another wallctl run (process 4242, job 'backup', since ...) is using the wall W"
std::string InUse(const Options& options, const std::string& lockPath) {
  const std::string holder = platform::FileLock::Holder(lockPath);
  return "another wallctl run " + (holder.empty() ? std::string() : "(" + holder + ") ") + "is using the wall " +
         options.wallFile;
}

// Holding the wall, the run's files are its own: what killed runs left
// beside them goes with each file the run writes.
platform::FileLock Held(platform::FileLock lock) {
  platform::RemoveLeftoversOfCommittedFiles();
  return lock;
}

}  // namespace

platform::FileLock HoldWall(const Options& options, const std::string& jobName) {
  const std::string path = platform::LockPathOf(options.wallFile);
  const std::string holder = ThisRun(jobName);
  platform::FileLock lock;
  switch (lock.TryLock(path, holder)) {
    case platform::FileLock::Result::Locked:
      return Held(std::move(lock));
    case platform::FileLock::Result::Failed:
      throw LockFailure(path, lock);
    case platform::FileLock::Result::Busy:
      break;
  }
  if (options.noWait) {
    throw JobError(ExitCode::NoConnection,
                   InUse(options, path) + "; nothing was done (without --no-wait this run waits for it)");
  }
  std::cerr << "wallctl: " << InUse(options, path) << "; waiting for it to end\n" << std::flush;
  if (lock.Lock(path, ThisRun(jobName)) != platform::FileLock::Result::Locked) throw LockFailure(path, lock);
  return Held(std::move(lock));
}

}  // namespace wallctl
