#pragma once
// Folders, files and path texts, in the form the operating system wants.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform_export.h"

namespace platform {

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The libraries name their files in the Windows form (".\EEPROM\V1.0.bin");
// this gives the same path with the local separator.
PLATFORM_EXPORT std::string NativePath(std::string_view windowsPath);

// A wide-character path as the 8-bit text the C library opens: the system's
// ANSI code page on Windows, the current locale's multibyte form elsewhere.
// Characters that cannot be converted make the result empty.
PLATFORM_EXPORT std::string NarrowPath(std::wstring_view widePath);

PLATFORM_EXPORT bool FolderExists(const std::string& path);
PLATFORM_EXPORT bool FileExists(const std::string& path);

// Creates one folder; true when it exists afterwards.
PLATFORM_EXPORT bool CreateFolder(const std::string& path);

// Files that replace a precious earlier one (a backup, a dump) are written
// beside it under this name and then moved over it in one step, so that a
// write that fails half way leaves the earlier file whole.
PLATFORM_EXPORT std::string ReplacementPath(const std::string& path);
// Moves `from` over `to`; on failure `from` is removed and `to` is untouched.
PLATFORM_EXPORT bool ReplaceFile(const std::string& from, const std::string& to);
// Closes a replacement written through `file`; when every write and the close
// succeeded it is moved over `path`, otherwise it is removed and `path` kept.
PLATFORM_EXPORT bool CommitReplacement(std::FILE* file, const std::string& replacement, const std::string& path);
// Writes `bytes` as the whole of the file at `path` in that way: false, with
// any earlier file kept, when it cannot.
PLATFORM_EXPORT bool WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace platform
