#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "platform/FileSystemCalls.h"
#include "platform/Files.h"

namespace platform {

std::string NarrowPath(std::wstring_view widePath) {
  std::string narrow;
  // The shift state carries over from one character to the next, as stateful encodings need.
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (wchar_t c : widePath) {
    const size_t length = std::wcrtomb(buffer, c, &state);
    // One inconvertible character empties the whole result; leaving it out would name a different
    // file.
    if (length == static_cast<size_t>(-1)) return {};
    narrow.append(buffer, length);
  }
  return narrow;
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CreateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) return errno == EEXIST && FolderExists(path);
  // The new folder is an entry of its parent: until the parent is on the
  // disk, a power cut can lose the folder with the flushed files inside.
  std::string named = path;
  while (named.size() > 1 && named.back() == kPathSeparator) named.pop_back();
  std::string ignored;
  return os::SyncFolderOf(named, ignored);
}

std::string LastErrorText() { return std::generic_category().message(errno); }

namespace os {

// What fopen gives a new file; the umask takes its share off.
constexpr mode_t kNewFileMode = 0666;

Creation CreateNewFile(const std::string& path, const char* mode, std::FILE*& file, std::string& error) {
  // O_EXCL also refuses a symbolic link planted at the name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    if (errno == EEXIST) return Creation::NameTaken;
    error = LastErrorText();
    return Creation::Failed;
  }
  file = ::fdopen(fd, mode);
  // The file already exists on the disk here, so both the descriptor and the name are given back.
  if (file == nullptr) {
    error = LastErrorText();
    ::close(fd);
    ::unlink(path.c_str());
    return Creation::Failed;
  }
  return Creation::Created;
}

void KeepPermissions(const std::string& target, std::FILE* file) {
  struct stat earlier {};
  if (::stat(target.c_str(), &earlier) != 0 || !S_ISREG(earlier.st_mode)) return;
  // Best effort: the new file is whole either way, with fopen's permissions.
  (void)::fchmod(::fileno(file), earlier.st_mode & 0777);
}

bool SyncToDisk(std::FILE* file, std::string& error) {
  if (::fsync(::fileno(file)) == 0) return true;
  error = LastErrorText();
  return false;
}

bool MoveOver(const std::string& from, const std::string& to, std::string& error) {
  // rename replaces in one step only within one file system.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = LastErrorText();
  return false;
}

bool SyncFolderOf(const std::string& path, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // "wall.txt" has an empty parent and lies in the current folder, "."; "data/wall.txt" gives
  // "data".
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // EINVAL: a file system whose folders cannot be synced on their own.
  const bool synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
  // Read before close, which may set errno itself.
  if (!synced) error = LastErrorText();
  if (fd >= 0) ::close(fd);
  return synced;
}

std::vector<std::string> FilesWrittenBefore(const std::string& folder, std::chrono::system_clock::time_point before) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return names;
  const auto limit = std::chrono::system_clock::to_time_t(before);
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    // Whole seconds, rounded down: a file of the same second as the limit is kept.
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_mtime < limit) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  return names;
}

}  // namespace os
}  // namespace platform
