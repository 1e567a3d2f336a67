#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cwchar>

#include "platform/Files.h"

namespace platform {

std::string NarrowPath(std::wstring_view widePath) {
  std::string narrow;
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (wchar_t c : widePath) {
    const size_t length = std::wcrtomb(buffer, c, &state);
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
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && FolderExists(path);
}

}  // namespace platform
