/*
 * Passes ownership of a held lock between objects and reads back who holds a lock file. Both ways
 * of locking go through Take and differ only in whether it waits.
 */
#include "platform/FileLock.h"

#include <fstream>
#include <utility>

namespace platform {

std::string LockPathOf(const std::string& path) { return path + ".lock"; }

// The source is left with kNoHandle, so its destructor does not release the lock that moved here.
FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), error_(std::move(other.error_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    handle_ = std::exchange(other.handle_, kNoHandle);
    error_ = std::move(other.error_);
  }
  return *this;
}

FileLock::~FileLock() { Unlock(); }

FileLock::Result FileLock::TryLock(const std::string& lockPath, std::string_view holder) {
  return Take(lockPath, false, holder);
}

FileLock::Result FileLock::Lock(const std::string& lockPath, std::string_view holder) {
  return Take(lockPath, true, holder);
}

// The file is anyone's to write: only its first line, cut short and without
// control characters, reaches a message.
std::string FileLock::Holder(const std::string& lockPath) {
  constexpr size_t kMaxHolderLength = 200;
  std::ifstream file(lockPath, std::ios::binary);
  std::string line;
  // A file that cannot be opened leaves the line empty.
  std::getline(file, line);
  if (line.size() > kMaxHolderLength) line.resize(kMaxHolderLength);
  // The cast keeps UTF-8 bytes from 0x80 up, which a signed char would make negative and so drop.
  std::erase_if(line, [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; });
  return line;
}

}  // namespace platform
