// Windows folders and paths. The C library opens 8-bit paths in the ANSI code
// page, so wide paths are converted to it; a character the code page lacks
// fails the conversion instead of becoming a look-alike ("best fit") that
// would name another file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "platform/FileSystemCalls.h"
#include "platform/Files.h"

namespace platform {
namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

std::string SystemMessage(DWORD code) {
  char* buffer = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0,
                     nullptr);
  std::string text = length > 0 ? std::string(buffer, length) : "system error " + std::to_string(code);
  LocalFree(buffer);
  // The system's messages end in a line end, which would break the caller's line.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string NarrowPath(std::wstring_view widePath) {
  if (widePath.empty() || widePath.size() > static_cast<size_t>(INT_MAX)) return {};
  const int wideLength = static_cast<int>(widePath.size());
  // With UTF-8 as the ANSI code page (a Windows option) every character
  // converts, and Windows refuses the default-character report for it.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  const auto convert = [&](char* out, int size) {
    return WideCharToMultiByte(CP_ACP, flags, widePath.data(), wideLength, out, size, nullptr,
                               utf8 ? nullptr : &usedDefault);
  };
  const int length = convert(nullptr, 0);
  if (length <= 0 || usedDefault) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  if (convert(narrow.data(), length) != length) return {};
  return narrow;
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// The folder holding the folder at `path`: "." for a bare name, "C:\\" for
// "C:\\name".
std::string ParentFolderOf(std::string path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  while (path.size() > 1 && separator(path.back())) path.pop_back();
  const size_t end = path.find_last_of("\\/");
  if (end == std::string::npos) return ".";
  return path.substr(0, end == 0 || path[end - 1] == ':' ? end + 1 : end);
}

// The new folder is an entry of its parent: until the parent is on the disk,
// a power cut can lose the folder with the flushed files inside. NTFS, ReFS
// and FAT flush a folder opened for writing. Best effort: where the account
// may not open the parent so, or its file system cannot flush a folder, the
// entry is left to NTFS's journal, and the folder that was made is kept.
void FlushFolder(const std::string& folder) {
  HANDLE handle = CreateFileA(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(handle);
  CloseHandle(handle);
}

}  // namespace

bool CreateFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) return GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(path);
  FlushFolder(ParentFolderOf(path));
  return true;
}

std::string LastErrorText() { return SystemMessage(GetLastError()); }

namespace os {

Creation CreateNewFile(const std::string& path, const char* mode, std::FILE*& file, std::string& error) {
  // CREATE_NEW fails on anything standing at the name, a link included.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Creation::NameTaken;
    error = SystemMessage(code);
    return Creation::Failed;
  }
  // The C library's stream over the handle: "w" keeps the CR LF line ends
  // Windows files have.
  const int translation = std::strchr(mode, 'b') != nullptr ? _O_BINARY : _O_TEXT;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | translation);
  if (fd == -1) {
    error = std::generic_category().message(errno);
    CloseHandle(handle);
    DeleteFileA(path.c_str());
    return Creation::Failed;
  }
  file = _fdopen(fd, mode);
  if (file == nullptr) {
    error = std::generic_category().message(errno);
    _close(fd);
    DeleteFileA(path.c_str());
    return Creation::Failed;
  }
  return Creation::Created;
}

// A new file takes its permissions from the folder, as the one it replaces did.
void KeepPermissions(const std::string&, std::FILE*) {}

bool SyncToDisk(std::FILE* file, std::string& error) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (FlushFileBuffers(handle)) return true;
  error = LastErrorText();
  return false;
}

// While another process reads the target, or moves its own replacement over
// it, Windows refuses the move for a moment (access denied, sharing
// violation); the move is tried again for up to two seconds before it fails.
constexpr int kMoveAttempts = 200;
constexpr DWORD kMoveRetryMilliseconds = 10;

bool MoveOver(const std::string& from, const std::string& to, std::string& error) {
  for (int attempt = 1;; ++attempt) {
    // Write-through: the move is on the disk, folder entry and all, when this returns.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD code = GetLastError();
    const bool busy = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
    // A folder standing at the target refuses the move for good.
    if (!busy || attempt == kMoveAttempts || FolderExists(to)) {
      error = SystemMessage(code);
      return false;
    }
    Sleep(kMoveRetryMilliseconds);
  }
}

// MOVEFILE_WRITE_THROUGH has already put the folder on the disk.
bool SyncFolderOf(const std::string&, std::string&) { return true; }

// FILETIME counts 100 ns from 1601; the system clock's epoch is 1970.
constexpr ULONGLONG kFileTimeTicksPerSecond = 10000000;
constexpr ULONGLONG kFileTimeSecondsTo1970 = 11644473600;

std::vector<std::string> FilesWrittenBefore(const std::string& folder, std::chrono::system_clock::time_point before) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return names;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
  const ULONGLONG limit = (static_cast<ULONGLONG>(seconds) + kFileTimeSecondsTo1970) * kFileTimeTicksPerSecond;
  do {
    constexpr DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    const ULONGLONG written =
        (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    if ((found.dwFileAttributes & notPlain) == 0 && written < limit) names.emplace_back(found.cFileName);
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
  return names;
}

}  // namespace os
}  // namespace platform
