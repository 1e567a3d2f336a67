#include "platform/FileLock.h"

#include <windows.h>

#include "platform/Files.h"

namespace platform {
namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Every sharing mode is granted, so that any run can open the lock file to
// wait for it; the lock is on its whole range, past its (empty) end.
FileLock::Result FileLock::Take(const std::string& lockPath, bool wait) {
  Unlock();
  error_.clear();
  HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = LastErrorText();
    return Result::Failed;
  }
  OVERLAPPED whole{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return Result::Locked;
  }
  const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
  if (!busy) error_ = LastErrorText();
  CloseHandle(file);
  return busy ? Result::Busy : Result::Failed;
}

void FileLock::Unlock() {
  if (!locked()) return;
  OVERLAPPED whole{};
  UnlockFileEx(HandleOf(handle_), 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(HandleOf(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
