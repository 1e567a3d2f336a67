// Windows folders and paths. The C library opens 8-bit paths in the ANSI code
// page, so wide paths are converted to it; a character the code page lacks
// fails the conversion instead of becoming a look-alike ("best fit") that
// would name another file.
#include <windows.h>

#include <climits>

#include "platform/Files.h"

namespace platform {
namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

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

bool CreateFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(path);
}

}  // namespace platform
