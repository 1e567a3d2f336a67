#pragma once
// Folders, files and path texts, in the form the operating system wants.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform_export.h"

namespace platform {

// The system's path separator, and the line end of the text files its editors
// and spreadsheets read (the libraries' own text files have it too).
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kPathSeparator = '/';
constexpr char kLineEnd[] = "\n";
#endif

// A file `name` in `folder`, joined with the local separator, as the system
// shows paths to the user.
inline std::string JoinPath(const std::string& folder, std::string_view name) {
  return folder + kPathSeparator + std::string(name);
}

// The libraries name their files in the Windows form (".\EEPROM\V1.0.bin");
// this gives the same path with the local separator.
PLATFORM_EXPORT std::string NativePath(std::string_view windowsPath);

// A wide-character path as the 8-bit text the C library opens: the system's
// ANSI code page on Windows, the current locale's multibyte form elsewhere.
// Characters that cannot be converted make the result empty.
PLATFORM_EXPORT std::string NarrowPath(std::wstring_view widePath);

PLATFORM_EXPORT bool FolderExists(const std::string& path);
PLATFORM_EXPORT bool FileExists(const std::string& path);

// Creates one folder; true when it exists afterwards. A folder it makes is
// put on the disk with its parent's entry for it (Linux: the parent is
// synced, and false when that fails; Windows: the parent is flushed where
// the system lets it).
PLATFORM_EXPORT bool CreateFolder(const std::string& path);

// The system's reason for the last failed operating-system call of this
// thread (errno on Linux, GetLastError on Windows), e.g. "Permission denied".
PLATFORM_EXPORT std::string LastErrorText();

// A file that replaces a precious earlier one (a backup, a dump, a bin file,
// the simulated wall's state) as a whole.
//
// It is written under a name of its own, "TARGET.<8 letters or digits>.new",
// created exclusively beside the target, so that writers in other processes
// never write into each other's file. Commit puts it on the disk, moves it
// over the target in one step and then flushes the folder: a crash or a
// power cut at any moment leaves the target old or new, never torn, and at
// worst an orphaned replacement that nothing reads. The file keeps the
// permissions of the one it replaces; a new one gets those fopen would give
// (0666 less the umask; the folder's on Windows).
// What a replacement's name adds to its target's: "." + 8 + ".new".
constexpr size_t kReplacementNameExtra = 13;

class PLATFORM_EXPORT Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  // A replacement that was not committed is removed; the target stays.
  ~Replacement();

  // Creates the replacement for `target` and gives the stream to write it
  // through (`mode` "w" for text, "wb" for bytes); nullptr when it cannot.
  std::FILE* Open(const std::string& target, const char* mode = "wb");
  // Closes the stream; when every write reached the disk the replacement
  // becomes the target, otherwise it is removed and the target kept. It is
  // also false when the folder could not be put on the disk after the move:
  // the target is then new but might not survive a power cut.
  bool Commit();

  // The system's reason why Open or Commit failed.
  const std::string& error() const { return error_; }

 private:
  void Discard();

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string path_;
  std::string error_;
};

// Takes the name `path` for a new file: creates it, empty, only when nothing
// stands there, so that runs choosing a name at the same moment never share
// one. A name already taken is no failure of the system (no reason given).
enum class NameClaim { Created, Taken, Failed };
PLATFORM_EXPORT NameClaim ClaimNewFile(const std::string& path, std::string* reason = nullptr);

// From this call on, each commit in the process also removes what killed
// runs left beside its target: files named exactly as a replacement of that
// target is ("TARGET.<8 letters or digits>.new"), last written before this
// call. A host calls it once it holds the lock that keeps its files to
// itself; a replacement still being written is newer, or (on Windows) open
// and so not removed.
PLATFORM_EXPORT void RemoveLeftoversOfCommittedFiles();

// Makes `bytes` the whole content of the file at `path` through a
// Replacement; on failure the earlier file is kept and, when `reason` is
// given, it receives the system's reason.
PLATFORM_EXPORT bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

}  // namespace platform
