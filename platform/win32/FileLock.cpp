#include "platform/FileLock.h"

#include <windows.h>

#include "platform/Files.h"

namespace platform {
namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The lock is on one byte far past the holder line, so that a waiting run can
// still read the line, which Windows would refuse inside a locked range. An
// earlier wallctl locked the whole range, which covers this byte too.
OVERLAPPED LockedByte() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x80000000;
  return at;
}

// Every sharing mode is granted, so that any run can open the lock file to
// wait for it or read its holder. Read access alone locks a file that
// another's account created, without naming the holder.
HANDLE OpenLockFile(const std::string& lockPath) {
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return file;
  return CreateFileA(lockPath.c_str(), GENERIC_READ, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Best effort: a holder that cannot be named still holds the lock.
void WriteHolder(HANDLE file, std::string_view holder) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return;
  DWORD written = 0;
  if (!holder.empty()) WriteFile(file, holder.data(), static_cast<DWORD>(holder.size()), &written, nullptr);
  SetEndOfFile(file);
}

}  // namespace

FileLock::Result FileLock::Take(const std::string& lockPath, bool wait, std::string_view holder) {
  Unlock();
  error_.clear();
  HANDLE file = OpenLockFile(lockPath);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = LastErrorText();
    return Result::Failed;
  }
  OVERLAPPED at = LockedByte();
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(file, flags, 0, 1, 0, &at)) {
    handle_ = reinterpret_cast<std::intptr_t>(file);
    WriteHolder(file, holder);
    return Result::Locked;
  }
  const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
  if (!busy) error_ = LastErrorText();
  CloseHandle(file);
  return busy ? Result::Busy : Result::Failed;
}

void FileLock::Unlock() {
  if (!locked()) return;
  WriteHolder(HandleOf(handle_), {});
  OVERLAPPED at = LockedByte();
  UnlockFileEx(HandleOf(handle_), 0, 1, 0, &at);
  CloseHandle(HandleOf(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
