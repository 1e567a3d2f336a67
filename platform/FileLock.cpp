/*
 * Moving hands the open handle to another object, and both ways of locking end in Take, which
 * differs only in whether it waits.
 */
#include "platform/FileLock.h"

#include <utility>

namespace platform {

std::string LockPathOf(const std::string& path) { return path + ".lock"; }

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), error_(std::move(other.error_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Otherwise the handle held here would be overwritten and its lock never released.
    Unlock();
    handle_ = std::exchange(other.handle_, kNoHandle);
    error_ = std::move(other.error_);
  }
  return *this;
}

FileLock::~FileLock() { Unlock(); }

FileLock::Result FileLock::TryLock(const std::string& lockPath) { return Take(lockPath, false); }

FileLock::Result FileLock::Lock(const std::string& lockPath) { return Take(lockPath, true); }

}  // namespace platform
